#include "quoted_name.h"

#include <cstddef>
#include <cstdint>

#include "utf8_character.h"

namespace sorvelin {
namespace {

constexpr char32_t kReplacement = 0xfffd;

// One character of a name, or one byte of it that is not UTF-8, and whether it shows.
struct Unit {
  Utf8Character character;
  bool shown;
};

Unit unitAt(std::string_view text, std::size_t at) {
  const Utf8Character character = utf8CharacterAt(text, at);
  return {character, character.wellFormed && !isUnshownCharacter(character.code)};
}

template <class OnUnit>
void forEachUnit(std::string_view text, OnUnit&& onUnit) {
  for (std::size_t at = 0; at < text.size();) {
    const Unit unit = unitAt(text, at);
    onUnit(unit, text.substr(at, unit.character.length));
    at += unit.character.length;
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

}  // namespace

bool isUnshownCharacter(char32_t code) {
  // C0 controls and DEL; C1 controls, U+0080 to U+009F; the line and paragraph separators
  // U+2028 and U+2029, which a text layout breaks a line at; and the bidirectional controls,
  // which show as nothing and reorder what follows, so that "a<U+202E>vros.exe" would show as
  // "aexe.sorv": the Arabic letter mark U+061C, the marks U+200E and U+200F, the embeddings and
  // overrides U+202A to U+202E and the isolates U+2066 to U+2069.
  return code < 0x20 || code == 0x7f || (code >= 0x80 && code <= 0x9f) || code == 0x2028 ||
         code == 0x2029 || code == 0x061c || code == 0x200e || code == 0x200f ||
         (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
}

char32_t visibleCharacter(char32_t code) {
  constexpr char32_t kControlPictures = 0x2400;
  constexpr char32_t kDeletePicture = 0x2421;
  if (!isUnshownCharacter(code)) return code;
  if (code < 0x20) return kControlPictures + code;
  return code == 0x7f ? kDeletePicture : kReplacement;
}

bool hasUnshownCharacters(std::string_view name) {
  bool unshown = false;
  forEachUnit(name, [&](const Unit& unit, std::string_view) { unshown = unshown || !unit.shown; });
  return unshown;
}

std::string shellQuoted(std::string_view name) {
  std::string out = "'";
  bool escaping = false;  // inside $'...'
  forEachUnit(name, [&](const Unit& unit, std::string_view bytes) {
    if (!unit.shown) {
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

std::string shellQuotedIfUnshown(std::string_view name) {
  return hasUnshownCharacters(name) ? shellQuoted(name) : std::string(name);
}

std::string withVisibleControls(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  forEachUnit(name, [&](const Unit& unit, std::string_view bytes) {
    if (unit.shown) {
      out += bytes;
    } else {
      appendUtf8(out,
                 unit.character.wellFormed ? visibleCharacter(unit.character.code) : kReplacement);
    }
  });
  return out;
}

}  // namespace sorvelin
