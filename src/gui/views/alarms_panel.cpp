// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/alarms_panel.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "telemetry/beacon_layouts.h"
#include "telemetry/value_text.h"
#include "text/date_time.h"
#include "text/number_text.h"
#include "views/row_table.h"

namespace kestrova {

namespace {

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString TimeText(std::int64_t ms) {
  if (ms == kNoTime) return QStringLiteral("-");
  std::int64_t seconds = ms / 1000;
  if (ms % 1000 < 0) --seconds;
  const auto date = UnixTimeToDate(static_cast<double>(seconds));
  return date ? QString::fromStdString(IsoDateTimeText(*date)) : QStringLiteral("-");
}

QString SpacecraftText(int id) {
  const std::string_view name = SpacecraftName(id);
  return name.empty() ? QObject::tr("spacecraft %1").arg(id) : Utf8(name);
}

QString WithUnit(int index, const QString& number) {
  const std::string_view unit = Parameter(index).unit;
  return unit.empty() ? number : number + ' ' + Utf8(unit);
}

}  // namespace

class AlarmsModel : public QAbstractTableModel {
 public:
  AlarmsModel(const char& separator, QObject* parent)
      : QAbstractTableModel(parent), separator_(separator) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(alarms_.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : AlarmsPanel::kColumnCount;
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kTitles[] = {QT_TR_NOOP("State"),       QT_TR_NOOP("Spacecraft"),
                                          QT_TR_NOOP("Key"),         QT_TR_NOOP("Caption"),
                                          QT_TR_NOOP("Value"),       QT_TR_NOOP("Limit crossed"),
                                          QT_TR_NOOP("First (UTC)"), QT_TR_NOOP("Last (UTC)"),
                                          QT_TR_NOOP("Count"),       QT_TR_NOOP("Acknowledged")};
    return section >= 0 && section < AlarmsPanel::kColumnCount ? tr(kTitles[section]) : QVariant();
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount({})) return {};
    const Alarm& a = alarms_[static_cast<std::size_t>(index.row())];
    switch (role) {
      case Qt::DisplayRole:
        return Text(a, index.column());
      case Qt::ToolTipRole:
        if (index.column() == AlarmsPanel::kAcknowledged && !a.acknowledged) {
          return tr("Not acknowledged: select the row and press Acknowledge");
        }
        return Text(a, index.column());
      case Qt::BackgroundRole:
        return index.column() == AlarmsPanel::kState ? QVariant(LimitStateTint(a.state))
                                                     : QVariant();
      case Qt::ForegroundRole:
        return index.column() == AlarmsPanel::kState ? QVariant(QColor(Qt::black)) : QVariant();
      case Qt::FontRole:
        if (!a.acknowledged) {  // what still asks for a look stands out, in any colours
          QFont bold;
          bold.setBold(true);
          return bold;
        }
        return {};
      case Qt::TextAlignmentRole:
        return index.column() == AlarmsPanel::kCount || index.column() == AlarmsPanel::kValue
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant();
      default:
        return {};
    }
  }

  void Set(std::vector<Alarm> alarms) {
    beginResetModel();
    alarms_ = std::move(alarms);
    endResetModel();
  }
  const std::vector<Alarm>& Alarms() const { return alarms_; }

 private:
  QString Text(const Alarm& a, int column) const {
    switch (column) {
      case AlarmsPanel::kState:
        return LimitStateWord(a.state);
      case AlarmsPanel::kSpacecraft:
        return SpacecraftText(a.spacecraftId);
      case AlarmsPanel::kKey:
        return Utf8(Parameter(a.index).key);
      case AlarmsPanel::kCaption:
        return Utf8(Parameter(a.index).caption);
      case AlarmsPanel::kValue:
        return WithUnit(a.index, QString::fromStdString(ValueText(a.index, a.value, separator_)));
      case AlarmsPanel::kLimit:
        if (!a.crossed) return {};
        return tr("%1 %2 %3")
            .arg(LimitStateWord(a.crossed->state), a.crossed->high ? tr("high") : tr("low"),
                 WithUnit(a.index,
                          QString::fromStdString(FormatNumber(a.crossed->limit, separator_))));
      case AlarmsPanel::kFirst:
        return TimeText(a.firstMs);
      case AlarmsPanel::kLast:
        return TimeText(a.lastMs);
      case AlarmsPanel::kCount:
        return QString::number(a.count);
      case AlarmsPanel::kAcknowledged:
        return a.acknowledged ? tr("yes") : tr("no");
      default:
        return {};
    }
  }

  const char& separator_;
  std::vector<Alarm> alarms_;
};

