/*
 * Turns each kind of message into one call of print(), which counts it and writes it to standard
 * output. Errors are also counted apart, so that a caller can tell afterwards whether any was
 * shown.
 */
#include "console_message_box.h"

#include <cstdio>

namespace sorvelin::bench {

void ConsoleMessageBox::information(std::string_view text, std::string_view title) {
  print("information", title, text);
}

void ConsoleMessageBox::plain(std::string_view text) { print("plain", {}, text); }

void ConsoleMessageBox::warning(std::string_view text) { print("warning", {}, text); }

void ConsoleMessageBox::error(std::string_view text) {
  ++errors_;
  print("error", {}, text);
}

void ConsoleMessageBox::print(std::string_view kind, std::string_view title,
                              std::string_view text) {
  ++shown_;
  // Written by length, because a string_view need not end in a null character.
  std::fwrite(kind.data(), 1, kind.size(), stdout);
  if (!title.empty()) {
    std::fputc(' ', stdout);
    std::fwrite(title.data(), 1, title.size(), stdout);
  }
  std::fputs(": ", stdout);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace sorvelin::bench
