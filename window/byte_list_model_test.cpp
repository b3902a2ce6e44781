#include <QSignalSpy>
#include <QTest>
#include <string>

#include "byte_list_model.h"

using sorvelin::ByteListModel;

class ByteListModelTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void showsRowsDecoded_data();
  void showsRowsDecoded();
  void insertsAppendedRowsInBatches();
  void clearDropsHeldBackRowsToo();
};

void ByteListModelTest::showsRowsDecoded_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("shown");
  const QString replacement(QChar::ReplacementCharacter);
  QTest::newRow("ASCII") << QByteArray("D1|Label|C:\\dir|1") << "D1|Label|C:\\dir|1";
  QTest::newRow("UTF-8") << QByteArray("M\xc3\xbcller") << QString::fromUtf8("M\u00fcller");
  QTest::newRow("bytes that do not decode") << QByteArray(
                                                   "a\xff\xfe"
                                                   "b")
                                            << "a" + replacement + replacement + "b";
  QTest::newRow("cut-off sequence") << QByteArray("ab\xc3") << "ab" + replacement;
  QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << QString::fromLatin1("a\0b", 3);
  QTest::newRow("LF inside") << QByteArray("a\nb") << "a\nb";
  QTest::newRow("empty") << QByteArray() << "";
}

void ByteListModelTest::showsRowsDecoded() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, shown);
  ByteListModel model;
  model.append("before");
  model.append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
  model.append("after");
  model.flush();
  QCOMPARE(model.rowCount(), 3);
  const QModelIndex index = model.index(1);
  QCOMPARE(index.data(Qt::DisplayRole).toString(), shown);
  QCOMPARE(index.data(Qt::ToolTipRole).toString(), shown);
  QCOMPARE(model.bytesAt(1), std::string_view(bytes.constData(), std::size_t(bytes.size())));
  QCOMPARE(model.index(0).data().toString(), "before");
  QCOMPARE(model.index(2).data().toString(), "after");
}

void ByteListModelTest::insertsAppendedRowsInBatches() {
  constexpr int kRows = 2 * ByteListModel::kBatchRows + 5;
  ByteListModel model;
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  for (int row = 0; row < kRows; ++row) model.append(std::to_string(row));

  // Full batches reach the views on their own, each as one insertion; the rest waits.
  QCOMPARE(inserted.count(), 2);
  QCOMPARE(model.rowCount(), 2 * ByteListModel::kBatchRows);
  model.flush();
  QCOMPARE(inserted.count(), 3);
  QCOMPARE(model.rowCount(), kRows);
  model.flush();
  QCOMPARE(inserted.count(), 3);

  int next = 0;
  for (const QList<QVariant>& insertion : inserted) {
    QCOMPARE(insertion.at(1).toInt(), next);
    next = insertion.at(2).toInt() + 1;
  }
  QCOMPARE(next, kRows);
  for (int row : {0, ByteListModel::kBatchRows - 1, ByteListModel::kBatchRows, kRows - 1})
    QCOMPARE(model.index(row).data().toString(), QString::number(row));
}

void ByteListModelTest::clearDropsHeldBackRowsToo() {
  ByteListModel model;
  model.append("shown");
  model.flush();
  model.append("held back");
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  model.clear();
  QCOMPARE(reset.count(), 1);
  QCOMPARE(model.rowCount(), 0);
  model.flush();
  QCOMPARE(model.rowCount(), 0);
  model.append("new");
  model.flush();
  QCOMPARE(model.rowCount(), 1);
  QCOMPARE(model.index(0).data().toString(), "new");
}

QTEST_MAIN(ByteListModelTest)
#include "byte_list_model_test.moc"
