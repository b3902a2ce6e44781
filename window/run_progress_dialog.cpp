#include "run_progress_dialog.h"

#include <QFontMetrics>
#include <QProgressBar>
#include <QString>
#include <algorithm>

#include "app_settings.h"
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

RunProgressDialog::RunProgressDialog(QWidget& parent)
    : QProgressDialog(&parent), bar_(new QProgressBar(this)) {
  setBar(bar_);
  setWindowTitle(QString::fromLatin1(settings::kApplicationTitle.data(),
                                     qsizetype(settings::kApplicationTitle.size())));
  setWindowModality(Qt::WindowModal);
  // The run decides when it is shown and when it ends, not the values it is given.
  setAutoReset(false);
  setAutoClose(false);
  bar_->setRange(0, kSteps);
  bar_->setValue(0);
  // As wide as a long name needs from the start, so that the dialog does not grow as it reads.
  setMinimumWidth(fontMetrics().averageCharWidth() * (kNameChars + 16));
}

void RunProgressDialog::showProgress(const WalkProgress::Snapshot& now) {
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
