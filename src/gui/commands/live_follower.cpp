// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/live_follower.h"

#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "presentation/summary_text.h"

namespace kestrova {

LiveFollower::LiveFollower(const DecoderState& state, QScrollBar& browser, QListWidget& summary,
                           QObject* parent)
    : QObject(parent), state_(state), browser_(browser), summary_(summary) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &LiveFollower::Refresh);
}

void LiveFollower::Start() {
  dropped_.fill(0);
  {
    const QSignalBlocker block(&browser_);
    browser_.setRange(1, 1);
    browser_.setValue(1);
  }
  lines_.clear();
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    summary_.addItem(QString::fromStdString(StoreSummaryLine(type, state_.Store(type))));
    lines_.push_back(summary_.item(summary_.count() - 1));
  }
  lastRefresh_.invalidate();
}

void LiveFollower::FramesArrived() {
  if (!lastRefresh_.isValid() || lastRefresh_.elapsed() >= kPeriodMs) {
    Refresh();
  } else if (!timer_.isActive()) {
    timer_.start(kPeriodMs - static_cast<int>(lastRefresh_.elapsed()));
  }
}

int LiveFollower::FollowedRecord(int position, int maximum, int stored, std::int64_t droppedSince) {
  const int count = std::max(stored, 1);
  if (position >= maximum) return count;
  return static_cast<int>(std::clamp<std::int64_t>(position - droppedSince, 1, count));
}

void LiveFollower::Refresh() {
  timer_.stop();
  lastRefresh_.start();
  const int type = browsedType_();
  const RecordStore& store = state_.Store(type);
  const int stored = count_ ? count_(type) : store.StoredCount();
  const int next = FollowedRecord(browser_.value(), browser_.maximum(), stored,
                                  store.Dropped() - dropped_[type - 1]);
  for (int t = 1; t <= kBeaconTypeCount; ++t) dropped_[t - 1] = state_.Store(t).Dropped();
  {
    const QSignalBlocker block(&browser_);
    browser_.setMaximum(std::max(stored, 1));
    browser_.setValue(next);
  }
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const int t = static_cast<int>(i) + 1;
    lines_[i]->setText(QString::fromStdString(StoreSummaryLine(t, state_.Store(t))));
  }
  emit Refreshed(next);
}

}  // namespace kestrova
