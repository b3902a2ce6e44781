/*
 * Drives a Form1 window with key presses, mouse clicks and accessibility queries, then checks what
 * that leaves behind: list rows, selection, message boxes and the two import files. A test that
 * needs catalogue files writes them into the working directory made by init() before it builds its
 * window, usually through shownForm(), whose message boxes are recorded instead of shown. An
 * operation can outlast the click or key that starts it, so tests wait with clickAndWait or
 * waitForRunEnd before they look at the results. Slots ending in _data feed rows to the test of
 * the same name, and QTest runs that test once per row.
 */
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "about_text.h"
#include "app_settings.h"
#include "background_operation.h"
#include "fakes.h"
#include "form1.h"
#include "form1_probe.h"
#include "test_working_dir.h"

using sorvelin::Form1;
using sorvelin::testing::CallLog;
using sorvelin::testing::clickAndWait;
using sorvelin::testing::clickRow;
using sorvelin::testing::Form1Probe;
using sorvelin::testing::Message;
using sorvelin::testing::readFile;
using sorvelin::testing::RecordingMessageBox;
using sorvelin::testing::rows;
using sorvelin::testing::selectedRow;
using sorvelin::testing::ShownMessageBoxes;
using sorvelin::testing::TestWorkingDir;
using sorvelin::testing::writeFile;

namespace {

// The length is passed along because a string_view need not end in a null character. Each byte
// becomes the character with the same code, as Latin-1 defines it.
QString fromSetting(std::string_view text) {
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The first line has a drive letter and converts. The second has none, so a conversion skips it
// and reports " 1 Entry not converted". Both lines match an empty search text, which is where the
// two expected rows in List1 come from.
const char kCatalogueA[] =
    "D1|Label|C:\\dir\\file.txt|10|2005-06-15\r\n"
    "D1|Label|no drive|0|x\r\n";
// Both lines convert. The space before F: in the second means that no bar stands directly in front
// of the drive letter, which is what brings up the extra "Komischer Fehler" box in a Disclib
// conversion.
const char kCatalogueB[] =
    "D2|Other|E:\\x.doc|5|d\r\n"
    "D3|Bad| F:\\y|1|d\r\n";

}  // namespace

// Holds what one test shares with its helpers: the working directory, the log and a pointer into
// the current window's message recorder. The window itself is a local of each test, so it is
// destroyed before cleanup() runs.
class Form1Test : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // QTest calls init() and cleanup() around each test function, and for a data-driven test around
  // each of its rows, so no row sees the files of another.
  void init();
  void cleanup();

  void isFixedPlainTopLevelWindow();
  void controlsSitAtTheirPlaces_data();
  void controlsSitAtTheirPlaces();
  void opensEmptyWithFocusInText1();
  void tabVisitsEveryControlInOrder_data();
  void tabVisitsEveryControlInOrder();
  void enterAndEscapePressNoButton_data();
  void enterAndEscapePressNoButton();
  void enterPressesTheFocusedButton_data();
  void enterPressesTheFocusedButton();
  void accessKeyPressesItsButton_data();
  void accessKeyPressesItsButton();
  void accessKeysAreOnePerButton();
  void searchListsMatchingLinesOfEveryFile();
  void unencodableSearchTextMatchesNothing();
  void conversionConvertsEveryFile_data();
  void conversionConvertsEveryFile();
  void aboutShowsCreditReadmeAndHomepage();
  void realMessageBoxesShowIconTitleAndText();
  void controlsSpeakToScreenReaders();
  void closingAsksNothing();
  void copyTakesTheWholeRow();

 private:
  // The caller owns the window. messages_ points into it, so shown() and shownFields() may be used
  // only after this call and while the window is alive.
  std::unique_ptr<Form1> shownForm();

