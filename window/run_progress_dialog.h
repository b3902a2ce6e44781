#pragma once

#include <QProgressDialog>

class QProgressBar;

#include "walk_progress.h"

namespace sorvelin {

// How far a run over the catalogue files has come, in a window-modal dialog over `parent`: the
// file being read, a bar with the share of all catalogue bytes done, and Cancel, which emits
// canceled() (as do Escape and closing the dialog).
class RunProgressDialog : public QProgressDialog {
  Q_OBJECT

 public:
  // Steps of the bar from nothing to every byte.
  static constexpr int kSteps = 1000;

  explicit RunProgressDialog(QWidget& parent);

  // Shows `now`: its file, and its share of the bytes (a bar that only moves while the total
  // is unknown).
  void showProgress(const WalkProgress::Snapshot& now);

 protected:
  // Escape cancels, as the button does.
  void reject() override { emit canceled(); }

 private:
  // The dialog's own bar, set directly: QProgressDialog::setValue() takes the window's events
  // while a modal dialog is shown, and so would run whatever they do amid an update.
  QProgressBar* bar_;
};

}  // namespace sorvelin
