/*
 * Checks that a ByteListModel gives back appended rows byte for byte, shows them decoded and cut
 * to a bound, keeps them in little more memory than their bytes, and tells its views of them in
 * batches. Most cases are tables: a _data slot lists inputs, and the slot of the same name runs
 * once for each. Appended rows stay held back until a batch fills or flush() is called, so the
 * tests flush before they read rows through the model. Memory is judged by heldBytes(), the
 * model's own count, not by the process. Each test builds its own model, so none depends on
 * another having run.
 */
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <string>
#include <vector>

#include "byte_list_model.h"
#include "row_text.h"

using sorvelin::ByteListModel;
using sorvelin::kShownRowBytes;

namespace {

// Copies nothing, so the result is good only while `bytes` lives and is unchanged. The size is
// passed along because a view made from the pointer alone would end at the first NUL.
std::string_view view(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

// What a tool tip of `text` shows: Qt takes it as rich text when it looks like markup.
QString shownAsToolTip(const QString& text) {
  QTextDocument document;
  if (Qt::mightBeRichText(text))
    document.setHtml(text);
  else
    document.setPlainText(text);
  // toPlainText() resolves entities and turns no-break spaces back into blanks, so a tip may be
  // escaped in any way that reads the same, while one whose blanks or line breaks collapsed would
  // differ.
  return document.toPlainText();
}

// `count` rows of `bytes` bytes each, every row of its own letter.
std::vector<std::string> rowsOf(int count, std::size_t bytes) {
  std::vector<std::string> rows;
  // Neighbouring rows differ, so a row read at its neighbour's place is noticed; the letters come
  // round again after 26, rows 0 and 26 both being of a's.
  for (int row = 0; row < count; ++row) rows.emplace_back(bytes, char('a' + row % 26));
  return rows;
}

}  // namespace

// Lets addColumn() and QFETCH carry lists of rows through QMetaType. It has to stand outside any
// namespace and before the first use of the type there.
Q_DECLARE_METATYPE(std::vector<std::string>)

class ByteListModelTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void showsRowsDecoded_data();
  void showsRowsDecoded();
  void holdsRowsWholeAcrossBlocks_data();
  void holdsRowsWholeAcrossBlocks();
  void holdsLittleMoreThanTheBytes_data();
  void holdsLittleMoreThanTheBytes();
  void insertsAppendedRowsInBatches();
  void takesRowsBuiltElsewhere_data();
  void takesRowsBuiltElsewhere();
  void newRowsFillTheBlocksKept();
  void clearDropsHeldBackRowsToo();
};