  // The messages the window shown by shownForm() has asked for, in order.
  const std::vector<Message>& shown() const { return messages_->shown; }
  // The kind, text and title of each of them in turn.
  QStringList shownFields() const {
    // The fields are laid out flat, three strings to a message, so that a whole sequence of boxes
    // fits into one QStringList column of a data table. No messages give an empty list.
    QStringList fields;
    for (const Message& message : shown())
      fields << QString::fromStdString(message.kind) << QString::fromStdString(message.text)
             << QString::fromStdString(message.title);
    return fields;
  }
  // Checks what an operation started by a key left: the boxes `messages`, `results` rows in
  // List1 and, of the two import files, `importFile` alone.
  void checkOutcome(const Form1Probe& c, const QStringList& messages, int results,
                    const QString& importFile) const {
    // A failing QCOMPARE returns from this helper only, not from the test that called it. Callers
    // therefore ask QTest::currentTestFailed() afterwards and stop by themselves.
    QCOMPARE(shownFields(), messages);
    QCOMPARE(c.list1->model()->rowCount(), results);
    // An empty importFile equals neither name, so it demands that neither file exists.
    for (const QString name : {"import_cdcat.txt", "import_disclib.txt"})
      QCOMPARE(QFile::exists(name), name == importFile);
  }

  std::unique_ptr<TestWorkingDir> dir_;
  // A member of the fixture, so it outlives the recorder that is built with it in shownForm().
  CallLog log_;
  RecordingMessageBox* messages_ = nullptr;  // owned by the window
};

void Form1Test::init() {
  // A new directory per test is what makes relative names such as "a.sorv" and "import_cdcat.txt"
  // start out absent.
  dir_ = std::make_unique<TestWorkingDir>();
  // The recorder belonged to the previous test's window and went with it, so the old pointer must
  // not survive into a test that builds its window without shownForm().
  messages_ = nullptr;
}

void Form1Test::cleanup() { dir_.reset(); }

// A window over the working directory that records its messages, shown and active; its operations
// show no progress dialog, however slow the disk.
std::unique_ptr<Form1> Form1Test::shownForm() {
  auto messages = std::make_unique<RecordingMessageBox>(log_);
  // The plain pointer has to be taken here, because the unique_ptr is empty once it has been moved
  // into the window.
  messages_ = messages.get();
  sorvelin::OperationTimings timings;
  timings.dialogDelay = std::chrono::hours(1);
  auto form = std::make_unique<Form1>(std::move(messages), sorvelin::CodePage::system(), nullptr,
                                      std::move(timings));
  form->show();
  // Only a warning, since tests of geometry or text can pass in an inactive window. Tests that
  // compare the focus widget will fail on their own.
  if (!QTest::qWaitForWindowActive(form.get())) qWarning("the window did not become active");
  return form;
}

void Form1Test::isFixedPlainTopLevelWindow() {
  auto form = shownForm();
  QVERIFY(form->isWindow());
  QVERIFY(!qobject_cast<QDialog*>(form.get()));
  QCOMPARE(form->windowTitle(), QStringLiteral("Sorvelin Converter 1.0"));
  QCOMPARE(form->geometry(), QRect(76, 101, 721, 334));
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  QCOMPARE(form->minimumSize(), QSize(721, 334));
  QCOMPARE(form->maximumSize(), QSize(721, 334));

  const Qt::WindowFlags flags = form->windowFlags();
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowTitleHint));

  const QList<QSize> iconSizes = form->windowIcon().availableSizes();
  QVERIFY2(iconSizes.contains(QSize(16, 16)), "no 16 by 16 icon");
  QVERIFY2(iconSizes.contains(QSize(32, 32)), "no 32 by 32 icon");

  // Every control uses the window system's font and colours.
  QList<QWidget*> widgets = form->findChildren<QWidget*>();
  // findChildren returns descendants only, so the window is added by hand to be checked as well.
  widgets << form.get();
  for (QWidget* widget : widgets) {
    // Qt sets these two attributes on a widget when it is given a font or palette of its own.
    // While they are unset, the widget follows the inherited system look.
    QVERIFY2(!widget->testAttribute(Qt::WA_SetFont), qPrintable(widget->objectName()));
    QVERIFY2(!widget->testAttribute(Qt::WA_SetPalette), qPrintable(widget->objectName()));
  }
}

