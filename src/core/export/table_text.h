// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of the CSV table and the TLM snapshot file (Windows-1252, CR LF line ends).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "telemetry/telemetry_record.h"
#include "version.h"

namespace kestrova {

inline constexpr std::string_view kLineEnd = "\r\n";
/// The beacon type whose store the window's CSV table holds, and the type kestrova-cli csv
/// writes unless told another.
inline constexpr int kCsvTableType = 3;
inline constexpr int kTlmCaptionWidth = 18;
inline constexpr std::string_view kTlmTitle =
    "Kestrova " KESTROVA_VERSION_SHORT " telemetry snapshot - by the Kestrova developers";

/// "time;" and the 187 captions, each followed by ";", then CR LF.
std::string CsvHeaderLine();

/// One record: its receive time and its 187 values (default number text), each followed by
/// ";", then CR LF.
void AppendCsvRecordLine(std::string& out, const TelemetryRecord& record, char decimalSeparator);

/// The whole table: the header and one line per record, in the given order.
std::string BuildCsv(std::span<const TelemetryRecord> records, char decimalSeparator);

/// The TLM file for the panel texts `valueTexts` (187 of them, Windows-1252): the title,
/// 67 "=", an empty line, then per parameter the caption padded to 18, ": ", the value
/// text, " " and the unit.
std::string BuildTlm(std::span<const std::string> valueTexts);

/// The path of an export beside `inputPath`: the file name cut at its first "." (the
/// folder part is left whole), then "." and `extension`.
std::string ExportPathFor(std::string_view inputPath, std::string_view extension);

}  // namespace kestrova
