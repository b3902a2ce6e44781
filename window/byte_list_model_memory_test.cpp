#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "byte_list_model.h"
#include "process_memory.h"
#include "sanitizers.h"

using sorvelin::ByteListModel;

namespace {

struct FreeBytes {
  void operator()(void* bytes) const { std::free(bytes); }
};

}  // namespace

// A test program of its own: a skip marks the whole program skipped.
class ByteListModelMemoryTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void clearGivesThePagesBack();
};

void ByteListModelMemoryTest::clearGivesThePagesBack() {
  if (sorvelin::testing::builtWithAddressSanitizer())
    QSKIP("AddressSanitizer keeps freed memory in quarantine");
  constexpr std::size_t kRowBytes = 100;
  constexpr int kRows = 320 * 1024;  // 32 MiB of rows
  ByteListModel model;
  const std::string row(kRowBytes, 'r');
  // Memory taken among the rows and still used, as the window takes it while rows come:
  // freeing the rows alone leaves their pages resident, the heap shrinking only at its top.
  std::vector<std::unique_ptr<void, FreeBytes>> amid;
  for (int i = 0; i < kRows; ++i) {
    model.append(row);
    if (i % 256 == 0) {
      amid.emplace_back(std::malloc(32));
      QVERIFY(amid.back());
    }
  }
  model.flush();
  const std::uint64_t filledKiB = sorvelin::testing::residentKiB();
  model.clear();
  const std::uint64_t clearedKiB = sorvelin::testing::residentKiB();
  QCOMPARE(model.rowCount(), 0);
  const std::uint64_t rowsKiB = kRowBytes * kRows / 1024;
  QVERIFY2(clearedKiB + rowsKiB / 2 <= filledKiB,
           qPrintable(QStringLiteral("resident %1 KiB with %2 KiB of rows, %3 KiB cleared")
                          .arg(filledKiB)
                          .arg(rowsKiB)
                          .arg(clearedKiB)));
}

QTEST_MAIN(ByteListModelMemoryTest)
#include "byte_list_model_memory_test.moc"
