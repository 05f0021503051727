// SPDX-License-Identifier: GPL-3.0-or-later
// Texts made from frame bytes (Windows-1252) as the widgets show them: the one place where
// such bytes become QStrings.
#pragma once

#include <QString>
#include <string_view>

#include "text/text_encoding.h"

namespace kestrova {

/// The Windows-1252 bytes as a QString.
inline QString FromCp1252(std::string_view bytes) {
  QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  for (QChar& c : text) {
    // Only 0x80-0x9F differ from Latin-1; all of them map inside the 16-bit range.
    if (c.unicode() >= 0x80 && c.unicode() < 0xA0) {
      c = QChar(static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(c.unicode()))));
    }
  }
  return text;
}

/// The bytes up to the first NUL (a label ends its text there), as a QString.
inline QString FrameText(std::string_view bytes) {
  return FromCp1252(bytes.substr(0, bytes.find('\0')));
}

}  // namespace kestrova
