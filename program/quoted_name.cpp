#include "quoted_name.h"

#include <cstddef>
#include <cstdint>

namespace sorvelin {
namespace {

enum class Kind { kShown, kControl, kNotUtf8 };

// One character of a name, or one byte of it that is not UTF-8.
struct Unit {
  std::size_t length;
  Kind kind;
};

std::uint8_t byteAt(std::string_view text, std::size_t at) {
  return static_cast<std::uint8_t>(text[at]);
}

bool isContinuation(std::string_view text, std::size_t at, std::uint8_t low = 0x80,
                    std::uint8_t high = 0xbf) {
  if (at >= text.size()) return false;
  const std::uint8_t byte = byteAt(text, at);
  return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence at `at` (overlong forms, surrogates and code
// points past U+10FFFF are not), or 0.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
  const std::uint8_t lead = byteAt(text, at);
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) return isContinuation(text, at + 1) ? 2 : 0;
  if (lead >= 0xe0 && lead <= 0xef) {
    const std::uint8_t low = lead == 0xe0 ? 0xa0 : 0x80;
    const std::uint8_t high = lead == 0xed ? 0x9f : 0xbf;
    return isContinuation(text, at + 1, low, high) && isContinuation(text, at + 2) ? 3 : 0;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    const std::uint8_t low = lead == 0xf0 ? 0x90 : 0x80;
    const std::uint8_t high = lead == 0xf4 ? 0x8f : 0xbf;
    return isContinuation(text, at + 1, low, high) && isContinuation(text, at + 2) &&
                   isContinuation(text, at + 3)
               ? 4
               : 0;
  }
  return 0;
}

Unit unitAt(std::string_view text, std::size_t at) {
  const std::size_t length = sequenceLength(text, at);
  if (length == 0) return {1, Kind::kNotUtf8};
  const std::string_view bytes = text.substr(at, length);
  const std::uint8_t lead = byteAt(bytes, 0);
  if (lead < 0x20 || lead == 0x7f) return {1, Kind::kControl};
  // C1 controls, U+0080 to U+009F, and the line and paragraph separators U+2028 and U+2029,
  // which a text layout breaks a line at.
  const bool c1 = lead == 0xc2 && byteAt(bytes, 1) <= 0x9f;
  const bool separator = bytes == "\xe2\x80\xa8" || bytes == "\xe2\x80\xa9";
  return {length, c1 || separator ? Kind::kControl : Kind::kShown};
}

template <class OnUnit>
void forEachUnit(std::string_view text, OnUnit&& onUnit) {
  for (std::size_t at = 0; at < text.size();) {
    const Unit unit = unitAt(text, at);
    onUnit(unit, text.substr(at, unit.length));
    at += unit.length;
  }
}

// The escape of `byte` inside $'...': the C name of a control where it has one, else octal.
void appendEscaped(std::string& out, std::uint8_t byte) {
  constexpr std::string_view kNamed = "abtnvfr";  // \a (7) to \r (13)
  out += '\\';
  if (byte >= 7 && byte <= 13) {
    out += kNamed[byte - 7];
    return;
  }
  out += char('0' + (byte >> 6));
  out += char('0' + ((byte >> 3) & 7));
  out += char('0' + (byte & 7));
}

void appendUtf8(std::string& out, char32_t code) {
  // Every code written here lies between U+0800 and U+FFFF: three bytes.
  out += char(0xe0 | (code >> 12));
  out += char(0x80 | ((code >> 6) & 0x3f));
  out += char(0x80 | (code & 0x3f));
}

}  // namespace

bool hasUnshownCharacters(std::string_view name) {
  bool unshown = false;
  forEachUnit(name, [&](const Unit& unit, std::string_view) {
    unshown = unshown || unit.kind != Kind::kShown;
  });
  return unshown;
}

std::string shellQuoted(std::string_view name) {
  std::string out = "'";
  bool escaping = false;  // inside $'...'
  forEachUnit(name, [&](const Unit& unit, std::string_view bytes) {
    if (unit.kind != Kind::kShown) {
      if (!escaping) out += "'$'";
      escaping = true;
      for (const char byte : bytes) appendEscaped(out, static_cast<std::uint8_t>(byte));
    } else if (bytes == "'") {
      // Ends the quotes open, whichever they are, and opens plain ones again.
      out += R"('\'')";
      escaping = false;
    } else {
      if (escaping) out += "''";
      escaping = false;
      out += bytes;
    }
  });
  out += '\'';
  return out;
}

std::string quotedForTerminal(std::string_view text) {
  if (hasUnshownCharacters(text)) return shellQuoted(text);
  std::string quoted = "\"";
  quoted += text;
  quoted += '"';
  return quoted;
}

std::string withVisibleControls(std::string_view name) {
  constexpr char32_t kControlPictures = 0x2400;
  constexpr char32_t kDeletePicture = 0x2421;
  constexpr char32_t kReplacement = 0xfffd;
  std::string out;
  out.reserve(name.size());
  forEachUnit(name, [&](const Unit& unit, std::string_view bytes) {
    if (unit.kind == Kind::kShown) {
      out += bytes;
    } else if (unit.kind == Kind::kControl && bytes.size() == 1) {
      const std::uint8_t byte = byteAt(bytes, 0);
      appendUtf8(out, byte == 0x7f ? kDeletePicture : kControlPictures + byte);
    } else {
      appendUtf8(out, kReplacement);
    }
  });
  return out;
}

}  // namespace sorvelin
