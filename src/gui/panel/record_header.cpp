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

void RecordHeader::Show(const RecordSelection& selection, int type, int n) {
  const RecordStore& store = selection.Store(type);
  if (selection.All() && !store.Slot(n)) return;  // no slot beyond the store's capacity
  const int count = selection.Count(type);
  if (count == 0) {
    timeSpan_->clear();
  } else {
    timeSpan_->setText("time span: " + FrameText(selection.Record(type, 1)->RxTimestamp) + " -> " +
                       FrameText(selection.Record(type, count)->RxTimestamp));
  }
  const TelemetryRecord* record = selection.Record(type, n);
  if (!record) {
    for (QLabel* label : {swVersion_, rxTime_, obcTime_, spacecraft_}) label->clear();
    return;
  }
  swVersion_->setText(FrameText(record->SwVersion));
  rxTime_->setText("RX Timestamp: " + FrameText(record->RxTimestamp));
  obcTime_->setText("OBC Timestamp: " + QString::fromLocal8Bit(record->ObcTimestamp));
  spacecraft_->setText(QString::fromLatin1(SpacecraftName(record->SpacecraftId)));
}

void RecordHeader::ShowBeacon(const std::string& spacecraft, const QString& rxTime,
                              const QString& obcTime, const std::optional<std::string>& swVersion,
                              const QString& origin) {
  timeSpan_->setText(origin);
  spacecraft_->setText(QString::fromStdString(spacecraft));
  rxTime_->setText("RX Timestamp: " + rxTime);
  obcTime_->setText("OBC Timestamp: " + obcTime);
  swVersion_->setText(swVersion ? QString::fromStdString(*swVersion) : QString());
}

}  // namespace kestrova
