/*
 * Turns each box call into a function run through the window's calls. The functions hold the real
 * box by reference and own their texts, so they refer neither to this object nor to the caller's
 * buffers.
 */
#include "forwarded_message_box.h"

#include <string>

namespace sorvelin {

// Each call takes copies of its texts: a box may still be up when an abandoned operation goes on.

void ForwardedMessageBox::information(std::string_view text, std::string_view title) {
  calls_.call([&box = box_, text = std::string(text), title = std::string(title)] {
    box.information(text, title);
  });
}

void ForwardedMessageBox::informationWithDetails(std::string_view text, std::string_view title,
                                                 std::string_view details) {
  calls_.call(
      [&box = box_, text = std::string(text), title = std::string(title),
       details = std::string(details)] { box.informationWithDetails(text, title, details); });
}

void ForwardedMessageBox::plain(std::string_view text) {
  calls_.call([&box = box_, text = std::string(text)] { box.plain(text); });
}

void ForwardedMessageBox::plainAboutLine(std::string_view fileName, std::uint64_t lineNumber,
                                         std::string_view text) {
  // The line number is captured by value too, like the texts.
  calls_.call([&box = box_, fileName = std::string(fileName), lineNumber,
               text = std::string(text)] { box.plainAboutLine(fileName, lineNumber, text); });
}

void ForwardedMessageBox::warning(std::string_view text) {
  calls_.call([&box = box_, text = std::string(text)] { box.warning(text); });
}

void ForwardedMessageBox::error(std::string_view text) {
  calls_.call([&box = box_, text = std::string(text)] { box.error(text); });
}

QuotedName ForwardedMessageBox::quotedName(std::string_view fileName) const {
  // The second argument is computed on the calling thread before result() is entered. Its
  // MessageBox:: prefix bypasses virtual dispatch; without it the call would come back to this
  // method and never end.
  return calls_.result<QuotedName>(
      [&box = box_, fileName = std::string(fileName)] { return box.quotedName(fileName); },
      MessageBox::quotedName(fileName));
}

}  // namespace sorvelin