void Form1Test::controlsSitAtTheirPlaces_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("rect");
  QTest::addColumn<QString>("caption");
  // The rectangles are relative to the window and leave a margin of 8 at the right: Command1 ends
  // at 560 + 153 = 713 and Command4 at 488 + 225 = 713, in a window 721 wide. Neighbours in a row
  // stand 7 apart, as with Text1, which ends at 8 + 545 = 553.
  QTest::newRow("Text1") << "Text1" << QRect(8, 8, 545, 33) << "";
  // Each caption with its access key marked.
  QTest::newRow("Command1") << "Command1" << QRect(560, 8, 153, 33) << "&Search";
  QTest::newRow("List1") << "List1" << QRect(8, 48, 545, 238) << "";
  QTest::newRow("datei1") << "datei1" << QRect(560, 48, 153, 238) << "";
  QTest::newRow("Command2") << "Command2" << QRect(8, 296, 233, 33)
                            << "Convert to &Disclib Importfile";
  QTest::newRow("Command3") << "Command3" << QRect(248, 296, 233, 33)
                            << "Convert to &CdCat Importfile";
  QTest::newRow("Command4") << "Command4" << QRect(488, 296, 225, 33) << "&About";
}

void Form1Test::controlsSitAtTheirPlaces() {
  QFETCH(QString, name);
  QFETCH(QRect, rect);
  QFETCH(QString, caption);
  auto form = shownForm();
  auto* control = form->findChild<QWidget*>(name);
  QVERIFY(control);
  // geometry() is relative to the parent, so the expected rectangle means something only if the
  // control sits directly in the window.
  QCOMPARE(control->parentWidget(), form.get());
  QCOMPARE(control->geometry(), rect);
  QVERIFY(control->isVisible());
  if (auto* button = qobject_cast<QPushButton*>(control)) {
    QCOMPARE(button->text(), caption);
    // A default or auto-default button could be pressed by Enter while another control has the
    // focus, which enterAndEscapePressNoButton rules out.
    QVERIFY(!button->isDefault());
    QVERIFY(!button->autoDefault());
  } else if (auto* list = qobject_cast<QListView*>(control)) {
    QVERIFY(list->uniformItemSizes());
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
  } else {
    // Of the seven names only Text1 gets here; a control of an unexpected type fails the check
    // below.
    auto* edit = qobject_cast<QLineEdit*>(control);
    QVERIFY(edit);
    // No length limit of its own (a line edit keeps 32767 characters unless told otherwise).
    const QString longText(40000, QLatin1Char('x'));
    edit->setText(longText);
    QCOMPARE(edit->text(), longText);
  }
}

void Form1Test::opensEmptyWithFocusInText1() {
  // Written in reverse order, so that the expected a.sorv, b.sorv cannot simply be the order in
  // which the files were created.
  QVERIFY(writeFile("b.sorv", kCatalogueB));
  QVERIFY(writeFile("a.sorv", kCatalogueA));
  auto form = shownForm();
  Form1Probe c(*form);
  QVERIFY(c.found());
  QCOMPARE(QApplication::focusWidget(), c.text1);
  QVERIFY(c.text1->text().isEmpty());
  QCOMPARE(c.list1->model()->rowCount(), 0);
  QCOMPARE(rows(*c.datei1), QStringList({"a.sorv", "b.sorv"}));
  // A row of -1 stands for no selection.
  QCOMPARE(selectedRow(*c.datei1), -1);
  QVERIFY(shown().empty());
  QVERIFY(!QFile::exists("import_cdcat.txt"));
  QVERIFY(!QFile::exists("import_disclib.txt"));
}

void Form1Test::tabVisitsEveryControlInOrder_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<QStringList>("visited");
  // Starting from Text1, seven presses go once round the window and end in Text1 again, so both
  // directions also check that the chain closes.
  QTest::newRow("Tab") << int(Qt::Key_Tab)
                       << QStringList({"Command1", "List1", "datei1", "Command2", "Command3",
                                       "Command4", "Text1"});
  // Qt reports Shift+Tab as a key of its own, Key_Backtab.
  QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab)
                             << QStringList({"Command4", "Command3", "Command2", "datei1", "List1",
                                             "Command1", "Text1"});
}

void Form1Test::tabVisitsEveryControlInOrder() {
  QFETCH(int, key);
  QFETCH(QStringList, visited);
  QVERIFY(writeFile("a.sorv", kCatalogueA));
  auto form = shownForm();
  QStringList names;
  for (int press = 0; press < visited.size(); ++press) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    // The key goes to whichever control has the focus now, so each press continues from where the
    // last one landed.
    QTest::keyClick(focus, Qt::Key(key));
    QVERIFY(QApplication::focusWidget());
    names << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(names, visited);
}

