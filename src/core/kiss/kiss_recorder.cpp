// SPDX-License-Identifier: GPL-3.0-or-later
#include "kiss/kiss_recorder.h"

#include <cerrno>
#include <cstring>

#include "kiss/kiss_writer.h"

namespace kestrova {

namespace {

// A stream gets its frames in writes of about this size.
constexpr std::size_t kStreamWriteSize = 256 * 1024;

}  // namespace

KissRecorder::KissRecorder(const std::filesystem::path& path)
    : file_(std::fopen(path.c_str(), "ab")), ownsFile_(true) {
  if (!file_) Fail(errno);
}

KissRecorder::KissRecorder(std::FILE* file) : file_(file) {}

KissRecorder::KissRecorder(std::ostream& out) : stream_(&out) {}

KissRecorder::~KissRecorder() { Close(); }

void KissRecorder::Fail(int errorNumber) {
  if (error_.empty()) error_ = errorNumber != 0 ? std::strerror(errorNumber) : "write failed";
}

bool KissRecorder::Flush() {
  if (!Ok()) return false;
  errno = 0;
  if (file_) {
    // One write and a flush per frame: the file never waits in a buffer for the next one.
    if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size() ||
        std::fflush(file_) != 0) {
      Fail(errno);
    }
  } else if (stream_) {
    stream_->write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    stream_->flush();
    if (stream_->fail()) Fail(errno);
  }
  bytes_.clear();
  if (!Ok() && ownsFile_ && file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  return Ok();
}

bool KissRecorder::Close() {
  if (stream_) Flush();
  if (file_ && ownsFile_ && std::fclose(file_) != 0) Fail(errno);
  file_ = nullptr;
  stream_ = nullptr;
  return Ok();
}

void KissRecorder::OnFrame(std::span<const std::uint8_t> frame, std::uint64_t length) {
  if ((!file_ && !stream_) || !Ok()) return;
  if (length > frame.size()) ++cutFrames_;
  AppendKissFrame(bytes_, frame);
  if (stream_) {
    ++frames_;
    if (bytes_.size() >= kStreamWriteSize) Flush();
  } else if (Flush()) {
    ++frames_;
  }
}

TeeSink::TeeSink(ReaderSink* first, ReaderSink* second)
    : first_(first),
      second_(second),
      firstLog_(first && first->WantsLogLines()),
      secondLog_(second && second->WantsLogLines()),
      firstFrames_(first && first->WantsFrames()),
      secondFrames_(second && second->WantsFrames()),
      firstBeyond_(first && first->WantsBeaconsBeyondStores()),
      secondBeyond_(second && second->WantsBeaconsBeyondStores()) {}

void TeeSink::OnFrame(std::span<const std::uint8_t> frame, std::uint64_t length) {
  if (firstFrames_) first_->OnFrame(frame, length);
  if (secondFrames_) second_->OnFrame(frame, length);
}

void TeeSink::OnLogLine(std::string_view line) {
  if (firstLog_) first_->OnLogLine(line);
  if (secondLog_) second_->OnLogLine(line);
}

void TeeSink::OnPayloadFrame(std::string_view hex, std::string_view text) {
  if (first_) first_->OnPayloadFrame(hex, text);
  if (second_) second_->OnPayloadFrame(hex, text);
}

void TeeSink::OnBeacon(int type, const TelemetryRecord* record, std::uint64_t frameNumber) {
  if (first_) first_->OnBeacon(type, record, frameNumber);
  if (second_) second_->OnBeacon(type, record, frameNumber);
}

void TeeSink::OnBeaconBeyondStore(int type, const TelemetryRecord& record) {
  if (firstBeyond_) first_->OnBeaconBeyondStore(type, record);
  if (secondBeyond_) second_->OnBeaconBeyondStore(type, record);
}

void TeeSink::OnReceiveTime(std::string_view rxTimestamp) {
  if (first_) first_->OnReceiveTime(rxTimestamp);
  if (second_) second_->OnReceiveTime(rxTimestamp);
}

}  // namespace kestrova
