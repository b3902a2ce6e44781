#include "converted_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvelin {
namespace {

// Short pieces are copied, long ones referred to where they stand; either way the pieces come
// back in the order they were appended, and clear() starts afresh.
TEST(ConvertedRun, GivesBackEveryPieceInOrderLongOnesWhereTheyStand) {
  const std::string longPiece(ConvertedRun::kReferredSize, 'L');
  const std::string longer(ConvertedRun::kReferredSize + 1, 'M');
  ConvertedRun run;
  run.append(longPiece);  // nothing copied before it
  run.append("ab");
  run.append('c');
  run.append(longer);
  run.append(longPiece);  // two referred pieces in a row
  run.append("\r\n");
  std::vector<const char*> starts;
  run.forEachPiece([&](std::string_view piece) {
    starts.push_back(piece.data());
    return true;
  });
  ASSERT_EQ(starts.size(), 5u);
  EXPECT_EQ(starts[0], longPiece.data());
  EXPECT_EQ(starts[2], longer.data());
  EXPECT_EQ(starts[3], longPiece.data());
  EXPECT_EQ(run.text(), longPiece + "abc" + longer + longPiece + "\r\n");

  run.clear();
  run.append("x");
  EXPECT_EQ(run.text(), "x");
}

// A piece handler that returns false ends the pieces there.
TEST(ConvertedRun, StopsWhereThePieceHandlerSaysSo) {
  const std::string longPiece(ConvertedRun::kReferredSize, 'L');
  ConvertedRun run;
  run.append("ab");
  run.append(longPiece);
  run.append("cd");
  int pieces = 0;
  EXPECT_FALSE(run.forEachPiece([&](std::string_view) { return ++pieces < 2; }));
  EXPECT_EQ(pieces, 2);
}

}  // namespace
}  // namespace sorvelin
