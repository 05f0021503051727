// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/record_header.h"

#include <QLabel>

#include "telemetry/beacon_layouts.h"
#include "views/frame_text.h"

namespace kestrova {

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

RecordHeader::RecordHeader(QWidget* client, QWidget* obcPage)
    : timeSpan_(MakeLabel(client, "Label3")),
      spacecraft_(MakeLabel(client, "Label5")),
      rxTime_(MakeLabel(client, "Label10")),
      obcTime_(MakeLabel(client, "Label6")),
      swVersion_(MakeLabel(obcPage, "Label4")) {
  QFont bold = timeSpan_->font();
  bold.setBold(true);
  timeSpan_->setFont(bold);
  QFont larger = bold;
  larger.setPointSizeF(10);
  spacecraft_->setFont(larger);
  spacecraft_->setStyleSheet("color: blue");
}

void RecordHeader::Show(const RecordStore& store, int n) {
  const TelemetryRecord* record = store.Slot(n);
  if (!record) return;  // no slot beyond the store's capacity
  const auto records = store.Records();
  if (records.empty()) {
    timeSpan_->clear();
  } else {
    timeSpan_->setText("time span: " + FrameText(records.front().RxTimestamp) + " -> " +
                       FrameText(records.back().RxTimestamp));
  }
  if (n > store.StoredCount()) {
    for (QLabel* label : {swVersion_, rxTime_, obcTime_, spacecraft_}) label->clear();
    return;
  }
  swVersion_->setText(FrameText(record->SwVersion));
  rxTime_->setText("RX Timestamp: " + FrameText(record->RxTimestamp));
  obcTime_->setText("OBC Timestamp: " + QString::fromLocal8Bit(record->ObcTimestamp));
  spacecraft_->setText(QString::fromLatin1(SpacecraftName(record->SpacecraftId)));
}

}  // namespace kestrova
