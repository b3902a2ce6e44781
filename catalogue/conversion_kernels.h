#pragma once

#include <string_view>

#include "converted_run.h"
#include "import_format.h"
#include "line_scan.h"

// The conversion kernels: each import format's lines built straight from the masks of the
// line scan into a ConvertedRun, a stretch at a time, written once with Highway and run on the
// best target this machine has (or the one forceKernelTarget() chose).
namespace sorvelin {

// The formats that have a kernel.
enum class ConversionKernel { kCdCat, kDisclib };

// Does what format.convertRunLineByLine(run, scanner, out) does, with the same bytes, counts
// and bar-check lines, the kernel building the lines that end within a stretch and `format`
// the others: lines longer than a stretch or than a referred piece, and a last line without
// a line end. `format` is the format that `kernel` stands for; `scanner` is on the SIMD path.
void convertRunWithKernel(ConversionKernel kernel, const ImportFormat& format, std::string_view run,
                          LineScanner& scanner, ConvertedRun& out);

}  // namespace sorvelin
