#include "form1.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QString>
#include <limits>

#include "about_text.h"
#include "app_icon.h"
#include "app_settings.h"
#include "byte_list_model.h"
#include "catalogue_files.h"
#include "cdcat_format.h"
#include "conversion_run.h"
#include "disclib_format.h"
#include "line_edit_search_text.h"
#include "line_search.h"
#include "qt_message_box.h"
#include "view_catalogue_list.h"

namespace sorvelin {
namespace {

// Client area and its place on the screen when first shown, in pixels at 96 dots per inch.
constexpr QRect kClientArea(76, 101, 721, 334);

QString fromSetting(std::string_view text) {
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QPushButton* createButton(QWidget* parent, const char* name, const char* caption,
                          const QRect& rect) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(rect);
  // Outside a dialog no button is a default button; say so, so that Enter never presses one.
  button->setAutoDefault(false);
  return button;
}

QListView* createList(QWidget* parent, const char* name, const char* accessibleName,
                      ByteListModel* model, const QRect& rect) {
  auto* list = new QListView(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setAccessibleName(QString::fromLatin1(accessibleName));
  list->setGeometry(rect);
  list->setModel(model);
  list->setUniformItemSizes(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // With uniform sizes the first row would set the scroll width for all; long rows are cut
  // off at the edge instead, and their tool tip shows them whole.
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return list;
}

}  // namespace

Form1::Form1() : Form1(nullptr) {}

Form1::Form1(std::unique_ptr<MessageBox> messages) : messages_(std::move(messages)) {
  if (!messages_) messages_ = std::make_unique<QtMessageBox>(this);

  setWindowTitle(fromSetting(settings::kWindowCaption));
  setWindowIcon(applicationIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientArea.size());
  setGeometry(kClientArea);

  createControls();
  fillCatalogueList();

  connect(command1_, &QPushButton::clicked, this, &Form1::search);
  connect(command2_, &QPushButton::clicked, this, &Form1::convertToDisclib);
  connect(command3_, &QPushButton::clicked, this, &Form1::convertToCdCat);
  connect(command4_, &QPushButton::clicked, this, &Form1::about);
}

Form1::~Form1() = default;

void Form1::createControls() {
  // Created in tab order, which is also set explicitly below.
  text1_ = new QLineEdit(this);
  text1_->setObjectName(QStringLiteral("Text1"));
  text1_->setAccessibleName(QStringLiteral("Search text"));
  text1_->setGeometry(8, 8, 545, 33);
  text1_->setMaxLength(std::numeric_limits<int>::max());
  command1_ = createButton(this, "Command1", "Search", QRect(560, 8, 153, 33));

  results_ = new ByteListModel(this);
  list1_ = createList(this, "List1", "Search results", results_, QRect(8, 48, 545, 238));
  catalogueNames_ = new ByteListModel(this);
  datei1_ =
      createList(this, "datei1", "Catalogue files", catalogueNames_, QRect(560, 48, 153, 238));

  command2_ =
      createButton(this, "Command2", "Convert to Disclib Importfile", QRect(8, 296, 233, 33));
  command3_ =
      createButton(this, "Command3", "Convert to CdCat Importfile", QRect(248, 296, 233, 33));
  command4_ = createButton(this, "Command4", "About", QRect(488, 296, 225, 33));

  setTabOrder(text1_, command1_);
  setTabOrder(command1_, list1_);
  setTabOrder(list1_, datei1_);
  setTabOrder(datei1_, command2_);
  setTabOrder(command2_, command3_);
  setTabOrder(command3_, command4_);
  text1_->setFocus();

  catalogue_ = std::make_unique<ViewCatalogueList>(*datei1_, *catalogueNames_);
  searchText_ = std::make_unique<LineEditSearchText>(*text1_);
}

void Form1::fillCatalogueList() {
  for (const std::string& name : listCatalogueFiles(".")) catalogueNames_->append(name);
  catalogueNames_->flush();
}

void Form1::search() {
  runLineSearch(*catalogue_, *searchText_, *results_, *messages_);
  results_->flush();
}

void Form1::convertToDisclib() {
  DisclibFormat format(*messages_);
  runConversion(*catalogue_, *messages_, format);
}

void Form1::convertToCdCat() {
  CdCatFormat format;
  runConversion(*catalogue_, *messages_, format);
}

void Form1::about() { messages_->information(aboutText(), settings::kWindowCaption); }

}  // namespace sorvelin
