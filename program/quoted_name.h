#pragma once

#include <string>
#include <string_view>

namespace sorvelin {

// Whether the file name `name` holds what a terminal or a box would not show as itself: a
// control character (C0, DEL, C1), a line or paragraph separator, a bidirectional control, or
// a byte that is not part of well-formed UTF-8.
bool hasUnshownCharacters(std::string_view name);

// `name` quoted as a shell reads it back and as GNU tools quote names in their messages: the
// other bytes between single quotes, each run of unshown ones as $'\n', $'\033', $'\377'...,
// and a single quote as \', e.g. 'evil'$'\n''name.sorv'.
std::string shellQuoted(std::string_view name);

// `text` (a name, a value given on the command line, in the environment or in the settings) as
// the lines on standard error show it: between double quotes when every character shows as
// itself ("a.sorv"), else shell-quoted, so that nothing in it reaches the terminal as an escape
// sequence or makes a line of its own.
std::string quotedForTerminal(std::string_view text);

// `name` as a line on the terminal places it where it stands bare ("<file>:<line>", the
// progress line): as it is when every character shows as itself, else shellQuoted(name).
std::string shellQuotedIfUnshown(std::string_view name);

// Whether the character `code` is one that a terminal or a box would not show as itself: a
// control character (C0, DEL, C1), the line separator, the paragraph separator or a
// bidirectional control (a mark, an embedding, an override or an isolate).
bool isUnshownCharacter(char32_t code);

// How withVisibleControls() shows the character `code`: as itself where it shows, a C0
// control as its symbol (U+2400 + code), DEL as U+2421, any other unshown one as U+FFFD.
char32_t visibleCharacter(char32_t code);

// `name` in UTF-8 with every unshown character made visible: a C0 control as its symbol
// (U+2400 + code), DEL as U+2421, any other and each byte that is not UTF-8 as U+FFFD.
std::string withVisibleControls(std::string_view name);

}  // namespace sorvelin
