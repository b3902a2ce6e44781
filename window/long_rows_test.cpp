#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "byte_list_model.h"
#include "fakes.h"
#include "form1.h"
#include "form1_probe.h"
#include "process_memory.h"
#include "row_text.h"
#include "test_working_dir.h"

using sorvelin::ByteListModel;
using sorvelin::Form1;
using sorvelin::kShownRowBytes;
using sorvelin::testing::CallLog;
using sorvelin::testing::peakResidentKiB;
using sorvelin::testing::RecordingMessageBox;
using sorvelin::testing::residentKiB;
using sorvelin::testing::TestWorkingDir;

// AddressSanitizer holds freed memory back, 256 MiB of it by default, which would count here as
// memory the window keeps; a small quarantine still catches the use of memory just freed.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }

namespace {

constexpr std::size_t kRowBytes = std::size_t(16) << 20;
constexpr int kRows = 6;
const char kNeedle[] = "needle";

// Catalogue line `row` of kRowBytes bytes: a head ending in the needle, then a filler repeated,
// which lays out wide (tabs), piles up on one letter (combining accents) or looks like markup.
std::string longLine(int row) {
  const char* const fillers[] = {"\t", "\xcc\x81", "<b>x</b><img src=x>"};
  std::string line = std::string("D").append(std::to_string(row)) + "|" + kNeedle;
  const std::string filler = fillers[row % 3];
  line.reserve(kRowBytes);
  while (line.size() + filler.size() <= kRowBytes) line += filler;
  line.resize(kRowBytes, 'z');
  return line;
}

}  // namespace

class LongRowsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void searchHoldsLongRowsWholeAndShowsThemCut();
};

void LongRowsTest::searchHoldsLongRowsWholeAndShowsThemCut() {
  TestWorkingDir dir;
  {
    // Line by line, so that the test itself never holds more than one row.
    std::ofstream catalogue("long.sorv", std::ios::binary);
    for (int row = 0; row < kRows; ++row) catalogue << longLine(row) << "\r\n";
    QVERIFY(catalogue.flush());
  }
  CallLog log;
  auto messages = std::make_unique<RecordingMessageBox>(log);
  const RecordingMessageBox& shown = *messages;
  Form1 form(std::move(messages));
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const sorvelin::testing::Form1Probe controls(form);
  QVERIFY(controls.found());
  QLineEdit* text1 = controls.text1;
  QPushButton* command1 = controls.command1;
  QListView* list1 = controls.list1;
  auto* results = qobject_cast<ByteListModel*>(list1->model());
  QVERIFY(results);

  const std::uint64_t restingKiB = residentKiB();
  QTest::keyClicks(text1, kNeedle);
  QVERIFY(sorvelin::testing::clickAndWait(command1));
  QVERIFY(!form.grab().isNull());  // lays out and paints every row in sight
  constexpr int kMarkupRow = 2;
  const QPoint onRow(8, list1->visualRect(results->index(kMarkupRow)).center().y());
  QHelpEvent help(QEvent::ToolTip, onRow, list1->viewport()->mapToGlobal(onRow));
  QCoreApplication::sendEvent(list1->viewport(), &help);
  const QString toolTip = QToolTip::text();
  const std::uint64_t peakKiB = peakResidentKiB();

  QVERIFY(shown.shown.empty());
  QCOMPARE(results->rowCount(), kRows);
  for (int row = 0; row < kRows; ++row) {
    const QString text = results->index(row).data().toString();
    QVERIFY2(text.size() <= qsizetype(kShownRowBytes) + 1, qPrintable(QString::number(row)));
    QVERIFY(text.startsWith(QStringLiteral("D%1|%2").arg(row).arg(kNeedle)));
    QVERIFY(text.endsWith(QChar(0x2026)));
  }
  // The tool tip that was laid out is the row's, cut, with its length; escaping the markup
  // makes it at most a few times longer.
  QCOMPARE(toolTip, results->index(kMarkupRow).data(Qt::ToolTipRole).toString());
  QVERIFY(toolTip.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;&lt;img src=x&gt;")));
  QVERIFY(toolTip.size() < 8 * qsizetype(kShownRowBytes));
  QVERIFY(toolTip.contains(QStringLiteral(" (16,777,216 bytes)")));

  // What the search added: the rows' bytes, and room for the core to read one of them.
  const std::uint64_t heldBytes = std::uint64_t(kRows) * kRowBytes;
  const std::uint64_t addedBytes = (peakKiB - restingKiB) * 1024;
  QVERIFY2(double(addedBytes) <= 1.5 * double(heldBytes),
           qPrintable(QStringLiteral("%1 bytes added for %2").arg(addedBytes).arg(heldBytes)));

  for (int row = 0; row < kRows; ++row) {
    QVERIFY2(results->bytesAt(row) == longLine(row), qPrintable(QString::number(row)));
  }
}

QTEST_MAIN(LongRowsTest)
#include "long_rows_test.moc"
