#pragma once

#include <cstdint>

#include "message_box.h"

namespace sorvelin::bench {

// Prints every message as one line on standard output, "<kind>[ <title>]: <text>", and
// returns at once, as if the user had pressed OK.
class ConsoleMessageBox : public MessageBox {
 public:
  void information(std::string_view text, std::string_view title) override;
  void plain(std::string_view text) override;
  void warning(std::string_view text) override;
  void error(std::string_view text) override;

  std::uint64_t shown() const { return shown_; }
  std::uint64_t errors() const { return errors_; }

 private:
  void print(std::string_view kind, std::string_view title, std::string_view text);

  std::uint64_t shown_ = 0;
  std::uint64_t errors_ = 0;
};

}  // namespace sorvelin::bench
