// SPDX-License-Identifier: GPL-3.0-or-later
// Writes frames in KISS framing, for recordings and converted archives.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestrova {

/// Appends `frame` (command byte first, unescaped) to `out` as FEND, the escaped bytes
/// (C0 as DB DC, DB as DB DD), FEND.
void AppendKissFrame(std::string& out, std::span<const std::uint8_t> frame);

/// A receive-time frame (command 9) holding `text`, e.g. "2021-03-28 02:03:00".
void AppendReceiveTimeFrame(std::string& out, std::string_view text);

/// A receive-time frame as gr-satellites writes it: command 9 and 8 bytes of big-endian
/// milliseconds since 1970-01-01 UTC.
void AppendReceiveTimeFrameMs(std::string& out, std::int64_t millisecondsSince1970);

}  // namespace kestrova
