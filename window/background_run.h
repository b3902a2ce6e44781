#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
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
class RunProgressDialog;

// One operation at a time over the window's catalogue list, message boxes and results, run on
// a thread of its own so that the window goes on taking its events. The run reaches the
// window's parts only on the window's thread, in the order the core makes its calls: it waits
// while a box or a selection is shown, and its rows come in batches. From its start the window
// shows a busy cursor; once it has run kDialogDelay, a RunProgressDialog, whose Cancel asks it
// to stop. Everything here is called on the window's thread.
class BackgroundRun : public QObject {
  Q_OBJECT

 public:
  // What a run does, on its thread, with the window's parts and the options of its walk.
  using Work = std::function<WalkEnd(CatalogueList&, MessageBox&, ResultList&, const WalkOptions&)>;

  // How long a run goes before the dialog shows how far it has come, and how often then.
  static constexpr std::chrono::milliseconds kDialogDelay{1000};
  static constexpr std::chrono::milliseconds kPollInterval{100};
  // How long the end of a run is waited for when the window goes; a run blocked longer (in a
  // read that does not return) is left to end on its own.
  static constexpr std::chrono::milliseconds kEndWait{2000};

  // Runs over the parts of `window`, which outlive this, reading the files through `opener`
  // (the working folder when null).
  BackgroundRun(QWidget& window, CatalogueList& list, MessageBox& messages, ByteListModel& results,
                std::shared_ptr<CatalogueOpener> opener);
  // abandon(), then waits up to kEndWait for the run to end.
  ~BackgroundRun() override;

  // From start() until the run's thread has ended.
  bool isRunning() const { return thread_ != nullptr; }
  // Starts `work` unless a run is going; returns whether it started.
  bool start(Work work);
  // Asks the run to stop before its next run of lines: its message boxes are not shown any
  // more and the dialog goes.
  void cancel();
  // Cancels the run, closes its message box if one is up, and from now on lets nothing of it
  // reach the window, for a window that goes away.
  void abandon();

 signals:
  void runningChanged(bool running);

 private:
  struct Run;

  void poll();
  void finish();

  QWidget& window_;
  CatalogueList& list_;
  MessageBox& messages_;
  ByteListModel& results_;
  std::shared_ptr<CatalogueOpener> opener_;
  std::shared_ptr<Run> run_;
  QThread* thread_ = nullptr;
  QElapsedTimer clock_;
  QTimer poll_;
  QPointer<RunProgressDialog> dialog_;
  bool cancelled_ = false;
};

}  // namespace sorvelin
