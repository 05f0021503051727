// SPDX-License-Identifier: GPL-3.0-or-later
// The labels that tell whose record the panel shows: the time span of its store, the
// spacecraft, the receive and on-board times, and (on the OBC/ADCS tab) the software version.
#pragma once

#include "telemetry/telemetry_record.h"

class QLabel;
class QWidget;

namespace kestrova {

class RecordHeader {
 public:
  /// Makes the labels on `client` and the version label on `obcPage`, with their original
  /// object names; the client layout places them.
  RecordHeader(QWidget* client, QWidget* obcPage);

  /// Tells of record `n` of `store`: empty texts when the store holds no such record, nothing
  /// changed beyond the store's capacity.
  void Show(const RecordStore& store, int n);

 private:
  QLabel* timeSpan_;
  QLabel* spacecraft_;
  QLabel* rxTime_;
  QLabel* obcTime_;
  QLabel* swVersion_;
};

}  // namespace kestrova
