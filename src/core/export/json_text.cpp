// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/json_text.h"

#include "text/text_encoding.h"

namespace kestrova {

void AppendJsonString(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      const Utf8Char ch = DecodeUtf8(utf8, i);
      if (ch.codePoint) {
        out.append(utf8.substr(i, ch.length));
      } else {
        out += "\xEF\xBF\xBD";
      }
      i += ch.length - 1;
    }
  }
  out += '"';
}

}  // namespace kestrova
