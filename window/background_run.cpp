#include "background_run.h"

#include <QDeadlineTimer>
#include <QMessageBox>
#include <QThread>
#include <QWidget>
#include <cerrno>
#include <exception>
#include <new>

#include "forwarded_catalogue_list.h"
#include "forwarded_message_box.h"
#include "forwarded_result_list.h"
#include "run_progress_dialog.h"
#include "run_thread_message_box.h"
#include "system_error.h"
#include "walk_progress.h"
#include "window_calls.h"

namespace sorvelin {
namespace {

// A run's message boxes, shown only until it is asked to stop: a cancelled run reports nothing.
class BoxesUntilStopped : public MessageBox {
 public:
  BoxesUntilStopped(MessageBox& boxes, const WalkProgress& progress)
      : boxes_(boxes), progress_(progress) {}

  void information(std::string_view text, std::string_view title) override {
    if (!stopped()) boxes_.information(text, title);
  }
  void plain(std::string_view text) override {
    if (!stopped()) boxes_.plain(text);
  }
  void plainAboutLine(std::string_view fileName, std::uint64_t lineNumber,
                      std::string_view text) override {
    if (!stopped()) boxes_.plainAboutLine(fileName, lineNumber, text);
  }
  void warning(std::string_view text) override {
    if (!stopped()) boxes_.warning(text);
  }
  void error(std::string_view text) override {
    if (!stopped()) boxes_.error(text);
  }
  QuotedName quotedName(std::string_view fileName) const override {
    return boxes_.quotedName(fileName);
  }

 private:
  bool stopped() const { return progress_.stopRequested(); }

  MessageBox& boxes_;
  const WalkProgress& progress_;
};

}  // namespace

// What a run and the window share; the parts of the window in it are reached only through
// `calls`.
struct BackgroundRun::Run {
  Run(QObject& window, CatalogueList& windowList, MessageBox& windowMessages,
      ByteListModel& windowResults, std::shared_ptr<CatalogueOpener> catalogues, Work runWork)
      : calls(window),
        windowBoxes(windowMessages, progress),
        list(windowList, calls),
        messages(windowBoxes, calls),
        results(windowResults, calls),
        boxes(dynamic_cast<RunThreadMessageBox*>(&windowMessages)
                  ? static_cast<MessageBox&>(windowBoxes)
                  : static_cast<MessageBox&>(messages)),
        opener(std::move(catalogues)),
        work(std::move(runWork)) {
    calls.setBeforeEachCall([this] { results.flush(); });
  }

  // On the run's thread.
  void execute() {
    WalkOptions options;
    options.opener = opener.get();
    options.progress = &progress;
    try {
      work(list, boxes, results, options);
    } catch (const std::bad_alloc&) {
      boxes.error(systemErrorText(ENOMEM));
    } catch (const std::exception& e) {
      boxes.error(e.what());
    }
    results.flush();
  }

  WalkProgress progress;
  WindowCalls calls;
  BoxesUntilStopped windowBoxes;  // on the window's thread, unless it is a RunThreadMessageBox
  ForwardedCatalogueList list;
  ForwardedMessageBox messages;
  ForwardedResultList results;
  MessageBox& boxes;  // the run's boxes: `messages`, or `windowBoxes` where it may take them
  std::shared_ptr<CatalogueOpener> opener;
  Work work;
};

BackgroundRun::BackgroundRun(QWidget& window, CatalogueList& list, MessageBox& messages,
                             ByteListModel& results, std::shared_ptr<CatalogueOpener> opener)
    : window_(window),
      list_(list),
      messages_(messages),
      results_(results),
      opener_(std::move(opener)) {
  poll_.setInterval(kPollInterval);
  connect(&poll_, &QTimer::timeout, this, &BackgroundRun::poll);
}

BackgroundRun::~BackgroundRun() {
  abandon();
  if (!thread_) return;
  // The thread deletes itself once it ends (see start()); one that ends in time goes now.
  if (thread_->wait(QDeadlineTimer(kEndWait))) delete thread_;
}

bool BackgroundRun::start(Work work) {
  if (thread_) return false;
  run_ = std::make_shared<Run>(*this, list_, messages_, results_, opener_, std::move(work));
  cancelled_ = false;
  thread_ = QThread::create([run = run_] { run->execute(); });
  // Queued to this thread: it comes after every call the run has made.
  connect(thread_, &QThread::finished, this, &BackgroundRun::finish);
  connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
  window_.setCursor(Qt::BusyCursor);
  clock_.start();
  poll_.start();
  thread_->start();
  emit runningChanged(true);
  return true;
}

void BackgroundRun::cancel() {
  if (!run_) return;
  cancelled_ = true;
  run_->progress.requestStop();
  if (dialog_) dialog_->hide();
}

void BackgroundRun::abandon() {
  if (!run_) return;
  cancel();
  const bool boxUp = run_->calls.inCall();
  run_->calls.abandon();
  poll_.stop();
  delete dialog_;
  if (!boxUp) return;
  for (QMessageBox* box : window_.findChildren<QMessageBox*>())
    if (box->isVisible()) box->reject();
}

void BackgroundRun::poll() {
  if (!run_) return;
  const WalkProgress::Snapshot now = run_->progress.snapshot();
  if (dialog_) {
    dialog_->showProgress(now);
    return;
  }
  // Never over a box of the run: the dialog comes once the box is dismissed.
  if (cancelled_ || clock_.elapsed() < kDialogDelay.count() || run_->calls.inCall()) return;
  dialog_ = new RunProgressDialog(window_);
  connect(dialog_, &RunProgressDialog::canceled, this, &BackgroundRun::cancel);
  dialog_->showProgress(now);
  dialog_->show();
}

void BackgroundRun::finish() {
  thread_ = nullptr;
  run_.reset();
  poll_.stop();
  delete dialog_;
  window_.unsetCursor();
  emit runningChanged(false);
}

}  // namespace sorvelin
