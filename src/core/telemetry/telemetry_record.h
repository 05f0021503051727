// SPDX-License-Identifier: GPL-3.0-or-later
// One decoded beacon, and the fixed store of 1000 records per beacon type.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "telemetry/parameter_catalogue.h"

namespace kestrova {

/// One decoded housekeeping beacon. Texts made from frame bytes are kept as those bytes
/// (Windows-1252).
struct TelemetryRecord {
  std::string SwVersion;  // type 1 only: 32 bytes, NULs kept
  std::int16_t SpacecraftId = 0;
  std::string ObcTimestamp;
  std::string RxTimestamp;
  /// The on-board time as milliseconds since 1970-01-01 UTC: the OBC clock for type 1, the
  /// day count and milliseconds of the header for the other types.
  std::int64_t ObcTimeMs = 0;
  std::array<double, kParameterCount> Values{};
};

/// The records of one beacon type: 1000 preallocated slots and a count. The count goes on
/// rising past the capacity while nothing more is stored, so the summary can say how many
/// beacons arrived; every reader works on the stored records only.
class RecordStore {
 public:
  static constexpr int kCapacity = 1000;

  RecordStore() : slots_(kCapacity) {}

  /// Beacons counted since the last reset, stored or not.
  std::int64_t Count() const { return count_; }
  /// Records that exist: min(Count(), 1000).
  int StoredCount() const { return count_ < kCapacity ? static_cast<int>(count_) : kCapacity; }
  /// Beacons that arrived after the store was full.
  std::int64_t Dropped() const { return count_ - StoredCount(); }

  /// Sets the count to 0; the slots keep what they hold.
  void Reset() { count_ = 0; }

  /// Raises the count and returns the slot to fill, or nullptr when the store is full.
  TelemetryRecord* Append() {
    ++count_;
    return count_ <= kCapacity ? &slots_[count_ - 1] : nullptr;
  }

  /// Slot n (1..1000), whatever the count; nullptr outside that range.
  const TelemetryRecord* Slot(std::int64_t n) const {
    return (n >= 1 && n <= kCapacity) ? &slots_[n - 1] : nullptr;
  }

  /// The stored records of the current load, in decoding order.
  std::span<const TelemetryRecord> Records() const {
    return {slots_.data(), std::size_t(StoredCount())};
  }

 private:
  std::vector<TelemetryRecord> slots_;
  std::int64_t count_ = 0;
};

}  // namespace kestrova