void Form1Test::enterAndEscapePressNoButton_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<int>("key");
  const char* controls[] = {"Text1",    "Command1", "List1",   "datei1",
                            "Command2", "Command3", "Command4"};
  const std::pair<const char*, int> keys[] = {
      {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Escape", Qt::Key_Escape}};
  for (const char* control : controls) {
    for (const auto& [keyName, key] : keys) {
      // Enter on a button presses it: see enterPressesTheFocusedButton.
      const bool isButton = QByteArray(control).startsWith("Command");
      // Seven controls with three keys make 21 pairs. Leaving out Return and Enter on the four
      // buttons removes 8, so 13 rows remain.
      if (isButton && key != Qt::Key_Escape) continue;
      QTest::addRow("%s in %s", keyName, control) << QString::fromLatin1(control) << key;
    }
  }
}

void Form1Test::enterAndEscapePressNoButton() {
  QFETCH(QString, control);
  QFETCH(int, key);
  QVERIFY(writeFile("a.sorv", kCatalogueA));
  auto form = shownForm();
  Form1Probe c(*form);
  QVERIFY(c.found());
  auto* target = form->findChild<QWidget*>(control);
  QVERIFY(target);
  target->setFocus(Qt::TabFocusReason);
  QCOMPARE(QApplication::focusWidget(), target);

  QTest::keyClick(target, Qt::Key(key));
  QCoreApplication::processEvents();
  // Without this wait, an operation started by mistake could still be running, and the checks
  // below would pass too early.
  QVERIFY(sorvelin::testing::waitForRunEnd(*form));

  // A search would have filled List1 (the empty text matches every line) and a walk would
  // have left the file selected; a conversion or About would have shown a message.
  QVERIFY(shown().empty());
  QCOMPARE(c.list1->model()->rowCount(), 0);
  QCOMPARE(selectedRow(*c.datei1), -1);
  QVERIFY(!QFile::exists("import_cdcat.txt"));
  QVERIFY(!QFile::exists("import_disclib.txt"));
  // Escape closes a dialog, but this window has to stay open.
  QVERIFY(form->isVisible());
}

void Form1Test::enterPressesTheFocusedButton_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<int>("results");           // rows in List1 afterwards
  QTest::addColumn<QString>("importFile");    // the file written, if any
  QTest::addColumn<QStringList>("messages");  // kind, text and title of each box in turn

  // This is the only box for either conversion of kCatalogueA: its one line with a drive letter
  // has a bar right before it, so Disclib has nothing else to report.
  const QStringList result({"information", " 1 Entry not converted", "Log"});
  const QStringList about({"information", QString::fromLatin1(sorvelin::aboutText()),
                           fromSetting(sorvelin::settings::kWindowCaption)});
  struct Press {
    const char* button;
    int results;
    const char* importFile;
    QStringList messages;
  };
  const Press presses[] = {
      {"Command1", 2, "", {}},
      {"Command2", 0, "import_disclib.txt", result},
      {"Command3", 0, "import_cdcat.txt", result},
      {"Command4", 0, "", about},
  };
  struct Key {
    const char* name;
    int key;
    int modifiers;
  };
  // Space, which a button has always taken, shows what Enter is to do.
  const Key keys[] = {{"Space", Qt::Key_Space, Qt::NoModifier},
                      {"Return", Qt::Key_Return, Qt::NoModifier},
                      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
  for (const Press& press : presses) {
    for (const Key& key : keys) {
      QTest::addRow("%s on %s", key.name, press.button)
          << QString::fromLatin1(press.button) << key.key << key.modifiers << press.results
          << QString::fromLatin1(press.importFile) << press.messages;
    }
  }
}

void Form1Test::enterPressesTheFocusedButton() {
  QFETCH(QString, button);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(int, results);
  QFETCH(QString, importFile);
  QFETCH(QStringList, messages);
  QVERIFY(writeFile("a.sorv", kCatalogueA));
  auto form = shownForm();
  Form1Probe c(*form);
  QVERIFY(c.found());
  auto* target = form->findChild<QPushButton*>(button);
  QVERIFY(target);
  target->setFocus(Qt::TabFocusReason);
  QCOMPARE(QApplication::focusWidget(), target);

  QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QVERIFY(sorvelin::testing::waitForRunEnd(*form));

  checkOutcome(c, messages, results, importFile);
  // Stops here if checkOutcome failed, as its own return does not end this test.
  if (QTest::currentTestFailed()) return;
  // Every operation but About walks the list and leaves its last file selected.
  QCOMPARE(selectedRow(*c.datei1), button == "Command4" ? -1 : 0);
  // The button keeps the focus through the run, so a keyboard user can go on from the same place.
  QCOMPARE(QApplication::focusWidget(), target);
}

void Form1Test::accessKeyPressesItsButton_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("shortcut");      // as a screen reader is told it
  QTest::addColumn<int>("results");           // rows in List1 afterwards
  QTest::addColumn<QString>("importFile");    // the file written, if any
  QTest::addColumn<QStringList>("messages");  // kind, text and title of each box in turn

  const QStringList result({"information", " 1 Entry not converted", "Log"});
  const QStringList about({"information", QString::fromLatin1(sorvelin::aboutText()),
                           fromSetting(sorvelin::settings::kWindowCaption)});
  QTest::newRow("Alt+S: Search") << "Command1" << int(Qt::Key_S) << "Alt+S" << 2 << ""
                                 << QStringList();
  QTest::newRow("Alt+D: Disclib") << "Command2" << int(Qt::Key_D) << "Alt+D" << 0
                                  << "import_disclib.txt" << result;
  QTest::newRow("Alt+C: CdCat") << "Command3" << int(Qt::Key_C) << "Alt+C" << 0
                                << "import_cdcat.txt" << result;
  QTest::newRow("Alt+A: About") << "Command4" << int(Qt::Key_A) << "Alt+A" << 0 << "" << about;
}