// The model is built with its default page, CodePage::system(), so the expected texts hold where
// that page is UTF-8. For a row that is cut, the tool tip also gives the length of the whole row
// in bytes, not of the part shown.
void ByteListModelTest::showsRowsDecoded_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("shown");    // the DisplayRole
  QTest::addColumn<QString>("toolTip");  // what the ToolTipRole shows
  const QString replacement(QChar::ReplacementCharacter);
  static_assert(kShownRowBytes == 1024, "the lengths in the tool tips below count on it");
  const QString ellipsis(QChar(0x2026));
  const QByteArray full(qsizetype(kShownRowBytes), 'x');
  const QString fullText(qsizetype(kShownRowBytes), QLatin1Char('x'));
  // A row of kShownRowBytes - `shorter` x's, then `bytes`.
  const auto xsThen = [](qsizetype shorter, const char* bytes) {
    // xsThen(1, ...) puts 1,023 x's first, so the first of `bytes` is the last byte within the
    // bound of 1,024. `bytes` ends at its NUL and so cannot hold one.
    return QByteArray(qsizetype(kShownRowBytes) - shorter, 'x') + bytes;
  };
  const auto xs = [](qsizetype shorter) {
    return QString(qsizetype(kShownRowBytes) - shorter, QLatin1Char('x'));
  };

  QTest::newRow("ASCII") << QByteArray("D1|Label|C:\\dir|1") << "D1|Label|C:\\dir|1"
                         << "D1|Label|C:\\dir|1";
  QTest::newRow("UTF-8") << QByteArray("M\xc3\xbcller") << QString::fromUtf8("M\u00fcller")
                         << QString::fromUtf8("M\u00fcller");
  // The literal is in two pieces because a hex escape takes every hex digit after it: written
  // together, the b would become part of \xfe. Each of the two bad bytes gives a replacement
  // character of its own.
  QTest::newRow("bytes that do not decode") << QByteArray(
                                                   "a\xff\xfe"
                                                   "b")
                                            << "a" + replacement + replacement + "b"
                                            << "a" + replacement + replacement + "b";
  QTest::newRow("cut-off sequence")
      << QByteArray("ab\xc3") << "ab" + replacement << "ab" + replacement;
  // The length 3 is given because a QByteArray made from the literal alone would stop at the NUL
  // and hold only the a.
  QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << QString::fromLatin1("a\0b", 3)
                              << QString::fromLatin1("a\0b", 3);
  QTest::newRow("LF inside") << QByteArray("a\nb") << "a\nb"
                             << "a\nb";
  QTest::newRow("blanks and tab") << QByteArray(" a  b\tc ") << " a  b\tc "
                                  << " a  b\tc ";
  QTest::newRow("empty") << QByteArray() << ""
                         << "";

  QTest::newRow("bold markup") << QByteArray("<b>bold</b>.sorv") << "<b>bold</b>.sorv"
                               << "<b>bold</b>.sorv";
  QTest::newRow("image markup") << QByteArray("<img src=x>") << "<img src=x>"
                                << "<img src=x>";
  // Rich text runs blanks together and takes line breaks for blanks, so the tip has to keep them
  // explicitly as well as escape the tags.
  QTest::newRow("markup with blanks and line breaks")
      << QByteArray("<b>a  b</b>\tc\n\nd  ") << "<b>a  b</b>\tc\n\nd  "
      << "<b>a  b</b>\tc\n\nd  ";
  // Qt::mightBeRichText() looks for a tag only before the first line break, so this text counts as
  // plain and its tip must be the text itself, not an escaped form.
  QTest::newRow("markup after the first line") << QByteArray("a\n<b>x</b>") << "a\n<b>x</b>"
                                               << "a\n<b>x</b>";
  QTest::newRow("word in angle brackets") << QByteArray("a < b > c") << "a < b > c"
                                          << "a < b > c";
  QTest::newRow("less-than that opens no tag") << QByteArray("a <= b") << "a <= b"
                                               << "a <= b";
  QTest::newRow("entities") << QByteArray("a &amp; &lt;b&gt; &#65; \"q\"")
                            << "a &amp; &lt;b&gt; &#65; \"q\""
                            << "a &amp; &lt;b&gt; &#65; \"q\"";

  // A row of 1,024 bytes is whole: neither an ellipsis nor a byte count is added. One byte more
  // brings both.
  QTest::newRow("exactly at the bound") << full << fullText << fullText;
  QTest::newRow("one byte over the bound")
      << full + "y" << fullText + ellipsis << fullText + ellipsis + " (1,025 bytes)";
  QTest::newRow("1 MiB over the bound") << full + QByteArray(1 << 20, 'y') << fullText + ellipsis
                                        << fullText + ellipsis + " (1,049,600 bytes)";
  // The character takes bytes 1,023 and 1,024, counted from 0, and so straddles the cut. It is
  // left out whole instead of showing half of it as a replacement character; 1,023 + 3 gives the
  // 1,026 bytes.
  QTest::newRow("two-byte character across the cut")
      << xsThen(1, "\xc3\xbcz") << xs(1) + ellipsis << xs(1) + ellipsis + " (1,026 bytes)";
  // Here the character takes bytes 1,022 and 1,023, the last two within the bound, and stays; only
  // the z is cut off.
  QTest::newRow("two-byte character ending at the cut")
      << xsThen(2, "\xc3\xbcz") << xs(2) + QChar(0xfc) + ellipsis
      << xs(2) + QChar(0xfc) + ellipsis + " (1,025 bytes)";
  QTest::newRow("four-byte character across the cut")
      << xsThen(3, "\xf0\x9f\x98\x80z") << xs(3) + ellipsis << xs(3) + ellipsis + " (1,026 bytes)";
  // A byte that starts no sequence is not mistaken for a character across the cut: it is the last
  // byte within the bound and shows as a replacement character.
  QTest::newRow("byte that does not decode at the cut")
      << xsThen(1, "\xffz") << xs(1) + replacement + ellipsis
      << xs(1) + replacement + ellipsis + " (1,025 bytes)";
  // The mark is kept as U+FEFF, not swallowed by the decoder, and its three bytes count towards
  // the bound: 3 + 1,021 x's make 1,024.
  QTest::newRow("byte order mark starting a long row")
      << "\xef\xbb\xbf" + full << QChar(0xfeff) + xs(3) + ellipsis
      << QChar(0xfeff) + xs(3) + ellipsis + " (1,027 bytes)";
  QTest::newRow("tabs over the bound")
      << QByteArray(5000, '\t') << QString(qsizetype(kShownRowBytes), QLatin1Char('\t')) + ellipsis
      << QString(qsizetype(kShownRowBytes), QLatin1Char('\t')) + ellipsis + " (5,000 bytes)";
  // The cut goes by bytes, even amid the marks of one letter. After the e, 1,023 bytes are left,
  // room for 511 marks of two bytes; the next would straddle the cut. The whole row is 1 + 2 * 600
  // = 1,201 bytes.
  QByteArray marks("e");
  for (int i = 0; i < 600; ++i) marks += "\xcc\x81";  // combining acute accents on one letter
  QTest::newRow("combining marks over the bound")
      << marks << "e" + QString(qsizetype(kShownRowBytes) / 2 - 1, QChar(0x301)) + ellipsis
      << "e" + QString(qsizetype(kShownRowBytes) / 2 - 1, QChar(0x301)) + ellipsis +
             " (1,201 bytes)";
  QTest::newRow("markup over the bound")
      << "<img src=x>" + full << "<img src=x>" + xs(11) + ellipsis
      << "<img src=x>" + xs(11) + ellipsis + " (1,035 bytes)";
}

