// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/kiss_copy_sink.h"

#include "kiss/kiss_writer.h"

namespace kestrova {

namespace {
constexpr std::size_t kFlushSize = 256 * 1024;
}  // namespace

KissCopySink::~KissCopySink() { Flush(); }

void KissCopySink::OnFrame(std::span<const std::uint8_t> frame, std::uint64_t length) {
  ++frames_;
  if (length > frame.size()) ++cutFrames_;
  AppendKissFrame(pending_, frame);
  if (pending_.size() >= kFlushSize) Flush();
}

bool KissCopySink::Flush() {
  if (!pending_.empty()) {
    out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    pending_.clear();
  }
  out_.flush();
  return !out_.fail();
}

}  // namespace kestrova
