#pragma once

#include <functional>
#include <string>

#include "operation.h"

namespace sorvelin::testing {

// The messages of `outcome`, one a line as "kind: text", and a digest of each result line,
// compact enough to pass back from a child.
inline std::string describe(const Outcome& outcome) {
  std::string text;
  for (const Message& m : outcome.messages) text += m.kind + ": " + m.text + "\n";
  for (const std::string& line : outcome.results) {
    text += "result of " + std::to_string(line.size()) + " bytes, digest " +
            std::to_string(std::hash<std::string>()(line)) + "\n";
  }
  return text;
}

}  // namespace sorvelin::testing
