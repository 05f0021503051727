// SPDX-License-Identifier: GPL-3.0-or-later
#include "telemetry/parameter_catalogue.h"

namespace kestrova {

namespace {

constexpr bool IsSnakeCase(std::string_view key) {
  if (key.empty() || key.front() < 'a' || key.front() > 'z' || key.back() == '_') return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok || (c == '_' && key[i - 1] == '_')) return false;
  }
  return true;
}

constexpr bool RowsAreInIndexOrder() {
  for (int i = 0; i < kParameterCount; ++i) {
    if (kParameterCatalogue[i].index != i) return false;
  }
  return true;
}

constexpr bool KeysAreUniqueSnakeCase() {
  for (int i = 0; i < kParameterCount; ++i) {
    if (!IsSnakeCase(kParameterCatalogue[i].key)) return false;
    for (int j = i + 1; j < kParameterCount; ++j) {
      if (kParameterCatalogue[i].key == kParameterCatalogue[j].key) return false;
    }
  }
  return true;
}

// Types 1..kBeaconTypeCount own contiguous ranges of the index, in type order.
constexpr bool TypesAreContiguous() {
  int type = 1;
  for (const ParameterInfo& p : kParameterCatalogue) {
    if (p.type == type + 1) ++type;
    if (p.type != type) return false;
  }
  return type == kBeaconTypeCount;
}

// Every triple is X, Y, Z on three neighbouring indexes of one type.
constexpr bool TriplesAreWhole() {
  for (int i = 0; i < kParameterCount; ++i) {
    const ParameterInfo& p = kParameterCatalogue[i];
    if (p.axis != Axis::kX) continue;
    if (i + 2 >= kParameterCount) return false;
    const ParameterInfo& y = kParameterCatalogue[i + 1];
    const ParameterInfo& z = kParameterCatalogue[i + 2];
    if (y.axis != Axis::kY || z.axis != Axis::kZ || y.type != p.type || z.type != p.type) {
      return false;
    }
  }
  for (int i = 0; i < kParameterCount; ++i) {
    const auto first = TriadFirst(i);
    if (first && kParameterCatalogue[*first].axis != Axis::kX) return false;
  }
  return true;
}

// A parameter on a tab has a cell of its own there; a hidden one has none.
constexpr bool CellsAreUnique() {
  for (int i = 0; i < kParameterCount; ++i) {
    const ParameterInfo& p = kParameterCatalogue[i];
    if ((p.tab == Tab::kHidden) != (p.row < 0)) return false;
    if (p.tab != Tab::kHidden && (p.column < 0 || p.column > 2)) return false;
    for (int j = i + 1; j < kParameterCount; ++j) {
      const ParameterInfo& q = kParameterCatalogue[j];
      if (p.tab != Tab::kHidden && p.tab == q.tab && p.row == q.row && p.column == q.column) {
        return false;
      }
    }
  }
  return true;
}

static_assert(RowsAreInIndexOrder(), "row i describes parameter i");
static_assert(KeysAreUniqueSnakeCase(), "keys are unique snake_case names");
static_assert(TypesAreContiguous(), "each beacon type owns one contiguous range");
static_assert(TriplesAreWhole(), "X/Y/Z triples are whole");
static_assert(CellsAreUnique(), "no two parameters share a place on a tab");

}  // namespace

}  // namespace kestrova
