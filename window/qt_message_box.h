#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "message_box.h"

namespace sorvelin {

// Message boxes shown as modal QMessageBoxes over `parent`, with one OK button and the text
// as plain text decoded from the system's code page. Boxes without a title of their own bear
// the application title. A file name in a text shows its control characters as visible
// symbols (see withVisibleControls), between double quotes.
class QtMessageBox : public MessageBox {
 public:
  explicit QtMessageBox(QWidget* parent) : parent_(parent) {}

  void information(std::string_view text, std::string_view title) override;
  void plain(std::string_view text) override;
  void warning(std::string_view text) override;
  void error(std::string_view text) override;
  QuotedName quotedName(std::string_view fileName) const override;

 private:
  void show(QMessageBox::Icon icon, std::string_view text, std::string_view title);

  QPointer<QWidget> parent_;
};

}  // namespace sorvelin
