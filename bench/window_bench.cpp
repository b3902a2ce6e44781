// sorvelin-window-bench [--rounds N] TEXT DIR
// sorvelin-window-bench [--rounds N] --convert DIR
//
// Opens the real Form1 in DIR, types TEXT into Text1 and clicks Search (Command1), timing each
// click until List1 holds every matching line and has painted them, and the core's own search
// over the same files with its results counted and discarded, alternately, N rounds each
// (default 5). Prints the medians, the window's resting and peak memory (after the first click
// and over all rounds, the core's searches left out where the kernel lets the peak be
// restarted) and what the results added, against the bytes of the result lines, as
// "key value" lines. With --convert, clicks the CdCat and the Disclib button (Command3 and
// Command2) alternately instead, after one warm-up round, and prints the median of each click
// up to its "Log" message. Run it with QT_QPA_PLATFORM=offscreen.
#include <malloc.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue_files.h"
#include "catalogue_name_key.h"
#include "console_message_box.h"
#include "form1.h"
#include "form1_probe.h"
#include "line_search.h"
#include "name_catalogue_list.h"
#include "process_memory.h"
#include "result_counter.h"

namespace {

using namespace sorvelin;
using namespace sorvelin::bench;
using namespace sorvelin::testing;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int usage() {
  std::fprintf(stderr, "usage: sorvelin-window-bench [--rounds N] {TEXT | --convert} DIR\n");
  return 2;
}

// Times the conversion buttons of `form`, as --convert describes.
int timeConversions(const Form1Probe& form, int rounds) {
  QPushButton* cdcat = form.command3;
  QPushButton* disclib = form.command2;
  std::vector<double> cdcatSeconds;
  std::vector<double> disclibSeconds;
  for (int round = 0; round <= rounds; ++round) {
    for (auto [button, seconds] : {std::pair{cdcat, &cdcatSeconds}, {disclib, &disclibSeconds}}) {
      const Clock::time_point start = Clock::now();
      button->click();
      // The run ends once its Log message is dismissed.
      if (!waitForRunEnd(*button->window())) return 1;
      if (round > 0) seconds->push_back(secondsSince(start));
    }
  }
  std::printf("rounds %d\n", rounds);
  std::printf("cdcat_click_seconds %.6f\n", median(cdcatSeconds));
  std::printf("disclib_click_seconds %.6f\n", median(disclibSeconds));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  int rounds = 5;
  if (arg + 1 < argc && std::strcmp(argv[arg], "--rounds") == 0) {
    rounds = std::atoi(argv[arg + 1]);
    arg += 2;
  }
  if (argc - arg != 2 || rounds < 1) return usage();
  const std::string text = argv[arg];
  const bool convert = text == "--convert";
  if (::chdir(argv[arg + 1]) != 0) {
    std::fprintf(stderr, "cannot enter %s: %s\n", argv[arg + 1], std::strerror(errno));
    return 1;
  }

  QApplication app(argc, argv);
  // The console's boxes, taken on the run's own thread: what is timed is the window's work, not
  // a trip to the window's thread for each of the many bar-check messages.
  Form1 form(std::make_unique<ConsoleMessageBox>(), CodePage::system(), nullptr, {},
             OperationBoxThread::kOperation);
  form.show();
  const Form1Probe controls(form);
  if (!controls.found()) {
    std::fprintf(stderr, "Form1 lacks one of its controls\n");
    return 1;
  }
  if (convert) return timeConversions(controls, rounds);
  QLineEdit* text1 = controls.text1;
  QPushButton* command1 = controls.command1;
  QListView* list1 = controls.list1;
  text1->setText(QString::fromLocal8Bit(text.data(), qsizetype(text.size())));
  QApplication::processEvents();

  // What the core finds, and how fast, with nothing kept, over the files the window lists.
  NameCatalogueList list(listCatalogueFiles(".", caseFoldedNameKey).names);
  ConsoleMessageBox messages;
  const SearchPattern pattern{text};
  ResultCounter counted;
  const auto coreSearch = [&] {
    const Clock::time_point start = Clock::now();
    runLineSearch(list, pattern, counted, messages);
    return secondsSince(start);
  };

  const std::uint64_t restingKiB = residentKiB();
  std::uint64_t firstPeakKiB = 0;
  std::vector<double> windowHeld;
  std::vector<double> windowShown;
  std::vector<double> core;
  int rows = 0;
  // The window's own peak: the core's search between the clicks runs while List1 holds its
  // rows, and its runs in flight are not the window's.
  std::uint64_t windowPeakKiB = 0;
  bool peakRestarted = true;
  for (int round = 0; round < rounds; ++round) {
    if (round > 0) peakRestarted = restartPeakResident() && peakRestarted;
    const Clock::time_point start = Clock::now();
    command1->click();
    if (!waitForRunEnd(form)) return 1;
    rows = list1->model()->rowCount();
    windowHeld.push_back(secondsSince(start));
    // The run has ended with every row in List1; what is left is the view catching up and
    // painting.
    QApplication::processEvents();
    list1->repaint();
    windowShown.push_back(secondsSince(start));
    if (round == 0) firstPeakKiB = peakResidentKiB();
    windowPeakKiB = std::max(windowPeakKiB, peakResidentKiB());
    core.push_back(coreSearch());
    // What the core's search freed stays resident until asked back, and the peak restarted for
    // the next click would start from it: it is the core's memory, not the window's.
    ::malloc_trim(0);
  }
  const std::uint64_t heldKiB = residentKiB();
  // Without a restart, the peak is of the core's searches too.
  const std::uint64_t peakKiB = peakRestarted ? windowPeakKiB : peakResidentKiB();

  const double resultBytes = static_cast<double>(counted.bytes());
  const auto perResultByte = [&](std::uint64_t kib) {
    return (static_cast<double>(kib) - static_cast<double>(restingKiB)) * 1024 / resultBytes;
  };
  std::printf("rounds %d\n", rounds);
  std::printf("result_lines %llu\nlist1_rows %d\nresult_bytes %llu\n",
              static_cast<unsigned long long>(counted.lines()), rows,
              static_cast<unsigned long long>(counted.bytes()));
  std::printf("core_search_seconds %.6f\n", median(core));
  std::printf("window_held_seconds %.6f\n", median(windowHeld));
  std::printf("window_shown_seconds %.6f\n", median(windowShown));
  std::printf("window_minus_core_seconds %.6f\n", median(windowShown) - median(core));
  std::printf("resting_rss_kib %llu\n", static_cast<unsigned long long>(restingKiB));
  std::printf("first_click_peak_rss_kib %llu\n", static_cast<unsigned long long>(firstPeakKiB));
  std::printf("all_rounds_peak_rss_kib %llu\n", static_cast<unsigned long long>(peakKiB));
  std::printf("peak_without_core_searches %d\n", peakRestarted ? 1 : 0);
  std::printf("held_rss_kib %llu\n", static_cast<unsigned long long>(heldKiB));
  // Later searches empty List1 and fill it again, so the worst peak can come after the first.
  std::printf("first_click_added_per_result_byte %.3f\n", perResultByte(firstPeakKiB));
  std::printf("added_peak_per_result_byte %.3f\n", perResultByte(peakKiB));
  std::printf("added_held_per_result_byte %.3f\n", perResultByte(heldKiB));
  return rows == static_cast<int>(counted.lines()) ? 0 : 1;
}
