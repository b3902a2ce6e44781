/*
 * Builds text by appending one piece in a loop, reserving the full length first to avoid regrowing
 * it.
 */
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvelin::testing {

// `piece` `times` over.
inline std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace sorvelin::testing
