#pragma once

#include <QProgressDialog>

class QProgressBar;
class QPushButton;

#include "walk_progress.h"

namespace sorvelin {

// How far an operation over the catalogue files has come, in a dialog over `parent` titled after
// the operation: the file being read, a bar with the share of all catalogue bytes done, and Cancel,
// which emits canceled() (as do Escape in the dialog and closing it). It leaves the window open
// to input and is shown without taking the keyboard from it; Cancel takes no keyboard focus
// and is no default button, so that only a click on it or Escape in the dialog cancels, never a
// Return or Space meant for another window. Once the operation has passed its point of no return,
// Cancel is off.
class OperationProgressDialog : public QProgressDialog {
  Q_OBJECT

 public:
  // Steps of the bar from nothing to every byte.
  static constexpr int kSteps = 1000;

  OperationProgressDialog(QWidget& parent, const QString& title);

  // Shows `now`: its file, and its share of the bytes (a bar that only moves while the total
  // is unknown).
  void showProgress(const WalkProgress::Snapshot& now);

 protected:
  // Escape cancels, as the button does, while it may.
  void reject() override;

 private:
  // The dialog's own bar, set directly: QProgressDialog::setValue() takes the window's events
  // while a modal dialog is shown, and so would run whatever they do amid an update.
  QProgressBar* bar_;
  QPushButton* cancel_;
};

}  // namespace sorvelin
