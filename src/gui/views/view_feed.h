// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds what the reader reports into the debug and payload views: collected per file and
// appended in one go, held back while a view cannot be seen, and kept within each view's
// limit (the newest lines or characters stay).
#pragma once

#include <functional>
#include <string>

#include "kiss/kiss_reader.h"
#include "text/line_buffer.h"

class QPlainTextEdit;
class QString;

namespace kestrova {

/// The newest lines the debug view and the payload hex view keep, and the characters of
/// the payload text view. A full debug view holds some 30 million characters.
inline constexpr int kLogViewMaxLines = 100000;
inline constexpr std::size_t kLogViewMaxBytes = 64u << 20;
inline constexpr int kPayloadHexMaxLines = 10000;
inline constexpr int kPayloadTextMaxChars = 100000;

/// Appends `lines` (one or more, without a final line end) to `view`, then removes the
/// oldest lines beyond `maxLines`.
void AppendLinesCapped(QPlainTextEdit* view, const QString& lines, int maxLines);
/// Appends `text` to the last line of `view` without a line break, then removes the oldest
/// characters beyond `maxChars`.
void AppendRunOnCapped(QPlainTextEdit* view, const QString& text, int maxChars);

class ViewFeed : public ReaderSink {
 public:
  ViewFeed(QPlainTextEdit* logView, QPlainTextEdit* hexView, QPlainTextEdit* textView)
      : logView_(logView), hexView_(hexView), textView_(textView) {}

  void OnLogLine(std::string_view line) override { log_.Append(line); }
  void OnPayloadFrame(std::string_view hex, std::string_view text) override;

  /// Hears of every beacon read: `stored` when it went into its store, else its store was
  /// full. With an observer, readers made from then on decode beacons beyond full stores too.
  using BeaconObserver = std::function<void(int type, const TelemetryRecord& record, bool stored)>;
  void SetBeaconObserver(BeaconObserver observer) { observer_ = std::move(observer); }
  void OnBeacon(int type, const TelemetryRecord* record, std::uint64_t) override {
    if (observer_ && record) observer_(type, *record, true);
  }
  bool WantsBeaconsBeyondStores() const override { return static_cast<bool>(observer_); }
  void OnBeaconBeyondStore(int type, const TelemetryRecord& record) override {
    if (observer_) observer_(type, record, false);
  }

  /// Appends what was collected to the views; with `visibleOnly`, only to views that can
  /// be seen now, the others keep theirs for later.
  void Flush(bool visibleOnly);

  /// Adds a line of the program's own to the frame log, after the frames collected so far
  /// (what a file held besides frames: lines skipped, a file refused).
  void AddNote(const QString& line);

 private:
  QPlainTextEdit* logView_;
  QPlainTextEdit* hexView_;
  QPlainTextEdit* textView_;
  BoundedLineBuffer log_{kLogViewMaxLines, kLogViewMaxBytes};
  BoundedLineBuffer payloadHex_{kPayloadHexMaxLines, kLogViewMaxBytes};
  std::string payloadText_;
  BeaconObserver observer_;
};

}  // namespace kestrova
