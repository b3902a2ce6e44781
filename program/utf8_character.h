#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvelin {

// One character of UTF-8 text, or one byte of it that starts no well-formed sequence.
struct Utf8Character {
  char32_t code;       // the code point; the byte itself where the sequence is not well-formed
  std::size_t length;  // its bytes: 1 to 4, and 1 where the sequence is not well-formed
  bool wellFormed;
};

// The character at byte `at` of `text` (at < text.size()), read as well-formed UTF-8 only: a
// stray continuation byte, a lead byte that starts no sequence, a sequence cut short, an
// overlong form, a surrogate (U+D800 to U+DFFF) and a code point past U+10FFFF each give one
// byte that is not well-formed, so that reading goes on at the byte after it.
Utf8Character utf8CharacterAt(std::string_view text, std::size_t at);

// Appends `code`, a Unicode scalar value, to `out` in UTF-8.
void appendUtf8(std::string& out, char32_t code);

}  // namespace sorvelin
