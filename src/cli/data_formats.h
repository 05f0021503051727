// SPDX-License-Identifier: GPL-3.0-or-later
// What kestrova-cli writes for data tools besides the plain CSV (export/plain_csv.h): a
// beacon as one JSON object, and the parameter catalogue as a table, JSON Lines or Markdown.
#pragma once

#include <string>
#include <string_view>

#include "telemetry/telemetry_record.h"

namespace kestrova {

/// Appends `utf8` as a JSON string: quotes and backslashes escaped, control characters as
/// \n, \r, \t or \u00XX, bytes that are not well-formed UTF-8 as U+FFFD.
void AppendJsonString(std::string& out, std::string_view utf8);

/// One beacon as a JSON object on one line (no line end): file, the station that received
/// it (only when `station` is not empty), frame number, type, spacecraft, receive and
/// on-board times (as the file holds them and as ISO 8601 UTC), the software version of
/// type 1, and the values of its type keyed by parameter key, each as ValueText writes it
/// (null for NaN and infinities).
void AppendBeaconJson(std::string& out, std::string_view file, std::uint64_t frame, int type,
                      const TelemetryRecord& record, std::string_view station = {});

/// The catalogue, one line per parameter: index, key, caption, unit, beacon type and the
/// offset, decoder and scale of the field that fills it. A field whose offset depends on
/// the beacon's length (the two after AISTECHSAT-2's shorter type-1 version field) shows
/// it: a "*" and a note after the table, "offset_by_length" in JSON, the other offset in
/// Markdown.
enum class ListingForm { kTable, kJsonLines, kMarkdown };
std::string ParameterListing(ListingForm form);

}  // namespace kestrova
