// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/record_selection.h"

namespace kestrova {

int RecordSelection::Count(int type) const {
  const RecordStore& store = state_.Store(type);
  if (!spacecraftId_) return store.StoredCount();
  int count = 0;
  for (const TelemetryRecord& r : store.Records()) count += r.SpacecraftId == *spacecraftId_;
  return count;
}

int RecordSelection::SlotOf(int type, int n) const {
  const RecordStore& store = state_.Store(type);
  if (n < 1) return 0;
  if (!spacecraftId_) return n <= store.StoredCount() ? n : 0;
  int seen = 0;
  const auto records = store.Records();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].SpacecraftId == *spacecraftId_ && ++seen == n) return static_cast<int>(i) + 1;
  }
  return 0;
}

const TelemetryRecord* RecordSelection::Record(int type, int n) const {
  const int slot = SlotOf(type, n);
  return slot > 0 ? state_.Store(type).Slot(slot) : nullptr;
}

std::array<const TelemetryRecord*, kBeaconTypeCount + 1> RecordSelection::RecordsAt(int n) const {
  std::array<const TelemetryRecord*, kBeaconTypeCount + 1> records{};
  for (int type = 1; type <= kBeaconTypeCount; ++type) records[type] = Record(type, n);
  return records;
}

std::vector<const TelemetryRecord*> RecordSelection::Records(int type) const {
  std::vector<const TelemetryRecord*> out;
  const auto records = state_.Store(type).Records();
  out.reserve(records.size());
  for (const TelemetryRecord& r : records) {
    if (!spacecraftId_ || r.SpacecraftId == *spacecraftId_) out.push_back(&r);
  }
  return out;
}

}  // namespace kestrova