void Form1Test::accessKeyPressesItsButton() {
  QFETCH(QString, button);
  QFETCH(int, key);
  QFETCH(QString, shortcut);
  QFETCH(int, results);
  QFETCH(QString, importFile);
  QFETCH(QStringList, messages);
  QVERIFY(writeFile("a.sorv", kCatalogueA));
  auto form = shownForm();
  Form1Probe c(*form);
  QVERIFY(c.found());
  auto* target = form->findChild<QPushButton*>(button);
  QVERIFY(target);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(target);
  QVERIFY(accessible);
  QCOMPARE(accessible->text(QAccessible::Accelerator), shortcut);
  // The key is sent to Text1 below, so the test first makes sure that this is where the user would
  // be typing.
  QCOMPARE(QApplication::focusWidget(), c.text1);

  // Pressed from the search text, where the letter alone would be typed.
  QSignalSpy clicked(target, &QPushButton::clicked);
  QTest::keyClick(c.text1, Qt::Key(key), Qt::AltModifier);
  // Qt animates a button pressed by its shortcut and emits clicked a moment later. Waiting for the
  // end of the run before that could find nothing started yet.
  QTRY_COMPARE(clicked.count(), 1);
  QVERIFY(sorvelin::testing::waitForRunEnd(*form));

  checkOutcome(c, messages, results, importFile);
  if (QTest::currentTestFailed()) return;
  // An Alt combination that was taken as typing would have left its letter here.
  QVERIFY(c.text1->text().isEmpty());
}

void Form1Test::accessKeysAreOnePerButton() {
  auto form = shownForm();
  QSet<QKeyCombination> keys;
  const QList<QPushButton*> buttons = form->findChildren<QPushButton*>();
  QCOMPARE(buttons.size(), 4);
  for (QPushButton* button : buttons) {
    const QKeySequence key = QKeySequence::mnemonic(button->text());
    // mnemonic() turns "&Search" into Alt+S and gives an empty sequence for a caption without a
    // marked letter. This check also has to come before key[0], which needs at least one key.
    QVERIFY2(!key.isEmpty(), qPrintable(button->text()));
    // Qt treats a shortcut shared by two buttons as ambiguous and does not simply press one of
    // them.
    QVERIFY2(!keys.contains(key[0]), qPrintable(button->text()));
    keys.insert(key[0]);
  }
}

