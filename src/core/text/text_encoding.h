// SPDX-License-Identifier: GPL-3.0-or-later
// Texts from frame bytes and the exported files use Windows-1252, one byte a character.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

/// The Unicode code point of a Windows-1252 byte (the five unassigned bytes map to the
/// C1 control of the same value).
char32_t Cp1252ToCodePoint(unsigned char byte);

/// Windows-1252 bytes to UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes);

/// UTF-8 to Windows-1252; characters it cannot hold, and invalid UTF-8, become "?".
std::string Utf8ToCp1252(std::string_view utf8);

/// Decodes the UTF-8 sequence that starts at `utf8[at]`: its code point and length, or
/// nullopt (length 1) when the bytes there are not well-formed UTF-8 (a stray continuation
/// byte, a cut sequence, an overlong form, a surrogate or a value beyond U+10FFFF).
struct Utf8Char {
  std::optional<char32_t> codePoint;
  std::size_t length;
};
Utf8Char DecodeUtf8(std::string_view utf8, std::size_t at);

}  // namespace kestrova
