// SPDX-License-Identifier: GPL-3.0-or-later
// The time ranges a user asks the history for: the last pass, or a span counted back from a
// spacecraft's newest beacon, or everything.
#pragma once

#include <cstdint>
#include <optional>

namespace kestrova {

enum class HistoryRangePreset { kLastPass, kDay, kWeek, kMonth, kYear, kEverything };

/// A pause in reception longer than this ends a pass.
inline constexpr std::int64_t kPassGapMs = 30 * 60 * 1000;

/// Receive times in [fromMs, toMs) (milliseconds since 1970, UTC); an unset end is open.
struct HistoryRange {
  std::optional<std::int64_t> fromMs;
  std::optional<std::int64_t> toMs;
  bool operator==(const HistoryRange&) const = default;
  bool Bounded() const { return fromMs || toMs; }
};

/// The range of `preset` for a spacecraft whose newest dated beacon was received at
/// `newestMs` and whose newest pass began at `lastPassStartMs`: that pass, or 24 hours, 7, 30
/// or 365 days up to and including the newest beacon, so that an archive of years ago opens
/// on its own last days; everything is open at both ends.
HistoryRange PresetRange(HistoryRangePreset preset, std::int64_t newestMs,
                         std::int64_t lastPassStartMs);

}  // namespace kestrova
