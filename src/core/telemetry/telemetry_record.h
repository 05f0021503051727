// SPDX-License-Identifier: GPL-3.0-or-later
// One decoded beacon, and the fixed store of 1000 records per beacon type.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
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
/// rising past the capacity, so the summary can say how many beacons arrived; every reader
/// works on the stored records only. A full store keeps the first 1000 records of a load;
/// in rolling mode (live reception) it keeps the newest 1000, dropping the oldest.
///
/// In rolling mode an append only moves the ring's start; the first read after appends
/// rotates the slots back into order (at most 1000 records, once), so an append never
/// shifts the store. So in rolling mode the slot Append() returns may move at the next
/// Slot() or Records(); what those return stays put until the next Append, Reset or
/// SetRolling.
class RecordStore {
 public:
  static constexpr int kCapacity = 1000;

  RecordStore() : slots_(kCapacity) {}

  /// Beacons counted since the last reset, stored or not.
  std::int64_t Count() const { return count_; }
  /// Records that exist: min(Count(), 1000).
  int StoredCount() const { return count_ < kCapacity ? static_cast<int>(count_) : kCapacity; }
  /// Beacons counted but not stored: the newest ones, or in rolling mode the oldest, so
  /// Slot(1) then holds beacon number Dropped() + 1 since the reset.
  std::int64_t Dropped() const { return count_ - StoredCount(); }

  /// Whether a full store drops its oldest record for each new one.
  bool Rolling() const { return rolling_; }
  /// Switches rolling mode; the records stay, in order.
  void SetRolling(bool rolling) {
    Unroll();
    rolling_ = rolling;
  }

  /// Sets the count to 0; the slots keep what they hold, in order.
  void Reset() {
    Unroll();
    count_ = 0;
  }

  /// Sets the count to 0 and empties every slot, so that nothing of the records before can
  /// be shown or written as if it were current.
  void Clear() {
    head_ = 0;
    count_ = 0;
    std::fill(slots_.begin(), slots_.end(), TelemetryRecord{});
  }

  /// Raises the count and returns the slot to fill: the next free one, in rolling mode the
  /// oldest record's once the store is full, else nullptr when the store is full.
  TelemetryRecord* Append() {
    ++count_;
    if (count_ <= kCapacity) return &slots_[count_ - 1];
    return rolling_ ? Roll() : nullptr;
  }

  /// Slot n (1..1000) in the order of the records, oldest first, whatever the count;
  /// nullptr outside that range.
  const TelemetryRecord* Slot(std::int64_t n) const {
    if (n < 1 || n > kCapacity) return nullptr;
    Unroll();
    return &slots_[n - 1];
  }

  /// The stored records, oldest first.
  std::span<const TelemetryRecord> Records() const {
    Unroll();
    return {slots_.data(), std::size_t(StoredCount())};
  }

 private:
  // Overwrites the oldest record in place: the ring's start moves on by one.
  TelemetryRecord* Roll() {
    TelemetryRecord* oldest = &slots_[head_];
    if (++head_ == std::size_t(kCapacity)) head_ = 0;
    return oldest;
  }
  // Puts the oldest record back into slot 1, so the records are contiguous again.
  void Unroll() const {
    if (head_ == 0) return;
    std::rotate(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(head_), slots_.end());
    head_ = 0;
  }

  // Mutable for the reads: the lazy rotation changes where records lie, not what is stored.
  mutable std::vector<TelemetryRecord> slots_;
  mutable std::size_t head_ = 0;  // slot of the oldest record; nonzero only when rolling
  std::int64_t count_ = 0;
  bool rolling_ = false;
};

}  // namespace kestrova
