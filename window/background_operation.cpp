#include "background_operation.h"

#include <QDeadlineTimer>
#include <QMessageBox>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <exception>
#include <new>

#include "forwarded_catalogue_list.h"
#include "forwarded_message_box.h"
#include "forwarded_result_list.h"
#include "operation_progress_dialog.h"
#include "qt_message_box.h"
#include "system_error.h"
#include "walk_progress.h"
#include "window_calls.h"

namespace sorvelin {
namespace {

// What an operation's boxes share across its two threads: whether the operation was asked to stop,
// and whether the user asked for no more boxes about catalogue lines.
struct BoxState {
  explicit BoxState(const WalkProgress& runProgress) : progress(runProgress) {}

  bool stopped() const { return progress.stopRequested(); }
  bool lineBoxesWanted() const { return !stopped() && !noMoreLineBoxes.load(); }

  const WalkProgress& progress;
  std::atomic<bool> noMoreLineBoxes{false};
};

// An operation's message boxes, passed on to `boxes` only until it is asked to stop (a cancelled
// operation reports nothing), and those about a catalogue line only until the user asks for no
// more.
class BoxesUntilStopped : public MessageBox {
 public:
  BoxesUntilStopped(MessageBox& boxes, const BoxState& state) : boxes_(boxes), state_(state) {}

  void information(std::string_view text, std::string_view title) override {
    if (!state_.stopped()) boxes_.information(text, title);
  }
  void informationWithDetails(std::string_view text, std::string_view title,
                              std::string_view details) override {
    if (!state_.stopped()) boxes_.informationWithDetails(text, title, details);
  }
  void plain(std::string_view text) override {
    if (!state_.stopped()) boxes_.plain(text);
  }
  void plainAboutLine(std::string_view fileName, std::uint64_t lineNumber,
                      std::string_view text) override {
    if (state_.lineBoxesWanted()) boxes_.plainAboutLine(fileName, lineNumber, text);
  }
  void warning(std::string_view text) override {
    if (!state_.stopped()) boxes_.warning(text);
  }
  void error(std::string_view text) override {
    if (!state_.stopped()) boxes_.error(text);
  }
  QuotedName quotedName(std::string_view fileName) const override {
    return boxes_.quotedName(fileName);
  }

 private:
  MessageBox& boxes_;
  const BoxState& state_;
};

}  // namespace

// An operation's boxes on the window's thread, as BoxesUntilStopped passes them on (the operation
// may have been cancelled while a call waited to be taken): each is shown through the window's
// boxes with the operation's working time held while it is up, and the progress dialog goes before
// one that ends the operation.
class BackgroundOperation::WindowBoxes : public MessageBox {
 public:
  WindowBoxes(BackgroundOperation& owner, BoxState& state) : owner_(&owner), state_(state) {}

  void information(std::string_view text, std::string_view title) override {
    if (state_.stopped() || !owner_) return;
    owner_->endingBoxComes();
    shown([&](MessageBox& boxes) { boxes.information(text, title); });
  }
  void informationWithDetails(std::string_view text, std::string_view title,
                              std::string_view details) override {
    if (state_.stopped() || !owner_) return;
    owner_->endingBoxComes();
    shown([&](MessageBox& boxes) { boxes.informationWithDetails(text, title, details); });
  }
  void plain(std::string_view text) override {
    if (!state_.stopped()) shown([&](MessageBox& boxes) { boxes.plain(text); });
  }
  void plainAboutLine(std::string_view fileName, std::uint64_t lineNumber,
                      std::string_view text) override {
    if (!state_.lineBoxesWanted() || !owner_) return;
    QtMessageBox* offering = owner_->offeringBoxes_;
    shown([&](MessageBox& boxes) {
      if (!offering) {
        boxes.plainAboutLine(fileName, lineNumber, text);
      } else if (offering->plainAboutLineOfferingNoMore(fileName, lineNumber, text)) {
        state_.noMoreLineBoxes.store(true);
      }
    });
  }
  void warning(std::string_view text) override {
    if (!state_.stopped()) shown([&](MessageBox& boxes) { boxes.warning(text); });
  }
  void error(std::string_view text) override {
    if (state_.stopped() || !owner_) return;
    owner_->endingBoxComes();
    shown([&](MessageBox& boxes) { boxes.error(text); });
  }
  QuotedName quotedName(std::string_view fileName) const override {
    return owner_ ? owner_->messages_.quotedName(fileName) : MessageBox::quotedName(fileName);
  }

 private:
  template <class Show>
  void shown(const Show& show) {
    if (!owner_) return;
    owner_->boxShown();
    show(owner_->messages_);
    // The window may have gone while the box was up.
    if (owner_) owner_->boxDismissed();
  }

