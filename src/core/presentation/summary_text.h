// SPDX-License-Identifier: GPL-3.0-or-later
// The per-type line that ends a load and that a live session keeps up to date.
#pragma once

#include <string>

#include "telemetry/telemetry_record.h"

namespace kestrova {

/// "type N: C", and " (K kept)" when the store could not keep every beacon it counted.
inline std::string StoreSummaryLine(int type, const RecordStore& store) {
  std::string line = "type " + std::to_string(type) + ": " + std::to_string(store.Count());
  if (store.Dropped() > 0) line += " (" + std::to_string(store.StoredCount()) + " kept)";
  return line;
}

}  // namespace kestrova