void Form1Test::searchListsMatchingLinesOfEveryFile() {
  QVERIFY(writeFile("a.sorv", kCatalogueA));
  QVERIFY(writeFile("b.sorv", kCatalogueB));
  QVERIFY(writeFile("c.sorv", "D4|Label|G:\\z|1|d\r\n"));
  auto form = shownForm();
  Form1Probe c(*form);
  QVERIFY(c.found());

  // The bar is part of the search text, which is matched against the raw line. Both lines of
  // a.sorv and the line of c.sorv contain "Label|", while b.sorv has no match.
  QTest::keyClicks(c.text1, "Label|");
  clickRow(*c.datei1, 1);  // a selection by hand steers nothing
  QCOMPARE(selectedRow(*c.datei1), 1);
  QVERIFY(clickAndWait(c.command1));

  // Results come in file order and, within a file, in line order. The hand-picked b.sorv neither
  // limits the search nor adds a row.
  QCOMPARE(rows(*c.list1), QStringList({"D1|Label|C:\\dir\\file.txt|10|2005-06-15",
                                        "D1|Label|no drive|0|x", "D4|Label|G:\\z|1|d"}));
  QCOMPARE(selectedRow(*c.list1), -1);
  // The walk moves the selection from row 1 to the last of the three files, row 2.
  QCOMPARE(selectedRow(*c.datei1), 2);
  QCOMPARE(c.text1->text(), QStringLiteral("Label|"));
  QVERIFY(shown().empty());
  QVERIFY(!QFile::exists("import_cdcat.txt"));
  QVERIFY(!QFile::exists("import_disclib.txt"));

  // A second search replaces the results, also when it finds nothing.
  c.text1->setText(QStringLiteral("nowhere"));
  QVERIFY(clickAndWait(c.command1));
  QCOMPARE(c.list1->model()->rowCount(), 0);
}

void Form1Test::unencodableSearchTextMatchesNothing() {
  // If an encoder put "?" in place of the surrogate, both texts tried below would match this line:
  // the first would become "?" and the second "a?b".
  QVERIFY(writeFile("a.sorv", "a?b|c|C:\\x\r\n"));
  auto form = shownForm();
  Form1Probe c(*form);
  QVERIFY(c.found());

  // "?" itself finds the line, so the encoder's stand-in for the surrogate would too.
  c.text1->setText(QStringLiteral("?"));
  QVERIFY(clickAndWait(c.command1));
  QCOMPARE(c.list1->model()->rowCount(), 1);

  // Lone surrogates have no encoding: a high one at the end, a low one amid other text.
  for (const QString& text : {QString(QChar(0xD800)), "a" + QString(QChar(0xDC00)) + "b"}) {
    c.text1->setText(text);
    // Without the surrogate in the field the search would test something else, so the row counts
    // would prove nothing.
    if (c.text1->text() != text) QSKIP("the line edit does not keep a lone surrogate");
    QVERIFY(clickAndWait(c.command1));
    QCOMPARE(c.list1->model()->rowCount(), 0);
    QCOMPARE(selectedRow(*c.datei1), 0);
  }
}

void Form1Test::conversionConvertsEveryFile_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("importFile");
  QTest::addColumn<QString>("otherImportFile");
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QStringList>("messages");  // kind, text and title of each box in turn

  // Trace of the first line: D1|Label|C:\dir\file.txt|10|2005-06-15 loses its drive letter and
  // colon, and the label moves behind the path, giving D1\dir\file.txtLabel. The tail is the same
  // for all three lines, although their sizes are 10, 5 and 1 and two of their dates are just "d".
  // The line without a drive is missing and makes up the count of 1.
  QTest::newRow("CdCat") << "Command3"
                         << "import_cdcat.txt"
                         << "import_disclib.txt"
                         << QByteArray(
                                "D1\\dir\\file.txtLabel;0;Jun 15 13:37 2005\r\n"
                                "D2\\x.docOther;0;Jun 15 13:37 2005\r\n"
                                "D3\\yBad;0;Jun 15 13:37 2005\r\n")
                         << QStringList({"information", " 1 Entry not converted", "Log"});
  // Here the disc name is quoted, the drive letter and colon go, and the fields after the path are
  // kept. The D3 line, with a space before F:, is still written, but without its label field, and
  // it raises the plain box. It does not add to the count, which stays at 1 for the line without a
  // drive.
  QTest::newRow("Disclib") << "Command2"
                           << "import_disclib.txt"
                           << "import_cdcat.txt"
                           << QByteArray(
                                  "\"D1\"|Label|\\dir\\file.txt|10|2005-06-15\r\n"
                                  "\"D2\"|Other|\\x.doc|5|d\r\n"
                                  "\"D3\"|\\y|1|d\r\n")
                           << QStringList({"plain", "Komischer Fehler", "",  //
                                           "information", " 1 Entry not converted", "Log"});
}

