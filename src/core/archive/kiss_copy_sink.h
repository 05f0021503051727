// SPDX-License-Identifier: GPL-3.0-or-later
// Writes every frame a reader is shown back out as KISS: a SatNOGS archive becomes an
// ordered, de-duplicated KISS file with its receive-time frames, and a KISS file is copied
// frame by frame.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "kiss/kiss_reader.h"

namespace kestrova {

/// A reader sink that appends each frame (receive-time frames included) to `out` in KISS
/// framing. The reader shows at most the first 32 769 bytes of a frame (command byte
/// included): longer frames are written cut to that length and counted in CutFrames().
class KissCopySink : public ReaderSink {
 public:
  explicit KissCopySink(std::ostream& out) : out_(out) {}
  /// Writes what is still buffered.
  ~KissCopySink() override;
  KissCopySink(const KissCopySink&) = delete;
  KissCopySink& operator=(const KissCopySink&) = delete;

  bool WantsLogLines() const override { return false; }
  bool WantsFrames() const override { return true; }
  void OnFrame(std::span<const std::uint8_t> frame, std::uint64_t length) override;

  /// Writes what is buffered to the stream; false when the stream has failed.
  bool Flush();
  /// Frames written.
  std::uint64_t Frames() const { return frames_; }
  /// Frames written shorter than they were, because the reader showed only their start.
  std::uint64_t CutFrames() const { return cutFrames_; }

 private:
  std::ostream& out_;
  std::string pending_;
  std::uint64_t frames_ = 0;
  std::uint64_t cutFrames_ = 0;
};

}  // namespace kestrova
