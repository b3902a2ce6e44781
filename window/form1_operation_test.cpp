#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QListView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "background_operation.h"
#include "fakes.h"
#include "form1.h"
#include "form1_probe.h"
#include "held_catalogues.h"
#include "operation_progress_dialog.h"
#include "qt_message_box.h"
#include "test_working_dir.h"
#include "unnamed_files.h"

using sorvelin::BackgroundOperation;
using sorvelin::CodePage;
using sorvelin::ConversionOptions;
using sorvelin::Form1;
using sorvelin::OperationBoxThread;
using sorvelin::OperationProgressDialog;
using sorvelin::OperationTimings;
using sorvelin::QtMessageBox;
using sorvelin::TemporaryFile;
using sorvelin::testing::CallLog;
using sorvelin::testing::Form1Probe;
using sorvelin::testing::HeldCatalogues;
using sorvelin::testing::readFile;
using sorvelin::testing::RecordingMessageBox;
using sorvelin::testing::rows;
using sorvelin::testing::selectedRow;
using sorvelin::testing::shownMessageBox;
using sorvelin::testing::TestWorkingDir;
using sorvelin::testing::waitForRunEnd;
using sorvelin::testing::writeFile;

namespace {

// Long enough for a test that waits on an operation, short of the test's own time limit.
constexpr int kDeadlineMs = 60000;

const std::string kA = "A1|one|C:\\a|1\r\nA2|two|C:\\b|2\r\n";
const std::string kB1 = "B1|one|D:\\c|3\r\n";
const std::string kB2 = "B2|two|D:\\d|4\r\n";
const std::string kB3 = "B3|three|D:\\e|5\r\n";
const std::string kB = kB1 + kB2 + kB3;

QString chopped(const std::string& line) { return QString::fromStdString(line).chopped(2); }

// The names in the working directory, hidden ones too.
QStringList folder() {
  return QDir(".").entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The import file a button writes, empty for Search.
QString importFileOf(const QString& button) {
  if (button == "Command2") return "import_disclib.txt";
  if (button == "Command3") return "import_cdcat.txt";
  return QString();
}

// Every button that starts an operation, by name, for a table.
void addRunButtons() {
  QTest::addColumn<QString>("button");
  QTest::newRow("Search") << "Command1";
  QTest::newRow("Disclib") << "Command2";
  QTest::newRow("CdCat") << "Command3";
}

// Notes every progress dialog that is shown while it lives.
class ShownDialogs : public QObject {
 public:
  ShownDialogs() { qApp->installEventFilter(this); }
  int count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(watched)) ++count_;
    return false;
  }

 private:
  int count_ = 0;
};

// Timings under which an operation shows its progress dialog at its first look, or never.
OperationTimings dialogAtOnce() {
  OperationTimings timings;
  timings.dialogDelay = std::chrono::milliseconds(0);
  timings.pollInterval = std::chrono::milliseconds(5);
  return timings;
}
OperationTimings dialogNever() {
  OperationTimings timings;
  timings.dialogDelay = std::chrono::hours(1);
  timings.pollInterval = std::chrono::milliseconds(5);
  return timings;
}

// The progress dialog shown, or null.
QProgressDialog* visibleDialog(QWidget& form) {
  for (QProgressDialog* dialog : form.findChildren<QProgressDialog*>())
    if (dialog->isVisible()) return dialog;
  return nullptr;
}

// Counts the times `window` is blocked by a modal widget, which keeps the window manager's
// close from it.
class BlockedCount : public QObject {
 public:
  explicit BlockedCount(QWidget& window) { window.installEventFilter(this); }
  int count() const { return count_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::WindowBlocked) ++count_;
    return false;
  }

 private:
  int count_ = 0;
};

// Recorded boxes that note, for each, whether a progress dialog of `form` was shown with it.
class DialogNotingBoxes : public RecordingMessageBox {
 public:
  DialogNotingBoxes(CallLog& log, QWidget*& form) : RecordingMessageBox(log), form_(form) {}
  void information(std::string_view text, std::string_view title) override {
    note();
    RecordingMessageBox::information(text, title);
  }
  void error(std::string_view text) override {
    note();
    RecordingMessageBox::error(text);
  }
  std::vector<bool> dialogShown;  // for each result or error box

 private:
  void note() { dialogShown.push_back(form_ && visibleDialog(*form_)); }
  QWidget*& form_;
};

}  // namespace