  QPointer<BackgroundOperation> owner_;
  BoxState& state_;
};

// What an operation and the window share; the parts of the window in it are reached only through
// `calls`.
struct BackgroundOperation::Run {
  Run(BackgroundOperation& owner, CatalogueList& windowList, MessageBox& windowMessages,
      ByteListModel& windowResults, std::shared_ptr<CatalogueOpener> catalogues, Work runWork,
      OperationBoxThread boxThread)
      : calls(owner),
        boxState(progress),
        windowBoxes(owner, boxState),
        list(windowList, calls),
        forwarded(windowBoxes, calls),
        results(windowResults, calls),
        boxes(boxThread == OperationBoxThread::kOperation ? windowMessages
                                                          : static_cast<MessageBox&>(forwarded),
              boxState),
        opener(std::move(catalogues)),
        work(std::move(runWork)) {
    calls.setBeforeEachCall([this] { results.flush(); });
  }

  // On the operation's thread.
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
    results.finish();
  }

  WalkProgress progress;
  WindowCalls calls;
  BoxState boxState;
  WindowBoxes windowBoxes;  // on the window's thread
  ForwardedCatalogueList list;
  ForwardedMessageBox forwarded;  // to windowBoxes
  ForwardedResultList results;
  // The operation's boxes: `forwarded`, or the window's own where it may take them on this thread.
  BoxesUntilStopped boxes;
  std::shared_ptr<CatalogueOpener> opener;
  Work work;
};

BackgroundOperation::BackgroundOperation(QWidget& window, CatalogueList& list, MessageBox& messages,
                                         ByteListModel& results,
                                         std::shared_ptr<CatalogueOpener> opener,
                                         OperationTimings timings, OperationBoxThread boxThread)
    : window_(window),
      list_(list),
      messages_(messages),
      offeringBoxes_(dynamic_cast<QtMessageBox*>(&messages)),
      results_(results),
      opener_(std::move(opener)),
      timings_(std::move(timings)),
      boxThread_(boxThread) {
  poll_.setInterval(timings_.pollInterval);
  connect(&poll_, &QTimer::timeout, this, &BackgroundOperation::poll);
}

BackgroundOperation::~BackgroundOperation() {
  abandon();
  if (!thread_) return;
  // The thread deletes itself once it ends (see start()); one that ends in time goes now.
  if (thread_->wait(QDeadlineTimer(timings_.endWait))) delete thread_;
}

bool BackgroundOperation::start(Work work, const QString& title) {
  if (thread_) return false;
  run_ = std::make_shared<Run>(*this, list_, messages_, results_, opener_, std::move(work),
                               boxThread_);
  title_ = title;
  cancelled_ = false;
  ending_ = false;
  boxesUp_ = 0;
  worked_ = {};
  workingSince_ = timings_.now();
  thread_ = QThread::create([run = run_] { run->execute(); });
  // Queued to this thread: it comes after every call the operation has made.
  connect(thread_, &QThread::finished, this, &BackgroundOperation::finish);
  connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
  window_.setCursor(Qt::BusyCursor);
  poll_.start();
  thread_->start();
  emit runningChanged(true);
  return true;
}

void BackgroundOperation::cancel() {
  if (!run_ || cancelled_) return;
  // Past its point of no return the operation finishes and shows its result.
  if (!run_->progress.requestStop()) return;
  cancelled_ = true;
  if (dialog_) dialog_->hide();
  if (boxesUp_ > 0) closeBox();
}

void BackgroundOperation::abandon() {
  if (!run_) return;
  run_->progress.requestStop();
  cancelled_ = true;
  const bool boxUp = run_->calls.inCall();
  run_->calls.abandon();
  poll_.stop();
  delete dialog_;
  if (boxUp) closeBox();
}

void BackgroundOperation::closeBox() {
  for (QMessageBox* box : window_.findChildren<QMessageBox*>())
    if (box->isVisible()) box->reject();
}

bool BackgroundOperation::workedLongEnough() const {
  OperationTimings::Clock::duration worked = worked_;
  if (boxesUp_ == 0) worked += timings_.now() - workingSince_;
  return worked >= timings_.dialogDelay;
}

void BackgroundOperation::boxShown() {
  if (boxesUp_++ == 0) worked_ += timings_.now() - workingSince_;
}

void BackgroundOperation::boxDismissed() {
  if (--boxesUp_ == 0) workingSince_ = timings_.now();
}

void BackgroundOperation::endingBoxComes() {
  ending_ = true;
  delete dialog_;
}

void BackgroundOperation::poll() {
  if (!run_) return;
  const WalkProgress::Snapshot now = run_->progress.snapshot();
  if (dialog_) {
    dialog_->showProgress(now);
    return;
  }
  // Never over a box of the operation: the dialog comes once the box is dismissed.
  if (cancelled_ || ending_ || boxesUp_ > 0 || run_->calls.inCall() || !workedLongEnough()) return;
  dialog_ = new OperationProgressDialog(window_, title_);
  connect(dialog_, &OperationProgressDialog::canceled, this, &BackgroundOperation::cancel);
  dialog_->showProgress(now);
  const bool windowActive = window_.isActiveWindow();
  dialog_->show();
  // Where the platform makes a window active as it shows whatever it is asked, the keyboard
  // goes back to the window it was typed into.
  if (windowActive) window_.activateWindow();
}

void BackgroundOperation::finish() {
  thread_ = nullptr;
  run_.reset();
  poll_.stop();
  delete dialog_;
  window_.unsetCursor();
  emit runningChanged(false);
}

}  // namespace sorvelin
