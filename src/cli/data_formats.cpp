// SPDX-License-Identifier: GPL-3.0-or-later
#include "data_formats.h"

#include <cmath>
#include <cstdio>

#include "export/plain_csv.h"
#include "telemetry/beacon_layouts.h"
#include "telemetry/parameter_catalogue.h"
#include "telemetry/value_text.h"
#include "text/date_time.h"
#include "text/text_encoding.h"

namespace kestrova {

namespace {

// Parameter `index`'s value as the satellite sent it, NaN and infinities as data tools
// read them.
void AppendCsvNumber(std::string& out, int index, double value) {
  if (std::isnan(value)) {
    out += "nan";
  } else if (std::isinf(value)) {
    out += value > 0 ? "inf" : "-inf";
  } else {
    AppendValueText(out, index, value);
  }
}

// Types 2-5 count the on-board time in milliseconds, type 1 in whole seconds.
std::string ObcTimeUtc(int type, const TelemetryRecord& r) {
  return IsoUtcText(r.ObcTimeMs, type != 1);
}

std::string_view UpToNul(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

std::string ScaleText(FieldScale s) { return s == FieldScale::kTenth ? "0.1" : "1"; }

}  // namespace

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

void AppendBeaconJson(std::string& out, std::string_view file, std::uint64_t frame, int type,
                      const TelemetryRecord& r, std::string_view station) {
  out += "{\"file\":";
  AppendJsonString(out, file);
  if (!station.empty()) {
    out += ",\"station\":";
    AppendJsonString(out, station);
  }
  out += ",\"frame\":" + std::to_string(frame);
  out += ",\"type\":" + std::to_string(type);
  out += ",\"spacecraft_id\":" + std::to_string(r.SpacecraftId);
  out += ",\"spacecraft\":";
  const std::string_view name = SpacecraftName(r.SpacecraftId);
  if (name.empty()) {
    out += "null";
  } else {
    AppendJsonString(out, name);
  }
  out += ",\"rx_time\":";
  AppendJsonString(out, Cp1252ToUtf8(r.RxTimestamp));
  if (const std::string rx = RxTimeUtcText(r.RxTimestamp); !rx.empty()) {
    out += ",\"rx_time_utc\":";
    AppendJsonString(out, rx);
  }
  out += ",\"obc_time\":";
  AppendJsonString(out, r.ObcTimestamp);
  out += ",\"obc_time_utc\":";
  AppendJsonString(out, ObcTimeUtc(type, r));
  if (type == 1) {
    out += ",\"sw_version\":";
    AppendJsonString(out, Cp1252ToUtf8(UpToNul(r.SwVersion)));
  }
  out += ",\"values\":{";
  const GroupRange g = GroupRangeOf(type);
  for (int i = g.first; i <= g.last; ++i) {
    if (i != g.first) out += ',';
    AppendJsonString(out, Parameter(i).key);
    out += ':';
    if (std::isfinite(r.Values[i])) {
      AppendValueText(out, i, r.Values[i]);
    } else {
      out += "null";
    }
  }
  out += "}}";
}

std::string PlainCsvHeader(int type) {
  std::string line = "rx_time,rx_time_utc,obc_time_utc,spacecraft";
  const GroupRange g = GroupRangeOf(type);
  for (int i = g.first; i <= g.last; ++i) {
    line += ',';
    line += Parameter(i).key;
  }
  line += "\r\n";
  return line;
}

void AppendPlainCsvLine(std::string& out, int type, const TelemetryRecord& r) {
  AppendCsvField(out, Cp1252ToUtf8(r.RxTimestamp));
  out += ',';
  out += RxTimeUtcText(r.RxTimestamp);
  out += ',';
  out += ObcTimeUtc(type, r);
  out += ',';
  const std::string_view name = SpacecraftName(r.SpacecraftId);
  out += name.empty() ? std::to_string(r.SpacecraftId) : std::string(name);
  const GroupRange g = GroupRangeOf(type);
  for (int i = g.first; i <= g.last; ++i) {
    out += ',';
    AppendCsvNumber(out, i, r.Values[i]);
  }
  out += "\r\n";
}

std::string ParameterListing(ListingForm form) {
  std::string out;
  char line[256];
  const std::string shortLength = std::to_string(kShortType1Length);
  if (form == ListingForm::kTable) {
    std::snprintf(line, sizeof line, "%-5s %-28s %-24s %-5s %-4s %-6s %-7s %s\n", "index", "key",
                  "caption", "unit", "type", "offset", "decoder", "scale");
    out += line;
  } else if (form == ListingForm::kMarkdown) {
    out +=
        "# Parameters\n\n"
        "The 187 values Kestrova decodes, one row per parameter. The key names a value in\n"
        "`kestrova-cli json` (`.values.KEY`) and in the header of `kestrova-cli csv --plain`.\n"
        "The offset counts the KISS command byte as 0; the field is read big-endian and\n"
        "multiplied by the scale. Generated by `kestrova-cli parameters --markdown`.\n\n"
        "AISTECHSAT-2's type-1 beacon has " +
        shortLength +
        " bytes after the command byte, LUME-1's 162: its software\n"
        "version field is 27 bytes (26 characters and a NUL) instead of 32, so the two fields\n"
        "after it lie 5 bytes earlier, as their offsets show. The length of the beacon\n"
        "received decides.\n\n"
        "| index | key | caption | unit | beacon type | offset | field type | scale |\n"
        "|---:|---|---|---|---:|---:|---|---:|\n";
  }
  bool anyMoved = false;
  for (const ParameterInfo& p : kParameterCatalogue) {
    const LayoutRow* row = LayoutRowOf(p.index);
    const int offset = row ? row->offset : 0;
    // Where the field lies in AISTECHSAT-2's shorter type-1 beacon, when that differs.
    const int shortOffset = FieldOffset(p.index, kShortType1Length);
    const bool moves = row && shortOffset != offset;
    anyMoved = anyMoved || moves;
    const std::string_view decoder = row ? FieldDecoderName(row->decoder) : "";
    const std::string scale = row ? ScaleText(row->scale) : "";
    const std::string key(p.key), caption(p.caption), unit(p.unit), dec(decoder);
    switch (form) {
      case ListingForm::kTable:
        std::snprintf(line, sizeof line, "%-5d %-28s %-24s %-5s %-4d %-6s %-7s %s\n", p.index,
                      key.c_str(), caption.c_str(), unit.c_str(), p.type,
                      (std::to_string(offset) + (moves ? "*" : "")).c_str(), dec.c_str(),
                      scale.c_str());
        out += line;
        break;
      case ListingForm::kJsonLines:
        out += "{\"index\":" + std::to_string(p.index) + ",\"key\":";
        AppendJsonString(out, p.key);
        out += ",\"caption\":";
        AppendJsonString(out, p.caption);
        out += ",\"unit\":";
        AppendJsonString(out, p.unit);
        out += ",\"type\":" + std::to_string(p.type) + ",\"offset\":" + std::to_string(offset);
        if (moves) {
          out +=
              ",\"offset_by_length\":{\"" + shortLength + "\":" + std::to_string(shortOffset) + '}';
        }
        out += ",\"decoder\":";
        AppendJsonString(out, decoder);
        out += ",\"scale\":" + scale + "}\n";
        break;
      case ListingForm::kMarkdown:
        out +=
            "| " + std::to_string(p.index) + " | `" + key + "` | " + caption + " | " + unit +
            " | " + std::to_string(p.type) + " | " + std::to_string(offset) +
            (moves ? " (" + std::to_string(shortOffset) + " in a " + shortLength + "-byte beacon)"
                   : "") +
            " | " + dec + " | " + scale + " |\n";
        break;
    }
  }
  if (form == ListingForm::kTable && anyMoved) {
    out += "* " + std::to_string(kSwVersionLength - kShortSwVersionLength) +
           " bytes earlier in AISTECHSAT-2's " + shortLength +
           "-byte type-1 beacon, whose version field is " + std::to_string(kShortSwVersionLength) +
           " bytes\n";
  }
  return out;
}

}  // namespace kestrova
