// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/view_feed.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "views/frame_text.h"

namespace kestrova {

namespace {

void FlushLines(QPlainTextEdit* view, BoundedLineBuffer& lines, int maxLines) {
  if (lines.Lines() == 0) return;
  std::string text = lines.Text();
  text.pop_back();  // the view starts each append on a line of its own
  AppendLinesCapped(view, FromCp1252(text), maxLines);
  lines.Clear();
}

}  // namespace

// One removal of the oldest lines costs far less than the view's own per-line limit.
void AppendLinesCapped(QPlainTextEdit* view, const QString& lines, int maxLines) {
  view->appendPlainText(lines);
  QTextDocument* doc = view->document();
  const int excess = doc->blockCount() - maxLines;
  if (excess <= 0) return;
  QTextCursor cut(doc);
  cut.setPosition(doc->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
  cut.removeSelectedText();
}

void AppendRunOnCapped(QPlainTextEdit* view, const QString& text, int maxChars) {
  QTextDocument* doc = view->document();
  QTextCursor end(doc);
  end.movePosition(QTextCursor::End);
  end.insertText(text);
  const int excess = doc->characterCount() - 1 - maxChars;
  if (excess <= 0) return;
  QTextCursor cut(doc);
  cut.setPosition(excess, QTextCursor::KeepAnchor);
  cut.removeSelectedText();
}

void ViewFeed::OnPayloadFrame(std::string_view hex, std::string_view text) {
  payloadHex_.Append(hex);
  payloadText_ += text;
  if (payloadText_.size() > 2 * kPayloadTextMaxChars) {
    payloadText_.erase(0, payloadText_.size() - kPayloadTextMaxChars);
  }
}

void ViewFeed::AddNote(const QString& line) {
  FlushLines(logView_, log_, kLogViewMaxLines);
  AppendLinesCapped(logView_, line, kLogViewMaxLines);
}

void ViewFeed::Flush(bool visibleOnly) {
  if (!visibleOnly || logView_->isVisible()) FlushLines(logView_, log_, kLogViewMaxLines);
  if (!visibleOnly || hexView_->isVisible()) FlushLines(hexView_, payloadHex_, kPayloadHexMaxLines);
  if (!payloadText_.empty() && (!visibleOnly || textView_->isVisible())) {
    AppendRunOnCapped(textView_, FromCp1252(payloadText_), kPayloadTextMaxChars);
    payloadText_.clear();
  }
}

}  // namespace kestrova
