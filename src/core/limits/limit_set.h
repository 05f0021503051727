// SPDX-License-Identifier: GPL-3.0-or-later
// Limit sets: red and yellow bands per parameter key, with a persistence, from a YAML file
// validated whole before use. A set is immutable once loaded; the state machine
// (limit_machine.h) runs values against it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "telemetry/beacon_layouts.h"
#include "telemetry/parameter_catalogue.h"

namespace kestrova {

/// The state of a parameter against its limits. The state machine yields green, yellow and
/// red; kNoLimit and kStale are for showing a live value (no band applies; too old).
enum class LimitState : std::uint8_t { kNoLimit, kGreen, kYellow, kRed, kStale };

/// "none", "green", "yellow", "red" or "stale".
std::string_view LimitStateName(LimitState state);

/// A closed band [low, high]: a value on a limit is inside. A missing end is an infinity.
struct LimitBand {
  double low = -std::numeric_limits<double>::infinity();
  double high = std::numeric_limits<double>::infinity();
  bool Contains(double value) const { return value >= low && value <= high; }
  bool operator==(const LimitBand&) const = default;
};

/// What one parameter of one spacecraft is held to. No band at all means no limit.
struct ParameterLimits {
  std::optional<LimitBand> red;
  std::optional<LimitBand> yellow;
  int persistence = 1;  // consecutive samples that must call for a change before it is made
  bool HasBand() const { return red || yellow; }
  bool operator==(const ParameterLimits&) const = default;
};

/// Which state one sample calls for by itself: red outside the red band, else yellow outside
/// the yellow band, else green. NaN calls for nothing the machine uses (see LimitMachine).
inline LimitState ClassifySample(const ParameterLimits& limits, double value) {
  if (limits.red && !limits.red->Contains(value)) return LimitState::kRed;
  if (limits.yellow && !limits.yellow->Contains(value)) return LimitState::kYellow;
  return LimitState::kGreen;
}

/// The limit a value lies beyond: the band's state, its side and the limit's value.
struct CrossedLimit {
  LimitState state;  // kRed or kYellow
  bool high;         // above the high end, else below the low end
  double limit;
  bool operator==(const CrossedLimit&) const = default;
};

/// Which limit `value` crosses (the red one before the yellow one), or nullopt when it lies
/// inside both bands or is NaN; for showing "red high 8400" beside an alarm.
inline std::optional<CrossedLimit> LimitCrossed(const ParameterLimits& limits, double value) {
  for (const auto& [band, state] :
       {std::pair{&limits.red, LimitState::kRed}, std::pair{&limits.yellow, LimitState::kYellow}}) {
    if (!*band) continue;
    if (value > (*band)->high) return CrossedLimit{state, true, (*band)->high};
    if (value < (*band)->low) return CrossedLimit{state, false, (*band)->low};
  }
  return std::nullopt;
}

/// A validated limit set: the global entries, and for each spacecraft named in the file its
/// own entries merged field by field over them.
class LimitSet {
 public:
  /// The limits of parameter `index` for spacecraft `spacecraftId`, or nullptr when neither
  /// band applies. A spacecraft the file does not name gets the global entries.
  const ParameterLimits* For(int spacecraftId, int index) const;

  /// The limits of every parameter for one spacecraft, indexed by parameter index; entries
  /// without a band are no limit.
  const std::array<ParameterLimits, kParameterCount>& TableFor(int spacecraftId) const;

  /// stale_after_s from the file, in milliseconds; nullopt when the file sets none.
  std::optional<std::int64_t> StaleAfterMs() const { return staleAfterMs_; }

  /// How many (spacecraft, parameter) pairs have a band, the global table counted once.
  int LimitedCount() const;

 private:
  friend struct LimitSetBuilder;
  std::array<ParameterLimits, kParameterCount> global_{};
  struct Override {
    int spacecraftId;
    std::array<ParameterLimits, kParameterCount> table;
  };
  std::vector<Override> overrides_;
  std::optional<std::int64_t> staleAfterMs_;
};

/// One fault of a limits file: where (1-based line and column; 0 when unknown) and what.
struct LimitsIssue {
  int line = 0;
  int column = 0;
  std::string message;
};

/// A limits file read: the set when the whole file is valid, else every fault found.
struct LimitsLoadResult {
  std::shared_ptr<const LimitSet> limits;
  std::vector<LimitsIssue> issues;
  bool ok() const { return limits != nullptr; }
};

/// The largest limits file read: a limit for every parameter of both spacecraft is a few
/// tens of kilobytes.
inline constexpr std::size_t kMaxLimitsFileSize = 1 << 20;

/// At most this many faults are listed; a last one says how many more there were.
inline constexpr std::size_t kMaxLimitsIssues = 100;

/// Parses and validates the text of a limits file. Top-level keys are parameter keys,
/// `spacecraft` (a map of spacecraft name to entries of parameter keys) and `stale_after_s`
/// (seconds, above 0). An entry has `red` and `yellow` ([low, high], either end null for
/// none; the band itself null for none) and `persistence` (1 to 1000, default 1). Faults:
/// an unknown key (with the nearest known one suggested), a non-number, low above high, a
/// yellow end outside the red band, a bad persistence, an unknown spacecraft, a key given
/// twice; the text not being YAML, not UTF-8 text, empty or too large. Any fault refuses
/// the whole file.
LimitsLoadResult ParseLimits(std::string_view text);

/// Reads and parses the limits file at `path`; a file that cannot be read is one fault.
LimitsLoadResult LoadLimitsFile(const std::filesystem::path& path);

/// "PATH:LINE:COLUMN: message" (the place left out where unknown), for messages.
std::string FormatLimitsIssue(std::string_view path, const LimitsIssue& issue);

/// The known word nearest to `word` by edit distance, when near enough to be a likely typo;
/// empty otherwise.
std::string_view NearestWord(std::string_view word, const std::vector<std::string_view>& known);

}  // namespace kestrova