class Form1RunTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init();
  void cleanup();

  void shortRunShowsNoDialog_data() { addRunButtons(); }
  void shortRunShowsNoDialog();
  void longRunShowsFileAndShare_data() { addRunButtons(); }
  void longRunShowsFileAndShare();
  void cancelEndsTheRun_data();
  void cancelEndsTheRun();
  void closingEndsARunBlockedInARead();
  void closingEndsARunWithItsBoxUp();
  void boxTimeCountsNothingTowardsTheDialog();
  void dialogLeavesTheKeyboardToTheWindow();
  void cancelAfterTheNewFileTookItsNameChangesNothing_data();
  void cancelAfterTheNewFileTookItsNameChangesNothing();
  void lineBoxesOfferNoMoreForTheRun();
  void cancelWithABoxUpEndsTheRunAndTheBox();
  void inputMeanwhileStartsNothing();
  void barCheckBoxesComeInOrderWhileTheRunWaits();
  void runThreadBoxesComeInOrderOnTheRunsThread();
  void rowsFoundShowBeforeABoxAndAtTheEnd();

 private:
  // A shown window over the held catalogues "a.sorv" (kA) and "b.sorv" (kB), whose messages
  // are recorded (real boxes when `realBoxes`), whose runs keep `timings`, and whose
  // conversions write the new import file as `temporary` says.
  std::unique_ptr<Form1> shownForm(bool realBoxes = false, OperationTimings timings = dialogNever(),
                                   TemporaryFile temporary = TemporaryFile::kUnnamedWhereItCan);
  // The progress dialog of `form`, once it shows; null after the deadline.
  static QProgressDialog* shownDialog(Form1& form);

  std::unique_ptr<TestWorkingDir> dir_;
  std::shared_ptr<HeldCatalogues> held_;
  CallLog log_;
  RecordingMessageBox* messages_ = nullptr;  // owned by the window
  DialogNotingBoxes* noting_ = nullptr;      // messages_, seen as such
  QWidget* form_ = nullptr;                  // the window of shownForm()
};

void Form1RunTest::init() {
  dir_ = std::make_unique<TestWorkingDir>();
  // The names the window lists; the bytes come from the held catalogues.
  QVERIFY(writeFile("a.sorv", kA));
  QVERIFY(writeFile("b.sorv", kB));
  held_ = std::make_shared<HeldCatalogues>(
      std::map<std::string, std::string>{{"a.sorv", kA}, {"b.sorv", kB}});
  messages_ = nullptr;
}

void Form1RunTest::cleanup() {
  // Never leave an operation waiting for bytes past its test.
  held_->releaseAll();
  QTRY_COMPARE_WITH_TIMEOUT(held_->stillOpen(), 0, kDeadlineMs);
  held_.reset();
  dir_.reset();
  form_ = nullptr;
}

std::unique_ptr<Form1> Form1RunTest::shownForm(bool realBoxes, OperationTimings timings,
                                               TemporaryFile temporary) {
  std::unique_ptr<DialogNotingBoxes> messages;
  if (!realBoxes) messages = std::make_unique<DialogNotingBoxes>(log_, form_);
  messages_ = noting_ = messages.get();
  ConversionOptions conversion;
  conversion.temporary = temporary;
  auto form = std::make_unique<Form1>(std::move(messages), CodePage::system(), held_,
                                      std::move(timings), OperationBoxThread::kWindow, conversion);
  form_ = form.get();
  form->show();
  if (!QTest::qWaitForWindowActive(form.get())) qWarning("the window did not become active");
  return form;
}

QProgressDialog* Form1RunTest::shownDialog(Form1& form) {
  QProgressDialog* dialog = nullptr;
  (void)QTest::qWaitFor(
      [&] {
        dialog = form.findChild<QProgressDialog*>();
        return dialog && dialog->isVisible();
      },
      kDeadlineMs);
  return dialog && dialog->isVisible() ? dialog : nullptr;
}

void Form1RunTest::shortRunShowsNoDialog() {
  QFETCH(QString, button);
  held_->releaseAll();
  auto form = shownForm();
  Form1Probe c(*form);
  QVERIFY(c.found());
  const ShownDialogs dialogs;

  QTest::mouseClick(form->findChild<QPushButton*>(button), Qt::LeftButton);
  // At once, before the window has taken another event.
  QVERIFY(form->isWorking());
  QCOMPARE(form->cursor().shape(), Qt::BusyCursor);
  QVERIFY(waitForRunEnd(*form));

  QCOMPARE(dialogs.count(), 0);
  QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
  for (QPushButton* each : {c.command1, c.command2, c.command3, c.command4})
    QVERIFY(each->isEnabled());
  if (button == "Command1")
    QCOMPARE(c.list1->model()->rowCount(), 5);
  else
    QCOMPARE(messages_->shown.back().title, std::string("Log"));
}