// The row under test stands between two others, so that a wrong start or length would show in its
// neighbours too.
void ByteListModelTest::showsRowsDecoded() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, shown);
  QFETCH(QString, toolTip);
  ByteListModel model;
  model.append("before");
  model.append(view(bytes));
  model.append("after");
  model.flush();
  QCOMPARE(model.rowCount(), 3);
  const QModelIndex index = model.index(1);
  QCOMPARE(index.data(Qt::DisplayRole).toString(), shown);
  const QString tip = index.data(Qt::ToolTipRole).toString();
  QCOMPARE(shownAsToolTip(tip), toolTip);
  // A tip that Qt shows as plain text anyway stays plain, laid out as plain text is.
  if (!Qt::mightBeRichText(toolTip)) QCOMPARE(tip, toolTip);
  // The cut is for showing only: the bytes behind the row stay whole, even for the row 1 MiB over
  // the bound.
  QCOMPARE(model.bytesAt(1), view(bytes));
  QCOMPARE(model.index(0).data().toString(), "before");
  QCOMPARE(model.index(2).data().toString(), "after");
}

void ByteListModelTest::holdsRowsWholeAcrossBlocks_data() {
  QTest::addColumn<std::vector<std::string>>("rows");
  constexpr std::size_t kBlock = ByteListModel::kBlockBytes;
  QTest::newRow("short rows over several blocks") << rowsOf(5000, 77);
  QTest::newRow("rows of a whole block") << rowsOf(3, kBlock);
  QTest::newRow("rows of a block and one byte") << rowsOf(3, kBlock + 1);
  QTest::newRow("rows of half a block and one byte") << rowsOf(5, kBlock / 2 + 1);
  // Every row starts at an offset below kBlockBytes, so an empty row after a full block cannot be
  // put at that block's end, though it needs no room.
  QTest::newRow("empty rows after a full block")
      << std::vector<std::string>{std::string(kBlock, 'a'), "", "", "b", ""};
  QTest::newRow("long rows between short ones") << std::vector<std::string>{
      "a",  std::string(3 * kBlock, 'b'), "c", std::string(kBlock - 1, 'd'),
      "ee", std::string(kBlock + 7, 'f'), ""};
}

