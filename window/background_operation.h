#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "catalogue_list.h"
#include "catalogue_opener.h"
#include "catalogue_walk.h"
#include "message_box.h"
#include "result_list.h"

class QThread;
class QWidget;

namespace sorvelin {

class ByteListModel;
class QtMessageBox;
class OperationProgressDialog;

// When a background operation shows its progress dialog, how often it brings it up to date, and how
// long the end of an operation is waited for when the window goes; the defaults are the window's.
struct OperationTimings {
  using Clock = std::chrono::steady_clock;

  // How long an operation works before the dialog shows how far it has come; the time its message
  // boxes are up does not count.
  std::chrono::milliseconds dialogDelay{1000};
  // How often the dialog is brought up to date, and the delay looked at.
  std::chrono::milliseconds pollInterval{100};
  // How long the end of an operation is waited for when the window goes; an operation blocked
  // longer (in a read that does not return) is left to end on its own.
  std::chrono::milliseconds endWait{2000};
  // The clock the delay is measured by.
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

// On which thread a background operation calls its message boxes.
enum class OperationBoxThread {
  // The window's: each box is handed to it, and the operation waits until the box is dismissed.
  kWindow,
  // The operation's own, in the order of its calls: for boxes that show nothing on the window,
  // such as ones that write to a console.
  kOperation,
};

// One operation at a time over the window's catalogue list, message boxes and results, run on
// a thread of its own so that the window goes on taking its events. The operation reaches the
// window's parts only on the window's thread, in the order the core makes its calls: it waits
// while a box or a selection is shown, and its rows come in batches. From its start the window
// shows a busy cursor; once it has worked the timings' dialogDelay, a OperationProgressDialog,
// whose Cancel asks it to stop. The dialog goes before a box that ends the operation (a result or
// an error). When the window's boxes are QtMessageBoxes, each box about a catalogue line offers to
// show no more of them in the operation. Everything here is called on the window's thread.
class BackgroundOperation : public QObject {
  Q_OBJECT

 public:
  // What an operation does, on its thread, with the window's parts and the options of its walk.
  using Work = std::function<WalkEnd(CatalogueList&, MessageBox&, ResultList&, const WalkOptions&)>;

  // Runs over the parts of `window`, which outlive this, reading the files through `opener`
  // (the working folder when null) and calling `messages` on the thread `boxThread` names.
  BackgroundOperation(QWidget& window, CatalogueList& list, MessageBox& messages,
                      ByteListModel& results, std::shared_ptr<CatalogueOpener> opener,
                      OperationTimings timings = {},
                      OperationBoxThread boxThread = OperationBoxThread::kWindow);
  // abandon(), then waits up to the timings' endWait for the operation to end.
  ~BackgroundOperation() override;

  // From start() until the operation's thread has ended.
  bool isRunning() const { return thread_ != nullptr; }
  // Starts `work`, whose progress dialog bears `title`, unless an operation is going; returns
  // whether it started.
  bool start(Work work, const QString& title);
  // Asks the operation to stop before its next run of lines: its message boxes are not shown any
  // more, one that is up goes, and so does the dialog. Changes nothing once the operation has
  // passed its point of no return (see WalkProgress).
  void cancel();
  // Cancels the operation, closes its message box if one is up, and from now on lets nothing of it
  // reach the window, for a window that goes away.
  void abandon();

 signals:
  void runningChanged(bool running);

 private:
  struct Run;
  class WindowBoxes;

  void poll();
  void finish();
  // Closes the operation's message box, which is up.
  void closeBox();
  // Whether the operation has worked dialogDelay, not counting the time its boxes were up.
  bool workedLongEnough() const;
  // Called around each box the operation shows, and before one that ends it.
  void boxShown();
  void boxDismissed();
  void endingBoxComes();

  QWidget& window_;
  CatalogueList& list_;
  MessageBox& messages_;
  QtMessageBox* offeringBoxes_;  // messages_, when its boxes about a line may offer no more
  ByteListModel& results_;
  std::shared_ptr<CatalogueOpener> opener_;
  OperationTimings timings_;
  OperationBoxThread boxThread_;
  std::shared_ptr<Run> run_;
  QThread* thread_ = nullptr;
  QTimer poll_;
  QPointer<OperationProgressDialog> dialog_;
  QString title_;
  OperationTimings::Clock::time_point workingSince_;  // while no box is up
  OperationTimings::Clock::duration worked_{};        // before workingSince_
  int boxesUp_ = 0;
  bool cancelled_ = false;
  bool ending_ = false;  // a box that ends the operation has come
};

}  // namespace sorvelin
