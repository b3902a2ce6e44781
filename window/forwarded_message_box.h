#pragma once

#include "message_box.h"
#include "window_calls.h"

namespace sorvelin {

// The message boxes of a background operation: each call shows its box through `box` on the
// window's thread, after whatever the operation passed on before, and returns once it is dismissed.
// Once the calls are abandoned, boxes are no longer shown.
class ForwardedMessageBox : public MessageBox {
 public:
  // `box` outlives `calls`' window, or calls is abandoned first.
  ForwardedMessageBox(MessageBox& box, WindowCalls& calls) : box_(box), calls_(calls) {}

  void information(std::string_view text, std::string_view title) override;
  void informationWithDetails(std::string_view text, std::string_view title,
                              std::string_view details) override;
  void plain(std::string_view text) override;
  void plainAboutLine(std::string_view fileName, std::uint64_t lineNumber,
                      std::string_view text) override;
  void warning(std::string_view text) override;
  void error(std::string_view text) override;
  QuotedName quotedName(std::string_view fileName) const override;

 private:
  MessageBox& box_;
  WindowCalls& calls_;
};

}  // namespace sorvelin
