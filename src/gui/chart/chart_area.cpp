// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/chart_area.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>

#include "chart/chart_controller.h"
#include "telemetry/beacon_layouts.h"

namespace kestrova {

ChartArea::ChartArea(QWidget* client, const DecoderState& state)
    : QGroupBox(client),
      chart_(new TelemetryChart(this)),
      barChartBox_(new QCheckBox("B", this)),
      timeAxisBox_(new QComboBox(this)),
      spacecraftBox_(new QComboBox(this)),
      controller_(new ChartController(*chart_, state, this)) {
  setObjectName("Frame1");
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  chart_->setObjectName("MSChart1");
  chart_->setFont(client->font());
  barChartBox_->setObjectName("Check1");
  barChartBox_->setFont(client->font());
  barChartBox_->setChecked(true);
  connect(barChartBox_, &QCheckBox::clicked, this, &ChartArea::BarsClicked);

  // Beside "B": what the x axis counts. Records in store order are the default.
  timeAxisBox_->setObjectName("timeAxisBox");
  timeAxisBox_->addItems({tr("records"), tr("receive time"), tr("on-board time")});
  timeAxisBox_->setFont(client->font());
  timeAxisBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  timeAxisBox_->setToolTip(tr("x axis: one step per record, or the time of reception or on board"));
  connect(timeAxisBox_, &QComboBox::currentIndexChanged, this,
          [this](int choice) { SetTimeAxis(static_cast<TimeAxis>(choice)); });

  // Left of that: whose records. Both spacecraft send the same beacons; one of them alone
  // narrows the chart, the browser and the panel to its records.
  spacecraftBox_->setObjectName("spacecraftBox");
  spacecraftBox_->addItem(tr("All"));
  for (const KnownSpacecraft& s : kKnownSpacecraft) {
    spacecraftBox_->addItem(QString::fromLatin1(s.name.data(), qsizetype(s.name.size())), s.id);
  }
  spacecraftBox_->setFont(client->font());
  spacecraftBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  spacecraftBox_->setToolTip(tr("whose records: both spacecraft, or one of them"));
  connect(spacecraftBox_, &QComboBox::activated, this, [this] {
    controller_->SetSpacecraft(Spacecraft());
    emit SpacecraftChosen(Spacecraft());
  });

  connect(chart_, &TelemetryChart::Drawn, this, &ChartArea::OnChartDrawn);
  barChartBox_->installEventFilter(this);
  controller_->SetBarsSource([this] { return Bars(); });
}

bool ChartArea::Bars() const { return barChartBox_->isChecked(); }

void ChartArea::ShowCaption(const QString& caption, const QString& unit) {
  setTitle(unit.isEmpty() ? caption : caption + " (" + unit + ")");
}

void ChartArea::SetTimeAxis(TimeAxis axis) {
  if (timeAxisBox_->currentIndex() != static_cast<int>(axis)) {
    timeAxisBox_->setCurrentIndex(static_cast<int>(axis));
  }
  if (chart_->timeAxis() == axis) return;
  chart_->SetTimeAxis(axis);
  controller_->Redraw();
}

void ChartArea::SetSpacecraft(std::optional<int> spacecraftId) {
  const int at = spacecraftId ? spacecraftBox_->findData(*spacecraftId) : 0;
  spacecraftBox_->setCurrentIndex(std::max(at, 0));
  controller_->SetSpacecraft(Spacecraft());
}

std::optional<int> ChartArea::Spacecraft() const {
  const QVariant id = spacecraftBox_->currentData();
  return id.isValid() ? std::optional(id.toInt()) : std::nullopt;
}

// Wherever the layout puts "B", the x-axis box stands left of it and the spacecraft box left
// of that, each as wide as its longest choice, and the chart's legend leaves room for them.
bool ChartArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == barChartBox_ &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    const QRect box = barChartBox_->geometry();
    const int width = timeAxisBox_->sizeHint().width();
    timeAxisBox_->setGeometry(box.left() - 4 - width, box.top() - 2, width, box.height() + 4);
    const int crafts = spacecraftBox_->sizeHint().width();
    spacecraftBox_->setGeometry(timeAxisBox_->x() - 4 - crafts, box.top() - 2, crafts,
                                box.height() + 4);
    chart_->SetLegendReserve(chart_->geometry().right() - spacecraftBox_->x() + 4);
  }
  return QGroupBox::eventFilter(watched, event);
}

void ChartArea::SetBoxesHidden(bool hidden) { barChartBox_->setHidden(hidden); }

// Records whose time cannot be read stay off a time axis; the frame's tip says how many.
void ChartArea::OnChartDrawn() {
  const int skipped = chart_->SkippedRecords();
  QString tip;
  if (skipped == 1) {
    tip = tr("1 record left out: no receive time of the form YYYY-MM-DD HH:MM:SS");
  } else if (skipped > 1) {
    tip = tr("%1 records left out: no receive time of the form YYYY-MM-DD HH:MM:SS").arg(skipped);
  }
  setToolTip(tip);
}

}  // namespace kestrova