// No table here reaches kBatchRows, so the one flush() inserts all the rows; batches have a test
// of their own.
void ByteListModelTest::holdsRowsWholeAcrossBlocks() {
  QFETCH(std::vector<std::string>, rows);
  ByteListModel model;
  for (const std::string& row : rows) model.append(row);
  model.flush();
  QCOMPARE(model.rowCount(), int(rows.size()));
  for (int row = 0; row < model.rowCount(); ++row) {
    QVERIFY2(model.bytesAt(row) == rows[std::size_t(row)], qPrintable(QString::number(row)));
  }
}

void ByteListModelTest::holdsLittleMoreThanTheBytes_data() {
  QTest::addColumn<std::vector<std::string>>("rows");
  constexpr std::size_t kBlock = ByteListModel::kBlockBytes;
  QTest::newRow("catalogue lines") << rowsOf(200000, 76);
  // Each row leaves a block half empty when the next one comes.
  QTest::newRow("rows of half a block and one byte") << rowsOf(200, kBlock / 2 + 1);
  // Were each 10-byte row to keep a block to itself, a pair would hold about 2.5 blocks for 1.5
  // blocks of bytes, some 1.67 times as much and over the 1.5 allowed.
  std::vector<std::string> alternating;
  for (int row = 0; row < 100; ++row) {
    alternating.emplace_back(kBlock + kBlock / 2, 'a');
    alternating.emplace_back(10, 'b');
  }
  QTest::newRow("long rows between short ones") << alternating;
}

void ByteListModelTest::holdsLittleMoreThanTheBytes() {
  QFETCH(std::vector<std::string>, rows);
  ByteListModel model;
  std::size_t bytes = 0;
  for (const std::string& row : rows) {
    model.append(row);
    bytes += row.size();
  }
  model.flush();
  // Rows just over half a block cannot share one, so blocks kept at full size would hold nearly
  // twice the bytes; the limit of 1.5 catches that.
  QVERIFY2(double(model.heldBytes()) <= 1.5 * double(bytes),
           qPrintable(QStringLiteral("%1 held for %2").arg(model.heldBytes()).arg(bytes)));
  // Exactly nothing may be left: heldBytes() counts the offsets and the spare blocks as well as
  // the rows.
  model.clear();
  QCOMPARE(model.heldBytes(), std::size_t(0));
}

void ByteListModelTest::insertsAppendedRowsInBatches() {
  constexpr int kRows = 2 * ByteListModel::kBatchRows + 5;
  ByteListModel model;
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  for (int row = 0; row < kRows; ++row) model.append(std::to_string(row));

  // Full batches reach the views on their own, each as one insertion; the rest waits.
  QCOMPARE(inserted.count(), 2);
  // Of the 32,773 rows, two batches of 16,384 are shown and 5 are held back.
  QCOMPARE(model.rowCount(), 2 * ByteListModel::kBatchRows);
  model.flush();
  QCOMPARE(inserted.count(), 3);
  QCOMPARE(model.rowCount(), kRows);
  // With nothing held back, flush() must not announce an empty insertion.
  model.flush();
  QCOMPARE(inserted.count(), 3);

  // Arguments 1 and 2 of rowsInserted are the first and last row. The insertions must join without
  // gap or overlap: 0 to 16,383, 16,384 to 32,767, then 32,768 to 32,772.
  int next = 0;
  for (const QList<QVariant>& insertion : inserted) {
    QCOMPARE(insertion.at(1).toInt(), next);
    next = insertion.at(2).toInt() + 1;
  }
  QCOMPARE(next, kRows);
  for (int row : {0, ByteListModel::kBatchRows - 1, ByteListModel::kBatchRows, kRows - 1})
    QCOMPARE(model.index(row).data().toString(), QString::number(row));
}