void Form1RunTest::longRunShowsFileAndShare() {
  QFETCH(QString, button);
  const QString title = button == "Command1"   ? "Searching"
                        : button == "Command2" ? "Converting to Disclib"
                                               : "Converting to CdCat";
  held_->release(kA.size() + kB1.size());
  auto form = shownForm(false, dialogAtOnce());
  Form1Probe c(*form);
  QVERIFY(c.found());

  QTest::mouseClick(form->findChild<QPushButton*>(button), Qt::LeftButton);
  QProgressDialog* dialog = shownDialog(*form);
  QVERIFY(dialog);
  QCOMPARE(dialog->windowTitle(), title);
  QCOMPARE(dialog->windowModality(), Qt::NonModal);
  QCOMPARE(dialog->parentWidget(), form.get());
  // Brought up to date as the operation goes on to the file it waits in.
  QTRY_VERIFY_WITH_TIMEOUT(dialog->labelText().contains("\"b.sorv\""), kDeadlineMs);
  const int share = int((kA.size() + kB1.size()) * dialog->maximum() / (kA.size() + kB.size()));
  QTRY_COMPARE_WITH_TIMEOUT(dialog->value(), share, kDeadlineMs);
  QVERIFY(dialog->findChild<QPushButton*>());  // Cancel
  QCOMPARE(form->cursor().shape(), Qt::BusyCursor);
  // The selection comes through the window's events, the dialog's file from the run itself: the
  // one may follow the other by a moment.
  QTRY_COMPARE_WITH_TIMEOUT(selectedRow(*c.datei1), 1, kDeadlineMs);

  held_->releaseAll();
  QVERIFY(waitForRunEnd(*form));
  QVERIFY(!form->findChild<QProgressDialog*>());
  QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
  if (button == "Command1") {
    QCOMPARE(c.list1->model()->rowCount(), 5);
  } else {
    QCOMPARE(messages_->shown.back().title, std::string("Log"));
    // The dialog went before the result came, rather than staying behind it at its end.
    QCOMPARE(noting_->dialogShown, std::vector<bool>{false});
  }
}

void Form1RunTest::cancelEndsTheRun_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("how");  // "Cancel" clicked, "Escape" in the dialog, or "close"
  QTest::newRow("Search, Cancel") << "Command1"
                                  << "Cancel";
  QTest::newRow("Search, Escape") << "Command1"
                                  << "Escape";
  QTest::newRow("Disclib, Cancel") << "Command2"
                                   << "Cancel";
  QTest::newRow("Disclib, closing the window") << "Command2"
                                               << "close";
  QTest::newRow("CdCat, Cancel") << "Command3"
                                 << "Cancel";
  QTest::newRow("CdCat, Escape") << "Command3"
                                 << "Escape";
  QTest::newRow("CdCat, closing the window") << "Command3"
                                             << "close";
}

void Form1RunTest::cancelEndsTheRun() {
  QFETCH(QString, button);
  QFETCH(QString, how);
  const QString importFile = importFileOf(button);
  const QByteArray earlier("earlier import\r\n");
  if (!importFile.isEmpty()) QVERIFY(writeFile(importFile.toStdString(), earlier.toStdString()));
  const QStringList before = folder();
  // A temporary name shows whether the operation leaves anything behind.
  held_->release(kA.size() + kB1.size());
  auto form = shownForm(false, dialogAtOnce(), TemporaryFile::kNamed);
  Form1Probe c(*form);
  QVERIFY(c.found());
  const BlockedCount blocked(*form);

  QTest::mouseClick(form->findChild<QPushButton*>(button), Qt::LeftButton);
  QProgressDialog* dialog = shownDialog(*form);
  QVERIFY(dialog);
  QTRY_VERIFY_WITH_TIMEOUT(held_->waiting(), kDeadlineMs);
  if (!importFile.isEmpty()) QCOMPARE(folder().size(), before.size() + 1);
  // The dialog keeps nothing from the window, its closing by the window manager included.
  QCOMPARE(blocked.count(), 0);
  if (how == "Escape") {
    QTest::keyClick(dialog, Qt::Key_Escape);
  } else if (how == "close") {
    QVERIFY(form->close());
  } else {
    QPushButton* cancel = dialog->findChild<QPushButton*>();
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
  }
  // The read under way gives its line; the walk stops before it reads another.
  held_->release(kB2.size());
  QVERIFY(waitForRunEnd(*form));

  QVERIFY(messages_->shown.empty());
  QCOMPARE(folder(), before);
  QCOMPARE(held_->given(), kA.size() + kB1.size() + kB2.size());
  if (importFile.isEmpty()) {
    QCOMPARE(rows(*c.list1),
             QStringList({chopped("A1|one|C:\\a|1\r\n"), chopped("A2|two|C:\\b|2\r\n"),
                          chopped(kB1), chopped(kB2)}));
  } else {
    QCOMPARE(readFile(importFile), earlier);
  }
}

