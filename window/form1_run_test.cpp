#include <QApplication>
#include <QDir>
#include <QListView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "background_run.h"
#include "fakes.h"
#include "form1.h"
#include "form1_probe.h"
#include "held_catalogues.h"
#include "run_thread_message_box.h"
#include "test_working_dir.h"
#include "unnamed_files.h"

using sorvelin::BackgroundRun;
using sorvelin::CodePage;
using sorvelin::Form1;
using sorvelin::RunThreadMessageBox;
using sorvelin::testing::CallLog;
using sorvelin::testing::Form1Probe;
using sorvelin::testing::HeldCatalogues;
using sorvelin::testing::readFile;
using sorvelin::testing::RecordingMessageBox;
using sorvelin::testing::rows;
using sorvelin::testing::selectedRow;
using sorvelin::testing::TestWorkingDir;
using sorvelin::testing::UnnamedFiles;
using sorvelin::testing::waitForRunEnd;
using sorvelin::testing::writeFile;

namespace {

// Long enough for a test that waits on a run, short of the test's own time limit.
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

// Every button that starts a run, by name, for a table.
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
  void inputMeanwhileStartsNothing();
  void barCheckBoxesComeInOrderWhileTheRunWaits();
  void runThreadBoxesComeInOrderOnTheRunsThread();
  void rowsFoundShowBeforeABoxAndAtTheEnd();

 private:
  // A shown window over the held catalogues "a.sorv" (kA) and "b.sorv" (kB), whose messages
  // are recorded (real boxes when `realBoxes`).
  std::unique_ptr<Form1> shownForm(bool realBoxes = false);
  // The progress dialog of `form`, once it shows; null after the deadline.
  static QProgressDialog* shownDialog(Form1& form);

  std::unique_ptr<TestWorkingDir> dir_;
  std::shared_ptr<HeldCatalogues> held_;
  CallLog log_;
  RecordingMessageBox* messages_ = nullptr;  // owned by the window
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
  // Never leave a run waiting for bytes past its test.
  held_->releaseAll();
  QTRY_COMPARE_WITH_TIMEOUT(held_->stillOpen(), 0, kDeadlineMs);
  held_.reset();
  dir_.reset();
}

std::unique_ptr<Form1> Form1RunTest::shownForm(bool realBoxes) {
  std::unique_ptr<RecordingMessageBox> messages;
  if (!realBoxes) messages = std::make_unique<RecordingMessageBox>(log_);
  messages_ = messages.get();
  auto form = std::make_unique<Form1>(std::move(messages), CodePage::system(), held_);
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
  held_->release(kA.size() + kB1.size());
  auto form = shownForm();
  Form1Probe c(*form);
  QVERIFY(c.found());

  QTest::mouseClick(form->findChild<QPushButton*>(button), Qt::LeftButton);
  QProgressDialog* dialog = shownDialog(*form);
  QVERIFY(dialog);
  QCOMPARE(dialog->windowModality(), Qt::WindowModal);
  QCOMPARE(dialog->parentWidget(), form.get());
  QVERIFY(dialog->labelText().contains("\"b.sorv\""));
  const int share = int((kA.size() + kB1.size()) * dialog->maximum() / (kA.size() + kB.size()));
  QTRY_COMPARE_WITH_TIMEOUT(dialog->value(), share, kDeadlineMs);
  QVERIFY(dialog->findChild<QPushButton*>());  // Cancel
  QCOMPARE(form->cursor().shape(), Qt::BusyCursor);
  QCOMPARE(selectedRow(*c.datei1), 1);

  held_->releaseAll();
  QVERIFY(waitForRunEnd(*form));
  QVERIFY(!form->findChild<QProgressDialog*>());
  QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
  if (button == "Command1")
    QCOMPARE(c.list1->model()->rowCount(), 5);
  else
    QCOMPARE(messages_->shown.back().title, std::string("Log"));
}

void Form1RunTest::cancelEndsTheRun_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<bool>("escape");  // cancels by Escape rather than the Cancel button
  QTest::newRow("Search, Cancel") << "Command1" << false;
  QTest::newRow("Search, Escape") << "Command1" << true;
  QTest::newRow("Disclib, Cancel") << "Command2" << false;
  QTest::newRow("CdCat, Cancel") << "Command3" << false;
  QTest::newRow("CdCat, Escape") << "Command3" << true;
}

void Form1RunTest::cancelEndsTheRun() {
  QFETCH(QString, button);
  QFETCH(bool, escape);
  const QString importFile = importFileOf(button);
  const QByteArray earlier("earlier import\r\n");
  if (!importFile.isEmpty()) QVERIFY(writeFile(importFile.toStdString(), earlier.toStdString()));
  const QStringList before = folder();
  // A temporary name shows whether the run leaves anything behind.
  const UnnamedFiles named(false);
  held_->release(kA.size() + kB1.size());
  auto form = shownForm();
  Form1Probe c(*form);
  QVERIFY(c.found());

  QTest::mouseClick(form->findChild<QPushButton*>(button), Qt::LeftButton);
  QProgressDialog* dialog = shownDialog(*form);
  QVERIFY(dialog);
  QTRY_VERIFY_WITH_TIMEOUT(held_->waiting(), kDeadlineMs);
  if (!importFile.isEmpty()) QCOMPARE(folder().size(), before.size() + 1);
  if (escape) {
    QTest::keyClick(dialog, Qt::Key_Escape);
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
  const UnnamedFiles named(false);
  held_->release(kA.size());
  auto form = shownForm();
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
  // B1 fails the Disclib bar check, so the run shows a box as it reads it.
  const std::string barCheck = "B1|one D:\\c|3\r\n";
  held_ = std::make_shared<HeldCatalogues>(
      std::map<std::string, std::string>{{"a.sorv", kA}, {"b.sorv", barCheck + kB2}});
  held_->releaseAll();
  const QStringList before = folder();
  const UnnamedFiles named(false);
  auto form = shownForm(true);
  Form1Probe c(*form);
  QVERIFY(c.found());

  // Closes the window once a box is up; any box after that is noted and closed too.
  QStringList boxes;
  bool closed = false;
  QTimer look;
  look.setInterval(10);
  connect(&look, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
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
  QTest::qWait(50);  // a box the run still asked for would be up by now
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
  QTest::qWait(50);  // a click held back would have started its run by now
  QVERIFY(!form->isWorking());
  QCOMPARE(held_->opened(), 2);
  QVERIFY(messages_->shown.empty());
  QCOMPARE(c.list1->model()->rowCount(), 5);
}

namespace {

// Message boxes that note, for each, where it was shown and whether the run went on meanwhile.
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
    QTest::qWait(30);  // a run that did not wait would read on meanwhile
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

// Boxes that may be taken on the run's thread, noting each with the thread it came on.
class RunThreadBoxes : public RunThreadMessageBox {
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

// A box that shows nothing on the window is called on the run's own thread, in the same order.
void Form1RunTest::runThreadBoxesComeInOrderOnTheRunsThread() {
  const std::string a = "A1|ok|C:\\a|1\r\nA2|bad C:\\b|2\r\n";
  held_ = std::make_shared<HeldCatalogues>(
      std::map<std::string, std::string>{{"a.sorv", a}, {"b.sorv", "B1|bad E:\\d|4\r\n"}});
  held_->releaseAll();
  auto boxes = std::make_unique<RunThreadBoxes>();
  RunThreadBoxes& noted = *boxes;
  Form1 form(std::move(boxes), CodePage::system(), held_);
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
// it, and the end of the run shows them all.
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

QTEST_MAIN(Form1RunTest)
#include "form1_run_test.moc"
