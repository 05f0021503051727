// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_range.h"

namespace kestrova {

namespace {
constexpr std::int64_t kDayMs = 24 * 60 * 60 * 1000;
}  // namespace

HistoryRange PresetRange(HistoryRangePreset preset, std::int64_t newestMs,
                         std::int64_t lastPassStartMs) {
  const std::int64_t to = newestMs + 1;  // the newest beacon belongs to the range
  switch (preset) {
    case HistoryRangePreset::kLastPass:
      return {lastPassStartMs, to};
    case HistoryRangePreset::kDay:
      return {newestMs - kDayMs, to};
    case HistoryRangePreset::kWeek:
      return {newestMs - 7 * kDayMs, to};
    case HistoryRangePreset::kMonth:
      return {newestMs - 30 * kDayMs, to};
    case HistoryRangePreset::kYear:
      return {newestMs - 365 * kDayMs, to};
    case HistoryRangePreset::kEverything:
      break;
  }
  return {};
}

}  // namespace kestrova
