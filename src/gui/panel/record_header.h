// SPDX-License-Identifier: GPL-3.0-or-later
// The labels that tell whose record the panel shows: the time span of its store, the
// spacecraft, the receive and on-board times, and (on the OBC/ADCS tab) the software version.
#pragma once

#include <optional>
#include <string>

#include "presentation/record_selection.h"
#include "telemetry/telemetry_record.h"

class QLabel;
class QString;
class QWidget;

namespace kestrova {

class RecordHeader {
 public:
  /// Makes the labels on `client` and the version label on `obcPage`, with their original
  /// object names; the client layout places them.
  RecordHeader(QWidget* client, QWidget* obcPage);

  /// Tells of record `n` of beacon type `type` as `selection` numbers them: empty texts when
  /// there is no such record; with all records, nothing changed beyond the store's capacity.
  void Show(const RecordSelection& selection, int type, int n);
  /// Tells of one beacon of the history: its spacecraft, times and version (UTF-8), and where
  /// it comes from in place of a store's time span.
  void ShowBeacon(const std::string& spacecraft, const QString& rxTime, const QString& obcTime,
                  const std::optional<std::string>& swVersion, const QString& origin);

 private:
  QLabel* timeSpan_;
  QLabel* spacecraft_;
  QLabel* rxTime_;
  QLabel* obcTime_;
  QLabel* swVersion_;
};

}  // namespace kestrova