void Form1RunTest::closingEndsARunBlockedInARead() {
  const QStringList before = folder();
  held_->release(kA.size());
  OperationTimings timings = dialogNever();
  timings.endWait = std::chrono::milliseconds(0);  // the read is not waited for
  auto form = shownForm(false, timings, TemporaryFile::kNamed);
  Form1Probe c(*form);
  QVERIFY(c.found());

  QTest::mouseClick(c.command3, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(held_->waiting(), kDeadlineMs);
  QCOMPARE(folder().size(), before.size() + 1);  // the import file under its temporary name
  QVERIFY(form->close());
  QVERIFY(!form->isVisible());
  form.reset();
  // The window went while the read still waits, and nothing of it is reached any more.
  QVERIFY(held_->waiting());

  held_->releaseAll();
  QTRY_COMPARE_WITH_TIMEOUT(held_->stillOpen(), 0, kDeadlineMs);
  QTRY_COMPARE_WITH_TIMEOUT(folder(), before, kDeadlineMs);
  QVERIFY(!QFile::exists("import_cdcat.txt"));
}

void Form1RunTest::closingEndsARunWithItsBoxUp() {
  // B1 fails the Disclib bar check, so the operation shows a box as it reads it.
  const std::string barCheck = "B1|one D:\\c|3\r\n";
  held_ = std::make_shared<HeldCatalogues>(
      std::map<std::string, std::string>{{"a.sorv", kA}, {"b.sorv", barCheck + kB2}});
  held_->releaseAll();
  const QStringList before = folder();
  auto form = shownForm(true, dialogNever(), TemporaryFile::kNamed);
  Form1Probe c(*form);
  QVERIFY(c.found());
  const BlockedCount blocked(*form);

  // Closes the window once a box is up; any box after that is noted and closed too.
  QStringList boxes;
  bool closed = false;
  QTimer look;
  look.setInterval(10);
  connect(&look, &QTimer::timeout, [&] {
    QMessageBox* box = shownMessageBox();
    if (!box) return;
    // The box keeps nothing from the window, its closing by the window manager included.
    QCOMPARE(blocked.count(), 0);
    boxes << box->text();
    if (closed) {
      box->reject();
      return;
    }
    closed = true;
    QVERIFY(form->close());
  });
  look.start();
  QTest::mouseClick(c.command2, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(closed, kDeadlineMs);

  QVERIFY(!form->isVisible());
  QVERIFY(waitForRunEnd(*form));
  QTest::qWait(50);  // a box the operation still asked for would be up by now
  QCOMPARE(boxes, QStringList({"Komischer Fehler"}));
  for (QMessageBox* box : form->findChildren<QMessageBox*>()) QVERIFY(!box->isVisible());
  QCOMPARE(folder(), before);
}

void Form1RunTest::inputMeanwhileStartsNothing() {
  held_->release(kA.size());
  auto form = shownForm();
  Form1Probe c(*form);
  QVERIFY(c.found());

  QTest::mouseClick(c.command1, Qt::LeftButton);  // the empty text: every line
  QTRY_VERIFY_WITH_TIMEOUT(held_->waiting(), kDeadlineMs);
  for (QPushButton* button : {c.command1, c.command2, c.command3, c.command4}) {
    QTest::mousePress(button, Qt::LeftButton);
    QVERIFY(!button->isDown());  // it does not even go down
    QTest::mouseRelease(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseDClick(button, Qt::LeftButton);
    button->setFocus(Qt::TabFocusReason);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
      QTest::keyClick(button, key);
    // Its access key, from the search text and on the button itself.
    const QKeyCombination accessKey = QKeySequence::mnemonic(button->text())[0];
    QVERIFY(accessKey.key() != Qt::Key_unknown);
    for (QWidget* where : {static_cast<QWidget*>(c.text1), static_cast<QWidget*>(button)}) {
      QTest::keyClick(where, accessKey.key(), Qt::AltModifier);
      QVERIFY(!button->isDown());  // as a click would, it would go down before it clicks
    }
    button->click();
    QVERIFY(button->isEnabled());
    QVERIFY(!button->isDown());
  }
  // The window answers meanwhile: typed keys arrive, and the search keeps the text it began
  // with.
  QTest::keyClicks(c.text1, "typed");
  QCOMPARE(c.text1->text(), QStringLiteral("typed"));
  QVERIFY(form->isWorking());

  held_->releaseAll();
  QVERIFY(waitForRunEnd(*form));
  QTest::qWait(50);  // a click held back would have started its operation by now
  QVERIFY(!form->isWorking());
  QCOMPARE(held_->opened(), 2);
  QVERIFY(messages_->shown.empty());
  QCOMPARE(c.list1->model()->rowCount(), 5);
}

namespace {

// Message boxes that note, for each, where it was shown and whether the operation went on
// meanwhile.
class WatchingBoxes : public sorvelin::MessageBox {
 public:
  struct Box {
    std::string text;
    std::string fileName;
    std::uint64_t lineNumber;
    bool onWindowThread;
    int selected;    // the row of datei1 selected while it was up
    bool runWaited;  // no byte was read, and no other box shown, while it was up
  };

  WatchingBoxes(const HeldCatalogues& held, const QListView*& datei1)
      : held_(held), datei1_(datei1) {}

  void information(std::string_view text, std::string_view title) override {
    note(std::string(title) + ": " + std::string(text), "", 0);
  }
  void plain(std::string_view text) override { note(std::string(text), "", 0); }
  void plainAboutLine(std::string_view fileName, std::uint64_t lineNumber,
                      std::string_view text) override {
    note(std::string(text), std::string(fileName), lineNumber);
  }
  void warning(std::string_view text) override { note("warning: " + std::string(text), "", 0); }
  void error(std::string_view text) override { note("error: " + std::string(text), "", 0); }

  std::vector<Box> boxes;

 private:
  void note(std::string text, std::string fileName, std::uint64_t lineNumber) {
    const bool alone = up_++ == 0;
    const std::uint64_t given = held_.given();
    QTest::qWait(30);  // an operation that did not wait would read on meanwhile
    boxes.push_back({std::move(text), std::move(fileName), lineNumber,
                     QThread::currentThread() == qApp->thread(),
                     datei1_ ? selectedRow(*datei1_) : -2, alone && held_.given() == given});
    --up_;
  }

  const HeldCatalogues& held_;
  const QListView*& datei1_;
  int up_ = 0;
};

}  // namespace

void Form1RunTest::barCheckBoxesComeInOrderWhileTheRunWaits() {
  const std::string a = "A1|ok|C:\\a|1\r\nA2|bad C:\\b|2\r\nA3|bad D:\\c|3\r\n";
  const std::string b = "B1|bad E:\\d|4\r\nB2|ok|F:\\e|5\r\n";
  held_ = std::make_shared<HeldCatalogues>(
      std::map<std::string, std::string>{{"a.sorv", a}, {"b.sorv", b}});
  held_->releaseAll();
  const QListView* datei1 = nullptr;
  auto boxes = std::make_unique<WatchingBoxes>(*held_, datei1);
  WatchingBoxes& watched = *boxes;
  Form1 form(std::move(boxes), CodePage::system(), held_);
  form.show();
  Form1Probe c(form);
  QVERIFY(c.found());
  datei1 = c.datei1;

  QVERIFY(sorvelin::testing::clickAndWait(c.command2));

  struct Expected {
    const char* text;
    const char* fileName;
    std::uint64_t lineNumber;
    int selected;
  };
  const Expected expected[] = {
      {"Komischer Fehler", "a.sorv", 2, 0},
      {"Komischer Fehler", "a.sorv", 3, 0},
      {"Komischer Fehler", "b.sorv", 1, 1},
      {"Log:  0 Entry not converted", "", 0, 1},
  };
  QCOMPARE(watched.boxes.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const WatchingBoxes::Box& box = watched.boxes[i];
    QCOMPARE(box.text, std::string(expected[i].text));
    QCOMPARE(box.fileName, std::string(expected[i].fileName));
    QCOMPARE(box.lineNumber, expected[i].lineNumber);
    QCOMPARE(box.selected, expected[i].selected);
    QVERIFY(box.onWindowThread);
    QVERIFY(box.runWaited);
  }
}

namespace {

// Boxes that may be taken on the operation's thread, noting each with the thread it came on.
class RunThreadBoxes : public sorvelin::MessageBox {
 public:
  void information(std::string_view text, std::string_view) override { note(text, 0); }
  void plain(std::string_view text) override { note(text, 0); }
  void plainAboutLine(std::string_view, std::uint64_t lineNumber, std::string_view text) override {
    note(text, lineNumber);
  }
  void warning(std::string_view text) override { note(text, 0); }
  void error(std::string_view text) override { note(text, 0); }

  QStringList notes;

 private:
  void note(std::string_view text, std::uint64_t lineNumber) {
    const bool onWindowThread = QThread::currentThread() == qApp->thread();
    notes << QString::fromStdString(std::string(text)) + " " + QString::number(lineNumber) +
                 (onWindowThread ? " window" : " run");
  }
};

}  // namespace

// Boxes the window is told to call on the operation's own thread come there, in the order of the
// operation.
void Form1RunTest::runThreadBoxesComeInOrderOnTheRunsThread() {
  const std::string a = "A1|ok|C:\\a|1\r\nA2|bad C:\\b|2\r\n";
  held_ = std::make_shared<HeldCatalogues>(
      std::map<std::string, std::string>{{"a.sorv", a}, {"b.sorv", "B1|bad E:\\d|4\r\n"}});
  held_->releaseAll();
  auto boxes = std::make_unique<RunThreadBoxes>();
  RunThreadBoxes& noted = *boxes;
  Form1 form(std::move(boxes), CodePage::system(), held_, {},
             sorvelin::OperationBoxThread::kOperation);
  form.show();
  Form1Probe c(form);
  QVERIFY(c.found());

  QVERIFY(sorvelin::testing::clickAndWait(c.command2));
  QCOMPARE(noted.notes, (QStringList{"Komischer Fehler 2 run", "Komischer Fehler 1 run",
                                     " 0 Entry not converted 0 run"}));
}

namespace {

// Boxes that note how many rows List1 shows while each is up.
class RowCountingBoxes : public RecordingMessageBox {
 public:
  RowCountingBoxes(CallLog& log, const QListView*& list1)
      : RecordingMessageBox(log), list1_(list1) {}
  void warning(std::string_view text) override {
    rowsShown.push_back(list1_ ? list1_->model()->rowCount() : -1);
    RecordingMessageBox::warning(text);
  }

  std::vector<int> rowsShown;

 private:
  const QListView*& list1_;
};

}  // namespace

// However the rows are held back while a search runs, a box shows after the rows found before
// it, and the end of the operation shows them all.
void Form1RunTest::rowsFoundShowBeforeABoxAndAtTheEnd() {
  held_ = std::make_shared<HeldCatalogues>(std::map<std::string, std::string>{{"a.sorv", kA}});
  held_->releaseAll();
  QVERIFY(writeFile("c.sorv", kB));  // listed, but not among the held catalogues: unreadable
  const QListView* list1 = nullptr;
  auto boxes = std::make_unique<RowCountingBoxes>(log_, list1);
  RowCountingBoxes& counted = *boxes;
  Form1 form(std::move(boxes), CodePage::system(), held_);
  form.show();
  Form1Probe c(form);
  QVERIFY(c.found());
  list1 = c.list1;
  c.text1->setText("|");

  QVERIFY(sorvelin::testing::clickAndWait(c.command1));
  // b.sorv and c.sorv cannot be read; the rows of a.sorv show before the first box.
  QCOMPARE(counted.rowsShown, (std::vector<int>{2, 2}));
  QCOMPARE(rows(*c.list1),
           (QStringList{chopped("A1|one|C:\\a|1\r\n"), chopped("A2|two|C:\\b|2\r\n")}));
}

namespace {

// A clock for an operation's timings that moves only when told, and counts the times it is read.
struct TestClock {
  std::atomic<std::int64_t> at{0};  // nanoseconds
  std::atomic<int> reads{0};

  void advance(std::chrono::nanoseconds by) { at += by.count(); }
  OperationTimings::Clock::time_point now() {
    ++reads;
    return OperationTimings::Clock::time_point(std::chrono::nanoseconds(at.load()));
  }
};

// Boxes that keep their caller two hours, as a user away from the desk would.
class SlowBoxes : public RecordingMessageBox {
 public:
  SlowBoxes(CallLog& log, TestClock& clock) : RecordingMessageBox(log), clock_(clock) {}
  void plain(std::string_view text) override {
    clock_.advance(std::chrono::hours(2));
    RecordingMessageBox::plain(text);
  }

 private:
  TestClock& clock_;
};

}  // namespace

// Only the operation's own work counts towards the dialog's delay: a box that stays up longer than
// the delay brings no dialog, the operation's own work as long does.
void Form1RunTest::boxTimeCountsNothingTowardsTheDialog() {
  const std::string barCheck = "A1|one C:\\a|1\r\n";  // fails the Disclib bar check
  held_ = std::make_shared<HeldCatalogues>(
      std::map<std::string, std::string>{{"a.sorv", barCheck}, {"b.sorv", kB}});
  held_->release(barCheck.size() + kB1.size());
  auto clock = std::make_shared<TestClock>();
  OperationTimings timings = dialogNever();
  timings.now = [clock] { return clock->now(); };
  auto boxes = std::make_unique<SlowBoxes>(log_, *clock);
  SlowBoxes& shown = *boxes;
  Form1 form(std::move(boxes), CodePage::system(), held_, std::move(timings));
  form.show();
  Form1Probe c(form);
  QVERIFY(c.found());
  const ShownDialogs dialogs;

  QTest::mouseClick(c.command2, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(held_->waiting() && held_->given() == barCheck.size() + kB1.size(),
                           kDeadlineMs);
  QCOMPARE(shown.shown.size(), std::size_t(1));  // the box, two hours up
  // The operation waits on its read; the delay is looked at a few times meanwhile.
  const int reads = clock->reads;
  QTRY_VERIFY_WITH_TIMEOUT(clock->reads >= reads + 3 || dialogs.count() > 0, kDeadlineMs);
  QCOMPARE(dialogs.count(), 0);

  // An hour of the operation's own work, and the dialog comes.
  clock->advance(std::chrono::hours(1));
  QTRY_COMPARE_WITH_TIMEOUT(dialogs.count(), 1, kDeadlineMs);
  held_->releaseAll();
  QVERIFY(waitForRunEnd(form));
  QCOMPARE(shown.shown.back().title, std::string("Log"));
}

// The dialog takes neither the keyboard nor the window's input: what is typed meanwhile goes to
// the window, and neither Return nor Space reaches Cancel.
void Form1RunTest::dialogLeavesTheKeyboardToTheWindow() {
  held_->release(kA.size());
  auto form = shownForm(false, dialogAtOnce());
  Form1Probe c(*form);
  QVERIFY(c.found());

  // The search starts, and the user goes on to type the next text.
  QTest::mouseClick(c.command1, Qt::LeftButton);
  QTest::mouseClick(c.text1, Qt::LeftButton);
  QProgressDialog* dialog = shownDialog(*form);
  QVERIFY(dialog);
  QCOMPARE(dialog->windowTitle(), QStringLiteral("Searching"));
  QVERIFY(!dialog->isModal());
  QVERIFY(dialog->testAttribute(Qt::WA_ShowWithoutActivating));
  QPushButton* cancel = dialog->findChild<QPushButton*>();
  QVERIFY(cancel);
  QCOMPARE(cancel->focusPolicy(), Qt::NoFocus);
  QVERIFY(!cancel->isDefault());
  QVERIFY(!cancel->autoDefault());

  // Keys go where the window system sends them: to the window with the focus.
  QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), form->windowHandle(), kDeadlineMs);
  QCOMPARE(QApplication::focusWidget(), c.text1);
  for (const char key : QByteArray("aB7hello world"))
    QTest::keyClick(QGuiApplication::focusWindow(), key);
  QCOMPARE(c.text1->text(), QStringLiteral("aB7hello world"));
  // Nor do Return and Space cancel where the dialog has the keyboard.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
    QTest::keyClick(dialog, key);
  QVERIFY(dialog->isVisible());
  QVERIFY(form->isWorking());

  held_->releaseAll();
  QVERIFY(waitForRunEnd(*form));
  QCOMPARE(c.list1->model()->rowCount(), 5);  // every line: the search ran to its end
}

void Form1RunTest::cancelAfterTheNewFileTookItsNameChangesNothing_data() {
  QTest::addColumn<QString>("button");
  QTest::newRow("Disclib") << "Command2";
  QTest::newRow("CdCat") << "Command3";
}

// A Cancel that comes once the new import file has its name changes nothing: the result comes
// as for any finished run.
void Form1RunTest::cancelAfterTheNewFileTookItsNameChangesNothing() {
  QFETCH(QString, button);
  const QString importFile = importFileOf(button);
  const QByteArray earlier("earlier import\r\n");
  QVERIFY(writeFile(importFile.toStdString(), earlier.toStdString()));
  const QStringList before = folder();
  const std::uint64_t lastLine = kB3.size();
  held_->release(kA.size() + kB.size() - lastLine);
  auto form = shownForm(false, dialogAtOnce());
  Form1Probe c(*form);
  QVERIFY(c.found());

  QTest::mouseClick(form->findChild<QPushButton*>(button), Qt::LeftButton);
  QProgressDialog* dialog = shownDialog(*form);
  QVERIFY(dialog);
  QTRY_VERIFY_WITH_TIMEOUT(held_->waiting() && held_->given() == kA.size() + kB.size() - lastLine,
                           kDeadlineMs);
  QPushButton* cancel = dialog->findChild<QPushButton*>();
  QVERIFY(cancel);
  QVERIFY(cancel->isEnabled());

  // The window takes no event until the new file has its name, so that the result the operation
  // then asks for waits behind the Cancel.
  held_->release(lastLine);
  const QDeadlineTimer deadline(kDeadlineMs);
  while (readFile(importFile) == earlier && !deadline.hasExpired()) QThread::msleep(1);
  QVERIFY(readFile(importFile) != earlier);
  QTest::mouseClick(cancel, Qt::LeftButton);
  QVERIFY(waitForRunEnd(*form));

  QCOMPARE(messages_->shown.size(), std::size_t(1));
  QCOMPARE(messages_->shown.back().title, std::string("Log"));
  QCOMPARE(noting_->dialogShown, std::vector<bool>{false});
  QCOMPARE(folder(), before);
}

// Each box about a line that failed the bar check offers, unticked, to show no more of them in
// the operation; ticked, the operation goes on to its result without them, every line written. The
// next run offers them again.
void Form1RunTest::lineBoxesOfferNoMoreForTheRun() {
  const std::string a = "A1|bad C:\\a|1\r\nA2|bad C:\\b|2\r\nA3|ok|C:\\c|3\r\n";
  const std::string b = "B1|bad D:\\d|4\r\n";
  held_ = std::make_shared<HeldCatalogues>(
      std::map<std::string, std::string>{{"a.sorv", a}, {"b.sorv", b}});
  held_->releaseAll();
  auto form = shownForm(true);
  Form1Probe c(*form);
  QVERIFY(c.found());
  const BlockedCount blocked(*form);

  struct Box {
    QString text;
    QString checkBox;
    bool checked;
    bool modal;
  };
  std::vector<Box> boxes;
  bool tick = true;
  QTimer look;
  look.setInterval(5);
  connect(&look, &QTimer::timeout, [&] {
    QMessageBox* box = shownMessageBox();
    if (!box) return;
    QCheckBox* check = box->checkBox();
    boxes.push_back({box->text(), check ? check->text() : QString(), check && check->isChecked(),
                     box->isModal()});
    if (check && tick) check->setChecked(true);
    box->button(QMessageBox::Ok)->click();
  });
  look.start();

  QVERIFY(sorvelin::testing::clickAndWait(c.command2));
  const QString noMore = QString::fromLatin1(QtMessageBox::kNoMoreText);
  QCOMPARE(noMore, QStringLiteral("Show no more of these messages in this run"));
  QCOMPARE(boxes.size(), std::size_t(2));
  QCOMPARE(boxes[0].text, QStringLiteral("Komischer Fehler"));
  QCOMPARE(boxes[0].checkBox, noMore);
  QVERIFY(!boxes[0].checked);
  QCOMPARE(boxes[1].text, QStringLiteral(" 0 Entry not converted"));
  QVERIFY(boxes[1].checkBox.isEmpty());
  QCOMPARE(readFile("import_disclib.txt"),
           QByteArray("\"A1\"|\\a|1\r\n\"A2\"|\\b|2\r\n\"A3\"|ok|\\c|3\r\n\"B1\"|\\d|4\r\n"));

  boxes.clear();
  tick = false;
  QVERIFY(sorvelin::testing::clickAndWait(c.command2));
  QCOMPARE(boxes.size(), std::size_t(4));
  for (std::size_t i = 0; i < 3; ++i) {
    QCOMPARE(boxes[i].text, QStringLiteral("Komischer Fehler"));
    QCOMPARE(boxes[i].checkBox, noMore);
    QVERIFY(!boxes[i].checked);
  }
  for (const Box& box : boxes) QVERIFY(!box.modal);
  QCOMPARE(blocked.count(), 0);
}

// A Cancel clicked while a box of the operation is up ends the operation, and the box goes with it.
void Form1RunTest::cancelWithABoxUpEndsTheRunAndTheBox() {
  const std::string barCheck = "B1|one D:\\c|3\r\n";  // fails the Disclib bar check
  held_ = std::make_shared<HeldCatalogues>(
      std::map<std::string, std::string>{{"a.sorv", kA}, {"b.sorv", barCheck + kB2}});
  held_->release(kA.size());
  const QByteArray earlier("earlier import\r\n");
  QVERIFY(writeFile("import_disclib.txt", earlier.toStdString()));
  const QStringList before = folder();
  auto form = shownForm(true, dialogAtOnce());
  Form1Probe c(*form);
  QVERIFY(c.found());

  QTest::mouseClick(c.command2, Qt::LeftButton);
  QProgressDialog* dialog = shownDialog(*form);
  QVERIFY(dialog);
  QPushButton* cancel = dialog->findChild<QPushButton*>();
  QVERIFY(cancel);
  // The box is up in a loop of its own: Cancel is clicked from there, once.
  QStringList boxes;
  QTimer look;
  look.setInterval(5);
  connect(&look, &QTimer::timeout, [&] {
    QMessageBox* box = shownMessageBox();
    if (!box || !boxes.isEmpty()) return;
    boxes << box->text();
    QTest::mouseClick(cancel, Qt::LeftButton);
  });
  look.start();
  held_->release(barCheck.size());
  QTRY_VERIFY_WITH_TIMEOUT(!boxes.isEmpty(), kDeadlineMs);
  held_->releaseAll();
  QVERIFY(waitForRunEnd(*form));

  QCOMPARE(boxes, QStringList{"Komischer Fehler"});
  QVERIFY(!shownMessageBox());
  QCOMPARE(readFile("import_disclib.txt"), earlier);
  QCOMPARE(folder(), before);
}

QTEST_MAIN(Form1RunTest)
#include "form1_operation_test.moc"
