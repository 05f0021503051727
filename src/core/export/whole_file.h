// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a file whole or not at all: the bytes go to a temporary file beside the target,
// which replaces the target only once it is complete and on disk. Whatever fails on the
// way, an earlier file of that name stays as it was.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova {

/// Writes one file whole or not at all. Targets that exist and are not regular files
/// (a device such as /dev/null, a FIFO, /dev/stdout) are written directly: renaming a
/// file over them would replace the device node itself.
class WholeFileWriter {
 public:
  explicit WholeFileWriter(std::filesystem::path target);
  /// Discards what was written unless Commit() succeeded.
  ~WholeFileWriter();
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  /// Creates the temporary file (or opens a non-regular target); false with Error().
  bool Open();
  /// Where the bytes go until Commit(). Valid after a successful Open().
  std::ostream& Stream();
  /// Flushes the bytes and syncs them to disk, without putting the file in place yet;
  /// false with Error().
  bool Finish();
  /// Finish(), then puts the file in place; false with Error(), the target untouched.
  bool Commit();
  /// Removes the temporary file; the target stays as it was.
  void Discard();

  /// Why the last step failed, in the system's words; empty when nothing failed.
  const std::string& Error() const { return error_; }
  const std::filesystem::path& Target() const { return target_; }
  /// Whether the target is written in place (not a regular file).
  bool Direct() const { return direct_; }

 private:
  class Buffer;

  bool Fail(const std::string& what, int errorNumber);

  std::filesystem::path target_;
  std::filesystem::path placed_;  // the file the rename replaces: the target, links followed
  std::filesystem::path temporary_;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
  std::string error_;
  int fd_ = -1;
  bool direct_ = false;
  bool finished_ = false;
  bool committed_ = false;
};

/// The outcome of writing: the file that failed and why, or ok.
struct WholeFileResult {
  bool ok = true;
  std::filesystem::path path;  // the file the error is about
  std::string error;
};

/// Writes `bytes` to `path` whole or not at all.
WholeFileResult WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

/// Writes several files, each whole; all are complete on disk before the first is put in
/// place, and when one cannot be written none is.
WholeFileResult WriteWholeFiles(
    const std::vector<std::pair<std::filesystem::path, std::string_view>>& files);

}  // namespace kestrova
