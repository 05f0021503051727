// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the newest lines of a text within a number of lines and of bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova {

class BoundedLineBuffer {
 public:
  BoundedLineBuffer(std::size_t maxLines, std::size_t maxBytes)
      : maxLines_(maxLines), maxBytes_(maxBytes) {}

  /// Adds a line (without its line end); the oldest lines go when a limit is passed.
  void Append(std::string_view line);
  /// The kept lines, each ended by "\n".
  const std::string& Text();
  std::size_t Lines() const { return lines_; }
  /// Lines that were dropped to stay within the limits since the last Clear().
  std::size_t Dropped() const { return dropped_; }
  void Clear();

 private:
  void Trim(std::size_t maxLines, std::size_t maxBytes);

  std::size_t maxLines_;
  std::size_t maxBytes_;
  std::string text_;
  std::size_t lines_ = 0;
  std::size_t dropped_ = 0;
};

}  // namespace kestrova
