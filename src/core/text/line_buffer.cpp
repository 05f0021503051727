// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/line_buffer.h"

namespace kestrova {

void BoundedLineBuffer::Append(std::string_view line) {
  text_ += line;
  text_ += '\n';
  ++lines_;
  // Trimming only once the text holds twice what is kept makes each line cost O(1).
  if (lines_ > 2 * maxLines_ || text_.size() > 2 * maxBytes_) Trim(maxLines_, maxBytes_);
}

const std::string& BoundedLineBuffer::Text() {
  Trim(maxLines_, maxBytes_);
  return text_;
}

void BoundedLineBuffer::Clear() {
  text_.clear();
  lines_ = 0;
  dropped_ = 0;
}

void BoundedLineBuffer::Trim(std::size_t maxLines, std::size_t maxBytes) {
  std::size_t cut = 0;
  while (lines_ > 0 && (lines_ > maxLines || text_.size() - cut > maxBytes)) {
    cut = text_.find('\n', cut) + 1;
    --lines_;
    ++dropped_;
  }
  if (cut > 0) text_.erase(0, cut);
}

}  // namespace kestrova
