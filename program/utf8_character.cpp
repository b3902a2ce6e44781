#include "utf8_character.h"

#include <cstdint>

namespace sorvelin {
namespace {

// The well-formed byte sequences of UTF-8, by lead byte: how many bytes follow and the range
// the first of them lies in (the later ones lie in 80..BF). The narrower first ranges are what
// rules out overlong forms (E0, F0), surrogates (ED) and code points past U+10FFFF (F4).
struct Lead {
  std::uint8_t first;
  std::uint8_t last;
  std::size_t following;
  std::uint8_t low;
  std::uint8_t high;
};

constexpr Lead kLeads[] = {
    {0xc2, 0xdf, 1, 0x80, 0xbf}, {0xe0, 0xe0, 2, 0xa0, 0xbf}, {0xe1, 0xec, 2, 0x80, 0xbf},
    {0xed, 0xed, 2, 0x80, 0x9f}, {0xee, 0xef, 2, 0x80, 0xbf}, {0xf0, 0xf0, 3, 0x90, 0xbf},
    {0xf1, 0xf3, 3, 0x80, 0xbf}, {0xf4, 0xf4, 3, 0x80, 0x8f},
};

}  // namespace

Utf8Character utf8CharacterAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  const Utf8Character notWellFormed{lead, 1, false};
  if (lead < 0x80) return {lead, 1, true};
  for (const Lead& form : kLeads) {
    if (lead < form.first || lead > form.last) continue;
    if (text.size() - at <= form.following) return notWellFormed;
    char32_t code = lead & (0x3f >> form.following);
    for (std::size_t i = 1; i <= form.following; ++i) {
      const std::uint8_t next = byte(at + i);
      const std::uint8_t low = i == 1 ? form.low : 0x80;
      const std::uint8_t high = i == 1 ? form.high : 0xbf;
      if (next < low || next > high) return notWellFormed;
      code = (code << 6) | (next & 0x3f);
    }
    return {code, form.following + 1, true};
  }
  return notWellFormed;
}

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += char(code);
    return;
  }
  const std::size_t following = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
  constexpr std::uint8_t kLeadMarks[] = {0xc0, 0xe0, 0xf0};
  out += char(kLeadMarks[following - 1] | (code >> (6 * following)));
  for (std::size_t i = following; i-- > 0;) out += char(0x80 | ((code >> (6 * i)) & 0x3f));
}

}  // namespace sorvelin
