// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_import.h"

#include "telemetry/decoder_state.h"

namespace kestrova {

void HistoryFrameSink::OnFrame(std::span<const std::uint8_t> frame, std::uint64_t length) {
  ForwardingSink::OnFrame(frame, length);
  if (frame.empty()) return;
  if (frame[0] == kReceiveTimeCommand) {
    // The reader turns the 8-byte form into whole seconds; the milliseconds are kept here
    // and used once the reader has accepted the time.
    pendingMs_.reset();
    if (length == 9 && frame.size() == 9 && frame[1] == 0) {
      std::uint64_t ms = 0;
      for (int i = 1; i <= 8; ++i) ms = (ms << 8) | frame[i];
      pendingMs_ = static_cast<std::int64_t>(ms);
    }
    return;
  }
  if (length < 2) return;  // the command byte alone carries no frame
  if (length > frame.size()) {
    recorder_.Skip();  // the reader shows only the start of a frame this long
    return;
  }
  recorder_.Add(frame.subspan(1), rx_);
}

void HistoryFrameSink::OnReceiveTime(std::string_view rxTimestamp) {
  rx_ = HistoryRxTime::FromText(rxTimestamp);
  if (pendingMs_ && rx_.ms && *pendingMs_ / 1000 * 1000 == *rx_.ms) rx_.ms = *pendingMs_;
  pendingMs_.reset();
  ForwardingSink::OnReceiveTime(rxTimestamp);
}

void ArchiveHistoryAdapter::OnArchiveLine(std::int64_t timeUs, std::span<const std::uint8_t> bytes,
                                          std::string_view station) {
  std::int64_t ms = timeUs / 1000;
  if (timeUs % 1000 < 0) --ms;
  Recorder().Add(bytes, HistoryRxTime::FromMs(ms), station);
}

void ArchiveHistoryAdapter::OnReceptionSource(const ReceptionSource& source) {
  replayed_ = true;
  HistoryFrameSink::OnReceptionSource(source);
}

void ArchiveHistoryAdapter::OnFrame(std::span<const std::uint8_t> frame, std::uint64_t length) {
  if (replayed_ && !frame.empty() && frame[0] != kReceiveTimeCommand) {
    replayed_ = false;  // recorded from its lines already
    ForwardingSink::OnFrame(frame, length);
    return;
  }
  HistoryFrameSink::OnFrame(frame, length);
}

HistoryImportResult ImportFileIntoHistory(const std::filesystem::path& path, HistoryStore& store,
                                          std::size_t batchFrames) {
  HistoryImportResult result;
  std::error_code ec;
  std::filesystem::path source = std::filesystem::absolute(path, ec);
  if (ec) source = path;
  HistoryRecorder recorder(store, source.string(), batchFrames);
  {
    DecoderState state;
    // KISS frames reach the adapter as a reader sink; every line of an archive as its
    // observer, which records it with its own time and station. Nothing is shown, so the
    // archive's distinct frames need not be decoded again.
    ArchiveHistoryAdapter sink(recorder);
    InputLoad load(state, &sink, BeaconTarget::kStream);
    load.SetLineObserver(&sink);
    const InputLoadResult r = load.Read(path);
    result.kind = r.kind;
    result.readOk = r.ok;
    result.readError = r.error;
    result.archive = r.archive;
  }
  if (!recorder.Failed()) recorder.Commit();
  result.counts = recorder.Counts();
  result.recordOk = !recorder.Failed();
  result.recordError = recorder.Error();
  return result;
}

}  // namespace kestrova
