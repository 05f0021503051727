// Texts made from frame bytes (Windows-1252) as the widgets show them.
#pragma once

#include <QString>
#include <string_view>

#include "telemetry/text_encoding.h"

namespace kestrova {

/// The Windows-1252 bytes as a QString, up to the first NUL (a label ends its text there).
inline QString FrameText(std::string_view bytes) {
  return QString::fromStdString(Cp1252ToUtf8(bytes.substr(0, bytes.find('\0'))));
}

}  // namespace kestrova
