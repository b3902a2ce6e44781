#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "message_box.h"

namespace sorvelin {

// Message boxes shown as QMessageBoxes over `parent`, with one OK button and the text as plain
// text decoded from the system's code page; each call returns once its box is dismissed. Boxes
// without a title of their own bear the application title. A file name in a text shows its
// control characters as visible symbols (see withVisibleControls), between double quotes.
class QtMessageBox : public MessageBox {
 public:
  // How a box keeps the user from the window while it is up.
  enum class Modality {
    kModal,    // the window takes no input until the box is dismissed
    kWaiting,  // the window goes on taking input, its closing too, while the caller waits
  };

  // The text of the check box a box about a catalogue line may carry.
  static constexpr const char* kNoMoreText = "Show no more of these messages in this run";

  explicit QtMessageBox(QWidget* parent, Modality modality = Modality::kModal)
      : parent_(parent), modality_(modality) {}

  void information(std::string_view text, std::string_view title) override;
  // With Qt's details: the "Show Details..." button and the text behind it.
  void informationWithDetails(std::string_view text, std::string_view title,
                              std::string_view details) override;
  void plain(std::string_view text) override;
  void warning(std::string_view text) override;
  void error(std::string_view text) override;
  QuotedName quotedName(std::string_view fileName) const override;

  // As plainAboutLine(), in a box that also carries the check box kNoMoreText, unticked;
  // returns whether the user ticked it.
  bool plainAboutLineOfferingNoMore(std::string_view fileName, std::uint64_t lineNumber,
                                    std::string_view text);

 private:
  // Shows `box` and returns once it is dismissed.
  void exec(QMessageBox& box) const;
  void show(QMessageBox::Icon icon, std::string_view text, std::string_view title,
            std::string_view details = {});

  QPointer<QWidget> parent_;
  Modality modality_;
};

}  // namespace sorvelin
