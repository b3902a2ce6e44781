#include "operation_progress_dialog.h"

#include <QFontMetrics>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <algorithm>

#include "quoted_name.h"

namespace sorvelin {
namespace {

// Widest a file name is shown, in average characters; a longer one loses its middle.
constexpr int kNameChars = 48;

QString fileText(const QFontMetrics& metrics, const std::string& name) {
  if (name.empty()) return QString();
  const QString shown = QString::fromStdString(withVisibleControls(name));
  const QString elided =
      metrics.elidedText(shown, Qt::ElideMiddle, metrics.averageCharWidth() * kNameChars);
  return QStringLiteral("Reading \"%1\"").arg(elided);
}

}  // namespace

OperationProgressDialog::OperationProgressDialog(QWidget& parent, const QString& title)
    : QProgressDialog(&parent),
      bar_(new QProgressBar(this)),
      // Qt's own text, in the user's language where Qt's translations are installed.
      cancel_(new QPushButton(QProgressDialog::tr("Cancel"), this)) {
  setBar(bar_);
  cancel_->setAutoDefault(false);
  cancel_->setDefault(false);
  cancel_->setFocusPolicy(Qt::NoFocus);
  setCancelButton(cancel_);
  setWindowTitle(title);
  setWindowModality(Qt::NonModal);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The operation decides when it is shown and when it ends, not the values it is given.
  setAutoReset(false);
  setAutoClose(false);
  bar_->setRange(0, kSteps);
  bar_->setValue(0);
  // As wide as a long name needs from the start, so that the dialog does not grow as it reads.
  setMinimumWidth(fontMetrics().averageCharWidth() * (kNameChars + 16));
}

void OperationProgressDialog::reject() {
  if (cancel_->isEnabled()) emit canceled();
}

void OperationProgressDialog::showProgress(const WalkProgress::Snapshot& now) {
  cancel_->setEnabled(!now.finishing);
  setLabelText(fileText(fontMetrics(), now.fileName));
  if (now.total == 0) {
    bar_->setRange(0, 0);
    return;
  }
  bar_->setRange(0, kSteps);
  // The files may have grown since they were measured.
  const std::uint64_t done = std::min(now.done, now.total);
  bar_->setValue(static_cast<int>(done * kSteps / now.total));
}

}  // namespace sorvelin