void ByteListModelTest::takesRowsBuiltElsewhere_data() {
  QTest::addColumn<std::vector<std::string>>("before");  // appended to the model one by one
  QTest::addColumn<std::vector<std::string>>("built");   // built apart and taken whole
  constexpr std::size_t kBlock = ByteListModel::kBlockBytes;
  const std::vector<std::string> none;
  const std::vector<std::string> spanningBlocks = rowsOf(3000, 76);
  QTest::newRow("into an empty model") << none << spanningBlocks;
  QTest::newRow("nothing built") << rowsOf(5, 10) << none;
  QTest::newRow("after a block partly filled") << rowsOf(5, 10) << spanningBlocks;
  QTest::newRow("after blocks, one partly filled") << spanningBlocks << spanningBlocks;
  // The two rows leave no room in the block, so those taken have to start in another.
  QTest::newRow("after a block filled to the byte") << rowsOf(2, kBlock / 2) << rowsOf(3, 7);
  QTest::newRow("after a row longer than a block")
      << std::vector<std::string>{std::string(kBlock + 3, 'L')} << rowsOf(4, 9);
  QTest::newRow("empty rows") << std::vector<std::string>{"", "a", ""}
                              << std::vector<std::string>{"", "", "b"};
  QTest::newRow("rows longer than a block built")
      << rowsOf(3, 5)
      << std::vector<std::string>{"x", std::string(kBlock, 'y'), std::string(2 * kBlock, 'z'), "w"};
}

// Rows go in by appendHeldBack(), singly and as a whole RowBlocks, so the order has to hold across
// the join with nothing shown until flush().
void ByteListModelTest::takesRowsBuiltElsewhere() {
  QFETCH(std::vector<std::string>, before);
  QFETCH(std::vector<std::string>, built);
  ByteListModel model;
  for (const std::string& row : before) model.appendHeldBack(row);
  sorvelin::RowBlocks rows;
  for (const std::string& row : built) rows.append(row);
  model.appendHeldBack(std::move(rows));
  // Reading `rows` after the move is intended: appendHeldBack() promises to leave it empty, its
  // memory now being the model's.
  QCOMPARE(rows.rows(), 0);
  QCOMPARE(rows.heldBytes(), std::size_t(0));
  // Rows appended after those taken come after them.
  model.appendHeldBack("after");
  model.flush();

  std::vector<std::string> expected = before;
  expected.insert(expected.end(), built.begin(), built.end());
  expected.emplace_back("after");
  QCOMPARE(model.rowCount(), int(expected.size()));
  std::size_t bytes = 0;
  for (int row = 0; row < model.rowCount(); ++row) {
    QVERIFY2(model.bytesAt(row) == expected[std::size_t(row)], qPrintable(QString::number(row)));
    bytes += expected[std::size_t(row)].size();
  }
  // A block done keeps no room: only the last block has room unused, the rest is the rows'
  // offsets (two bytes each, four as their list grows) and the blocks' own list.
  QVERIFY2(model.heldBytes() <= bytes + 4 * expected.size() + ByteListModel::kBlockBytes + 4096,
           qPrintable(QStringLiteral("%1 held for %2").arg(model.heldBytes()).arg(bytes)));
}

