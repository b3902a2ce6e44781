#pragma once

#include <string_view>

#include "converted_run.h"
#include "fuzz_check.h"
#include "import_format.h"
#include "line_scan.h"

namespace sorvelin::fuzz {

// Converts `bytes` as one run with `format`'s convertRun() on the SIMD path (its kernel) and
// with the definition on the scalar path, both listing, and checks that they list the same
// lines, numbered alike, with the same outcomes and the same text where it lies in `bytes`.
inline void checkListedLikeDefinition(const ImportFormat& format, std::string_view bytes) {
  LineScanner simd(ScanPath::kSimd);
  LineScanner scalar(ScanPath::kScalar);
  ConvertedRun kernel;
  ConvertedRun definition;
  kernel.listing = definition.listing = true;
  format.convertRun(bytes, simd, kernel);
  format.convertRunLineByLine(bytes, scalar, definition);
  check(kernel.listed.size() == definition.listed.size(), "the kernel lists as many lines");
  for (std::size_t i = 0; i < kernel.listed.size(); ++i) {
    const ListedLine& k = kernel.listed[i];
    const ListedLine& d = definition.listed[i];
    check(k.line == d.line && k.outcome == d.outcome, "the kernel lists the same line, alike");
    check(k.text.data() == d.text.data() && k.text.size() == d.text.size(),
          "the kernel lists the line's own text");
    check(k.outcome != LineOutcome::kConverted, "a listed line is not plainly converted");
  }
  check(kernel.unconverted == definition.unconverted, "the kernel counts the same lines");
}

}  // namespace sorvelin::fuzz