void Form1Test::conversionConvertsEveryFile() {
  QFETCH(QString, button);
  QFETCH(QString, importFile);
  QFETCH(QString, otherImportFile);
  QFETCH(QByteArray, content);
  QFETCH(QStringList, messages);
  QVERIFY(writeFile("a.sorv", kCatalogueA));
  QVERIFY(writeFile("b.sorv", kCatalogueB));
  auto form = shownForm();
  Form1Probe c(*form);
  QVERIFY(c.found());

  // Results of an earlier search stay in List1 through a conversion.
  c.text1->setText(QStringLiteral("D2"));
  QVERIFY(clickAndWait(c.command1));
  const QStringList results = rows(*c.list1);
  QCOMPARE(results, QStringList({"D2|Other|E:\\x.doc|5|d"}));

  clickRow(*c.datei1, 0);  // converts every file all the same
  QVERIFY(clickAndWait(form->findChild<QPushButton*>(button)));

  QCOMPARE(readFile(importFile), content);
  QVERIFY(!QFile::exists(otherImportFile));
  QCOMPARE(shownFields(), messages);
  // Row 1 is b.sorv, the last file of the walk, although row 0 was clicked before.
  QCOMPARE(selectedRow(*c.datei1), 1);
  QCOMPARE(rows(*c.list1), results);
}

void Form1Test::aboutShowsCreditReadmeAndHomepage() {
  QVERIFY(writeFile("a.sorv", kCatalogueA));
  auto form = shownForm();
  Form1Probe c(*form);
  QVERIFY(c.found());
  QTest::mouseClick(c.command4, Qt::LeftButton);

  const QString expected = fromSetting(sorvelin::settings::kCreditLine) +
                           "\n\r\n\rPlease read readme.txt for more information\n\r" +
                           "or visit homepage at " + fromSetting(sorvelin::settings::kHomepage);
  // Comparing the whole vector also proves that exactly one box was asked for.
  QCOMPARE(shown(), std::vector<Message>(
                        {{"information", expected.toStdString(), "Sorvelin Converter 1.0"}}));
  QVERIFY(!fromSetting(sorvelin::settings::kCreditLine).isEmpty());
  QVERIFY(!fromSetting(sorvelin::settings::kHomepage).isEmpty());
  // About changes nothing in the window or on disk.
  QCOMPARE(selectedRow(*c.datei1), -1);
  QCOMPARE(c.list1->model()->rowCount(), 0);
  QVERIFY(!QFile::exists("import_cdcat.txt"));
  QVERIFY(!QFile::exists("import_disclib.txt"));
}

void Form1Test::realMessageBoxesShowIconTitleAndText() {
  QVERIFY(writeFile("a.sorv", "A|B D:\\x\r\n"));  // fails the Disclib bar check
  // Built without a recorder, so this window shows real message boxes. messages_ stays null in
  // this test, and shown() must not be called.
  Form1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  Form1Probe c(form);
  QVERIFY(c.found());

  // Has to exist before the first click, so that it is there when the boxes come up.
  const ShownMessageBoxes seen;
  QTest::mouseClick(c.command4, Qt::LeftButton);
  QVERIFY(clickAndWait(c.command2));

  QVERIFY2(seen.strangers().isEmpty(), qPrintable(seen.strangers().join(", ")));
  // Ends the test on a wrong count, which keeps expected[i] in range in the loop below.
  QCOMPARE(seen.boxes().size(), std::size_t(3));
  const QString about = QString::fromLatin1(sorvelin::aboutText());
  const std::vector<std::tuple<QMessageBox::Icon, QString, QString, QString>> expected = {
      {QMessageBox::Information, "Sorvelin Converter 1.0", about, ""},
      {QMessageBox::NoIcon, fromSetting(sorvelin::settings::kApplicationTitle), "Komischer Fehler",
       ""},
      {QMessageBox::Information, "Log", " 0 Entry not converted",
       "a.sorv:1: no \"|\" before the drive letter (bar check): A|B D:\\x"},
  };
  for (std::size_t i = 0; i < seen.boxes().size(); ++i) {
    const ShownMessageBoxes::Box& box = seen.boxes()[i];
    QCOMPARE(box.icon, std::get<0>(expected[i]));
    QCOMPARE(box.title, std::get<1>(expected[i]));
    QCOMPARE(box.text, std::get<2>(expected[i]));
    QCOMPARE(box.details, std::get<3>(expected[i]));
    QVERIFY(box.parent == &form);
    QVERIFY(box.onlyOk);
  }
}