void ByteListModelTest::newRowsFillTheBlocksKept() {
  constexpr std::size_t kBlock = ByteListModel::kBlockBytes;
  ByteListModel model;
  // Blocks of rows of a tenth of a block, one of a long row, and the last one filled by a
  // tenth.
  for (const std::string& row : rowsOf(41, kBlock / 10)) model.appendHeldBack(row);
  // Ten of the earlier rows fill a block, so 40 of them fill four and the 41st begins another,
  // before this row longer than any block.
  model.appendHeldBack(std::string(3 * kBlock, 'L'));
  model.flush();
  const std::size_t filled = model.heldBytes();
  model.clearKeepingBlocks();
  QCOMPARE(model.rowCount(), 0);
  // The long row's block and the small last one are freed, the four others kept.
  QVERIFY2(model.heldBytes() <= 4 * kBlock + 4096,
           qPrintable(QStringLiteral("%1 held, %2 before").arg(model.heldBytes()).arg(filled)));
  // Four blocks must still be there. A tenth is taken off each so that blocks cut down to the
  // bytes of their rows pass too.
  QVERIFY2(model.heldBytes() >= 4 * (kBlock - kBlock / 10),
           qPrintable(QStringLiteral("%1 held, %2 before").arg(model.heldBytes()).arg(filled)));
  const std::size_t kept = model.heldBytes();

  // New rows fill the blocks kept before they take new memory.
  const std::vector<std::string> rows = rowsOf(2000, 76);  // two blocks and a half
  // Built on the model's spare blocks, these rows draw on what clearKeepingBlocks() set aside; a
  // RowBlocks made without them would not.
  sorvelin::RowBlocks built(model.spareBlocks());
  for (const std::string& row : rows) built.append(row);
  model.appendHeldBack(std::move(built));
  model.flush();
  QCOMPARE(model.rowCount(), int(rows.size()));
  for (int row = 0; row < model.rowCount(); ++row)
    QVERIFY2(model.bytesAt(row) == rows[std::size_t(row)], qPrintable(QString::number(row)));
  // The allowance over what was kept is 4 * 2,000 + 4,096 = 12,096 bytes, for offsets and lists.
  // The rows' own 152,000 bytes would not fit in it, so they must lie in the kept blocks.
  QVERIFY2(model.heldBytes() <= kept + 4 * rows.size() + 4096,
           qPrintable(QStringLiteral("%1 held, %2 kept").arg(model.heldBytes()).arg(kept)));

  // The block not taken goes; clear() then leaves nothing.
  const std::size_t withSpare = model.heldBytes();
  model.releaseSpareBlocks();
  QVERIFY2(model.heldBytes() + kBlock / 2 <= withSpare,
           qPrintable(QStringLiteral("%1 held, %2 before").arg(model.heldBytes()).arg(withSpare)));
  QCOMPARE(model.rowCount(), int(rows.size()));
  // Moves the rows' blocks to the spare ones first, so that clear() is seen to free those as well.
  model.clearKeepingBlocks();
  model.clear();
  QCOMPARE(model.heldBytes(), std::size_t(0));
}

void ByteListModelTest::clearDropsHeldBackRowsToo() {
  ByteListModel model;
  model.append("shown");
  model.flush();
  model.append("held back");
  // Made after the first insertions, the spy counts only what clear() does: one reset that covers
  // the shown row and the held-back one.
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  model.clear();
  QCOMPARE(reset.count(), 1);
  QCOMPARE(model.rowCount(), 0);
  // Were the held-back row still there, this flush() would insert it into the cleared list.
  model.flush();
  QCOMPARE(model.rowCount(), 0);
  model.append("new");
  model.flush();
  QCOMPARE(model.rowCount(), 1);
  QCOMPARE(model.index(0).data().toString(), "new");
}

// Makes the application object, which QTextDocument needs for its fonts, before the tests run. The
// .moc file is included below because a class with Q_OBJECT is defined in this source file, not in
// a header.
QTEST_MAIN(ByteListModelTest)
#include "byte_list_model_test.moc"
