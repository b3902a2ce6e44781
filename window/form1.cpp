#include "form1.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QString>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include "about_text.h"
#include "app_icon.h"
#include "app_settings.h"
#include "background_operation.h"
#include "byte_list_model.h"
#include "catalogue_files.h"
#include "catalogue_name_key.h"
#include "conversion.h"
#include "form_scale.h"
#include "import_formats.h"
#include "line_edit_search_text.h"
#include "line_search.h"
#include "log_details.h"
#include "message_texts.h"
#include "missing_character_text.h"
#include "qt_message_box.h"
#include "view_catalogue_list.h"

namespace sorvelin {
namespace {

// Client area and its place on the screen when first shown, in pixels at 96 dots per inch.
constexpr QRect kClientArea(76, 101, 721, 334);

// How much memory the lines a search's threads found may take while they wait to be appended.
// The window takes the rows as they come, copying none, so a longer lead would add to the
// memory a search takes over the rows it shows, and find them no sooner (measured on a million
// rows: at its peak a search took 1.53 times their bytes with 2 MiB, 1.61 with the core's 8).
constexpr std::size_t kSearchFoundBytesAhead = 2 * 1024 * 1024;

QString fromSetting(std::string_view text) {
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// A button that Enter (Return or the keypad's Enter) presses while it has the focus, as Space
// does. It is no default button, so Enter elsewhere in the window presses nothing.
class PushButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

// `caption` as a button shows it with the letter that starts `accessKeyAt` (a part of it) as
// its access key: underlined, and pressed by Alt with that letter. The caption reads as before.
QString withAccessKey(std::string_view caption, std::string_view accessKeyAt) {
  QString text = fromSetting(caption);
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  const std::size_t at = caption.find(accessKeyAt);
  if (at == std::string_view::npos) return text;
  // Each '&' before it was doubled.
  const qsizetype doubled = fromSetting(caption.substr(0, at)).count(QLatin1Char('&'));
  return text.insert(qsizetype(at) + doubled, QLatin1Char('&'));
}

QPushButton* createButton(QWidget* parent, const char* name, const QString& caption,
                          const QRect& rect) {
  auto* button = new PushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(rect);
  // Outside a dialog no button is a default button; say so, so that Enter in the search text
  // or a list never presses one.
  button->setAutoDefault(false);
  return button;
}

// The import format a conversion button writes; the window has a button for each of these.
// Throws std::logic_error when the table lacks it, a fault of the build rather than of any input.
const ImportFormatEntry& buttonFormat(std::string_view optionName) {
  const ImportFormatEntry* const entry = findImportFormat(optionName);
  if (!entry)
    throw std::logic_error("no import format \"" + std::string(optionName) + "\" for its button");
  return *entry;
}

// The caption of the button that converts into `entry`'s format, its access key the first
// letter of the format's name ("Convert to &CdCat Importfile").
QString conversionCaption(const ImportFormatEntry& entry) {
  return withAccessKey(entry.buttonCaption, entry.name);
}

// Whether `event` would press the button it is sent to: a click, or a key that presses it.
bool pressesButton(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Shortcut:  // its access key
      return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      switch (static_cast<const QKeyEvent&>(event).key()) {
        case Qt::Key_Space:
        case Qt::Key_Select:
        case Qt::Key_Return:
        case Qt::Key_Enter:
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

// A list whose Ctrl+C copies the current row whole, where the view shows a long one cut.
class ListView : public QListView {
 public:
  using QListView::QListView;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event == QKeySequence::Copy) {
      const QModelIndex current = currentIndex();
      if (current.isValid())
        QGuiApplication::clipboard()->setText(
            current.data(ByteListModel::kWholeTextRole).toString());
      event->accept();
      return;
    }
    QListView::keyPressEvent(event);
  }
};

// The title of the progress dialog of a conversion into `entry`'s format.
QString convertingTitle(const ImportFormatEntry& entry) {
  return QStringLiteral("Converting to ") + fromSetting(entry.name);
}

// A conversion into `entry`'s import format, as an operation's work, whose Log box details the
// lines it leaves unconverted or that fail the bar check, shown in the catalogues' code page
// `page`; it takes `conversion`.
BackgroundOperation::Work conversionInto(const ImportFormatEntry& entry, const CodePage& page,
                                         const ConversionOptions& conversion) {
  // Read here, on the window's thread, as the conversion starts.
  const std::string folder = QFile::encodeName(QDir::currentPath()).toStdString();
  return [&entry, page, conversion, command = listUnconvertedCommand(entry.optionName, folder)](
             CatalogueList& list, MessageBox& messages, ResultList&, const WalkOptions& options) {
    LogDetails details(page, command);
    DetailedLogBox boxes(messages, details);
    return runConversion(list, boxes, entry.format, options, &details, conversion);
  };
}

QListView* createList(QWidget* parent, const char* name, const char* accessibleName,
                      ByteListModel* model, const QRect& rect) {
  auto* list = new ListView(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setAccessibleName(QString::fromLatin1(accessibleName));
  list->setGeometry(rect);
  list->setModel(model);
  list->setUniformItemSizes(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // With uniform sizes the first row would set the scroll width for all; long rows are cut
  // off at the edge instead, and their tool tip shows them (the longest cut, with their length).
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return list;
}

}  // namespace

Form1::Form1() : Form1(nullptr) {}

Form1::Form1(std::unique_ptr<MessageBox> messages, CodePage page,
             std::shared_ptr<CatalogueOpener> opener, OperationTimings timings,
             OperationBoxThread runBoxThread, ConversionOptions conversion)
    : messages_(std::move(messages)), conversion_(conversion) {
  if (!messages_) {
    runBoxThread = OperationBoxThread::kWindow;
    messages_ = std::make_unique<QtMessageBox>(this);
    runMessages_ = std::make_unique<QtMessageBox>(this, QtMessageBox::Modality::kWaiting);
  }

  setWindowTitle(fromSetting(settings::kWindowCaption));
  setWindowIcon(applicationIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  const QRect clientArea = scaledClientArea(kClientArea, layoutScale(font()));
  setFixedSize(clientArea.size());
  setGeometry(clientArea);

  createControls(page);
  fillCatalogueList();

  run_ = std::make_unique<BackgroundOperation>(
      *this, *catalogueFiles_, runMessages_ ? *runMessages_ : *messages_, *resultRows_,
      std::move(opener), std::move(timings), runBoxThread);
  connect(run_.get(), &BackgroundOperation::runningChanged, this, &Form1::workingChanged);
  // A button takes no input while an operation works, rather than being disabled: an operation that
  // ends soon then looks as it always did, and the focus stays on the button that started it.
  for (QPushButton* button : {searchButton_, disclibButton_, cdcatButton_, aboutButton_})
    button->installEventFilter(this);

  connect(searchButton_, &QPushButton::clicked, this, &Form1::search);
  connect(disclibButton_, &QPushButton::clicked, this, &Form1::convertToDisclib);
  connect(cdcatButton_, &QPushButton::clicked, this, &Form1::convertToCdCat);
  connect(aboutButton_, &QPushButton::clicked, this, &Form1::about);
}

Form1::~Form1() = default;

bool Form1::isWorking() const { return run_->isRunning(); }

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  if (isWorking() && pressesButton(*event)) return true;
  return QWidget::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent* event) {
  run_->abandon();
  QWidget::closeEvent(event);
}

void Form1::createControls(const CodePage& page) {
  const double scale = layoutScale(font());
  // Created in tab order, which is also set explicitly below.
  searchTextEdit_ = new QLineEdit(this);
  searchTextEdit_->setObjectName(QStringLiteral("Text1"));
  searchTextEdit_->setAccessibleName(QStringLiteral("Search text"));
  searchTextEdit_->setGeometry(scaledRect(QRect(8, 8, 545, 33), scale));
  searchTextEdit_->setMaxLength(std::numeric_limits<int>::max());
  // Each button's access key is a letter of its own: S, D, C and A.
  searchButton_ = createButton(this, "Command1", withAccessKey("Search", "S"),
                               scaledRect(QRect(560, 8, 153, 33), scale));

  resultRows_ = new ByteListModel(page, this);
  resultsList_ = createList(this, "List1", "Search results", resultRows_,
                            scaledRect(QRect(8, 48, 545, 238), scale));
  // File names are in the system's code page, whatever the catalogues hold.
  catalogueNames_ = new ByteListModel(CodePage::system(), this);
  catalogueFilesList_ = createList(this, "datei1", "Catalogue files", catalogueNames_,
                                   scaledRect(QRect(560, 48, 153, 238), scale));

  disclibButton_ = createButton(this, "Command2", conversionCaption(buttonFormat("disclib")),
                                scaledRect(QRect(8, 296, 233, 33), scale));
  cdcatButton_ = createButton(this, "Command3", conversionCaption(buttonFormat("cdcat")),
                              scaledRect(QRect(248, 296, 233, 33), scale));
  aboutButton_ = createButton(this, "Command4", withAccessKey("About", "A"),
                              scaledRect(QRect(488, 296, 225, 33), scale));

  setTabOrder(searchTextEdit_, searchButton_);
  setTabOrder(searchButton_, resultsList_);
  setTabOrder(resultsList_, catalogueFilesList_);
  setTabOrder(catalogueFilesList_, disclibButton_);
  setTabOrder(disclibButton_, cdcatButton_);
  setTabOrder(cdcatButton_, aboutButton_);
  searchTextEdit_->setFocus();

  catalogueFiles_ = std::make_unique<ViewCatalogueList>(*catalogueFilesList_, *catalogueNames_);
  searchText_ = std::make_unique<LineEditSearchText>(*searchTextEdit_, page);
}

void Form1::fillCatalogueList() {
  const CatalogueFolder folder = listCatalogueFiles(".", caseFoldedNameKey);
  if (folder.errnum != 0) {
    // With no list a conversion would replace the import file with an empty one and a search
    // would find nothing, as if the folder held nothing: neither starts. The box comes up over
    // the window, once its events run.
    for (QPushButton* button : {searchButton_, disclibButton_, cdcatButton_})
      button->setEnabled(false);
    const std::string place = QFile::encodeName(QDir::currentPath()).toStdString();
    const std::string text = cannotReadFolderText(messages_->quotedName(place), folder.errnum);
    QMetaObject::invokeMethod(
        this, [this, text] { messages_->error(text); }, Qt::QueuedConnection);
    return;
  }
  for (const std::string& name : folder.names) catalogueNames_->append(name);
  catalogueNames_->flush();
}

void Form1::search() {
  if (isWorking()) return;
  // Such a text finds nothing: the empty result is not to look like a search that found no line.
  if (const std::optional<char32_t> missing = searchText_->missingCharacter())
    messages_->warning(missingCharacterText(*missing, searchText_->page()));
  // Read here, on the window's thread, as the search starts.
  run_->start(
      [pattern = searchText_->pattern()](CatalogueList& list, MessageBox& messages,
                                         ResultList& results, const WalkOptions& options) {
        SearchOptions search;
        search.foundBytesAhead = kSearchFoundBytesAhead;
        return runLineSearch(list, pattern, results, messages, options, search);
      },
      QStringLiteral("Searching"));
}

void Form1::convertToDisclib() {
  const ImportFormatEntry& entry = buttonFormat("disclib");
  if (!isWorking())
    run_->start(conversionInto(entry, searchText_->page(), conversion_), convertingTitle(entry));
}

void Form1::convertToCdCat() {
  const ImportFormatEntry& entry = buttonFormat("cdcat");
  if (!isWorking())
    run_->start(conversionInto(entry, searchText_->page(), conversion_), convertingTitle(entry));
}

void Form1::about() {
  if (!isWorking()) messages_->information(aboutText(), settings::kWindowCaption);
}

}  // namespace sorvelin