void Form1Test::controlsSpeakToScreenReaders() {
  QVERIFY(writeFile("a.sorv", kCatalogueA));
  QVERIFY(writeFile("b.sorv", kCatalogueB));
  auto form = shownForm();
  Form1Probe c(*form);
  QVERIFY(c.found());
  // The spoken names of the buttons are their captions without the access key mark, so "&Search"
  // is read as "Search".
  const std::pair<QWidget*, QString> names[] = {
      {c.text1, "Search text"},
      {c.command1, "Search"},
      {c.list1, "Search results"},
      {c.datei1, "Catalogue files"},
      {c.command2, "Convert to Disclib Importfile"},
      {c.command3, "Convert to CdCat Importfile"},
      {c.command4, "About"},
  };
  for (const auto& [widget, name] : names) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
  }

  // Only b.sorv contains D2, so List1 gets one row, and the walk ends with row 1 of datei1
  // selected.
  c.text1->setText(QStringLiteral("D2"));
  QVERIFY(clickAndWait(c.command1));

  const std::tuple<QListView*, QStringList, int> lists[] = {
      {c.datei1, {"a.sorv", "b.sorv"}, 1},
      {c.list1, {"D2|Other|E:\\x.doc|5|d"}, -1},
  };
  for (const auto& [view, entries, selected] : lists) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->childCount(), int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
      QAccessibleInterface* item = list->child(row);
      QVERIFY(item);
      QCOMPARE(item->role(), QAccessible::ListItem);
      QCOMPARE(item->text(QAccessible::Name), entries[row]);
      // For List1 the expected row is -1, which no row equals, so each of its items must report
      // itself as unselected.
      QCOMPARE(bool(item->state().selected), row == selected);
    }
  }
}

void Form1Test::closingAsksNothing() {
  QVERIFY(writeFile("a.sorv", kCatalogueA));
  auto form = shownForm();
  Form1Probe c(*form);
  QVERIFY(c.found());
  QVERIFY(clickAndWait(c.command3));
  const QByteArray written = readFile("import_cdcat.txt");
  // Drops the box from the conversion, so that the later check for no messages speaks only of
  // closing.
  messages_->shown.clear();

  // The program ends when its last window closes; nothing may hold the window open.
  QVERIFY(QGuiApplication::quitOnLastWindowClosed());
  QVERIFY(form->testAttribute(Qt::WA_QuitOnClose));
  QVERIFY(form->close());
  QVERIFY(!form->isVisible());
  QVERIFY(shown().empty());
  // Closing must leave the finished import file as it was, byte for byte.
  QCOMPARE(readFile("import_cdcat.txt"), written);
}

// Ctrl+C on a row copies it whole, also one longer than the row shows.
void Form1Test::copyTakesTheWholeRow() {
  // 2 + 3000 + 7 characters make a line of 3009, long enough for List1 to show it cut off.
  const std::string longLine = "L|" + std::string(3000, 'x') + "|C:\\end";
  QVERIFY(writeFile("a.sorv", "S|short|C:\\s\r\n" + longLine + "\r\n"));
  auto form = shownForm();
  Form1Probe c(*form);
  QVERIFY(c.found());
  // The search text is still empty and matches both lines, so row 0 is the short one and row 1 the
  // long one.
  QVERIFY(clickAndWait(c.command1));
  QCOMPARE(c.list1->model()->rowCount(), 2);
  QVERIFY(rows(*c.list1)[1].endsWith(QChar(0x2026)));  // shown cut

  const std::pair<int, QString> copies[] = {{0, "S|short|C:\\s"},
                                            {1, QString::fromStdString(longLine)}};
  for (const auto& [row, whole] : copies) {
    // Emptied before each copy, so that text left from earlier cannot pass for the result of this
    // one.
    QGuiApplication::clipboard()->clear();
    // Copy acts on the list's current row, so that is set before the key sequence is sent.
    c.list1->setCurrentIndex(c.list1->model()->index(row, 0));
    QTest::keySequence(c.list1, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), whole);
  }
}

// Supplies main() with a QApplication, which widgets need, and runs the test slots. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