AlarmsPanel::AlarmsPanel(QWidget* parent)
    : QWidget(parent),
      model_(new AlarmsModel(separator_, this)),
      view_(new QTableView(this)),
      summary_(new QLabel(this)),
      acknowledge_(new QPushButton(tr("&Acknowledge"), this)),
      acknowledgeAll_(new QPushButton(tr("Acknowledge A&ll"), this)) {
  view_->setObjectName("alarmsTable");
  view_->setModel(model_);
  SetUpRowTable(view_);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  view_->horizontalHeader()->setStretchLastSection(true);
  summary_->setObjectName("alarmsSummary");
  acknowledge_->setObjectName("acknowledgeAlarms");
  acknowledge_->setToolTip(
      tr("Acknowledge the selected alarms; they stay listed until the "
         "values are back in limits, and are listed as new again if "
         "they turn more severe"));
  acknowledgeAll_->setObjectName("acknowledgeAllAlarms");
  connect(acknowledge_, &QPushButton::clicked, this, [this] {
    const std::vector<AlarmKey> keys = SelectedAlarms();
    if (!keys.empty()) emit AcknowledgeRequested(keys);
  });
  connect(acknowledgeAll_, &QPushButton::clicked, this, &AlarmsPanel::AcknowledgeAllRequested);
  connect(view_, &QTableView::activated, this, [this](const QModelIndex& index) {
    if (index.row() < RowCount()) emit ParameterChosen(AlarmAt(index.row()).index);
  });
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { acknowledge_->setEnabled(!SelectedAlarms().empty()); });

  auto* buttons = new QHBoxLayout();
  buttons->addWidget(summary_, 1);
  buttons->addWidget(acknowledge_);
  buttons->addWidget(acknowledgeAll_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(buttons);
  layout->addWidget(view_);
  UpdateSummary();
}

AlarmsPanel::~AlarmsPanel() = default;

void AlarmsPanel::SetLimitsFile(const QString& path) {
  file_ = path;
  UpdateSummary();
}

void AlarmsPanel::SetAlarms(std::vector<Alarm> alarms) {
  // The rows selected before are selected again, wherever their alarms now stand.
  const std::vector<AlarmKey> selected = SelectedAlarms();
  const QModelIndex current = view_->currentIndex();
  std::optional<AlarmKey> currentKey;
  if (current.isValid() && current.row() < RowCount()) {
    currentKey = AlarmKey{AlarmAt(current.row()).spacecraftId, AlarmAt(current.row()).index};
  }
  model_->Set(std::move(alarms));
  QItemSelection selection;
  for (int r = 0; r < RowCount(); ++r) {
    const AlarmKey key{AlarmAt(r).spacecraftId, AlarmAt(r).index};
    if (std::find(selected.begin(), selected.end(), key) != selected.end()) {
      selection.select(model_->index(r, 0), model_->index(r, kColumnCount - 1));
    }
    if (currentKey && key == *currentKey) {
      view_->selectionModel()->setCurrentIndex(model_->index(r, 0), QItemSelectionModel::NoUpdate);
    }
  }
  view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  UpdateSummary();
}

const Alarm& AlarmsPanel::AlarmAt(int row) const {
  return model_->Alarms()[static_cast<std::size_t>(row)];
}

int AlarmsPanel::RowCount() const { return static_cast<int>(model_->Alarms().size()); }

std::vector<AlarmKey> AlarmsPanel::SelectedAlarms() const {
  std::vector<AlarmKey> keys;
  for (const QModelIndex& row : view_->selectionModel()->selectedRows()) {
    if (row.row() < RowCount())
      keys.push_back({AlarmAt(row.row()).spacecraftId, AlarmAt(row.row()).index});
  }
  return keys;
}

void AlarmsPanel::UpdateSummary() {
  int red = 0;
  int unacknowledged = 0;
  for (const Alarm& a : model_->Alarms()) {
    red += a.state == LimitState::kRed ? 1 : 0;
    unacknowledged += a.acknowledged ? 0 : 1;
  }
  const int all = RowCount();
  if (file_.isEmpty()) {
    summary_->setText(tr("No limits file: File → Open Limits… chooses one."));
  } else if (all == 0) {
    summary_->setText(tr("All values within limits."));
  } else {
    summary_->setText(tr("%1 out of limits: %2 red, %3 yellow; %4 not acknowledged")
                          .arg(all)
                          .arg(red)
                          .arg(all - red)
                          .arg(unacknowledged));
  }
  summary_->setToolTip(file_.isEmpty() ? QString() : QDir::toNativeSeparators(file_));
  acknowledge_->setEnabled(!SelectedAlarms().empty());
  acknowledgeAll_->setEnabled(unacknowledged > 0);
}

}  // namespace kestrova
