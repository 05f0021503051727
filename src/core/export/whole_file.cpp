// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <streambuf>
#include <system_error>

namespace kestrova {

// An output buffer over a file descriptor that keeps the first write error's errno, which a
// file stream would lose: "No space left on device" is what the user must be told.
class WholeFileWriter::Buffer : public std::streambuf {
 public:
  explicit Buffer(int fd) : fd_(fd) { setp(bytes_.data(), bytes_.data() + bytes_.size()); }

  int ErrorNumber() const { return errorNumber_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    if (errorNumber_ != 0) return false;
    const char* p = pbase();
    while (p < pptr()) {
      const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
      if (n < 0) {
        if (errno == EINTR) continue;
        errorNumber_ = errno;
        return false;
      }
      p += n;
    }
    setp(bytes_.data(), bytes_.data() + bytes_.size());
    return true;
  }

  int fd_;
  int errorNumber_ = 0;
  std::array<char, 64 * 1024> bytes_;
};

namespace {

// A name beside the target that no other file has: hidden, so that a listing of the folder
// does not show a half-written file.
std::filesystem::path TemporaryName(const std::filesystem::path& placed, unsigned attempt) {
  static thread_local std::mt19937_64 random{std::random_device{}() ^ ::getpid()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%08llx%u",
                static_cast<unsigned long long>(random() & 0xFFFFFFFFu), attempt);
  std::string name = ".";
  name.append(placed.filename().string()).append(suffix).append(".tmp");
  return placed.parent_path() / name;
}

}  // namespace

WholeFileWriter::WholeFileWriter(std::filesystem::path target) : target_(std::move(target)) {}

WholeFileWriter::~WholeFileWriter() {
  if (!committed_) Discard();
}

bool WholeFileWriter::Fail(const std::string& what, int errorNumber) {
  error_ = what.empty() ? std::strerror(errorNumber) : what + ": " + std::strerror(errorNumber);
  return false;
}

bool WholeFileWriter::Open() {
  error_.clear();
  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Fail({}, EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    direct_ = true;
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return Fail({}, errno);
  } else {
    // A link is followed: the file it points to is replaced, the link stays.
    std::error_code ec;
    placed_ = std::filesystem::is_symlink(target_, ec)
                  ? std::filesystem::weakly_canonical(target_, ec)
                  : target_;
    if (ec || placed_.empty()) placed_ = target_;
    if (placed_.filename().empty()) return Fail({}, EISDIR);
    for (unsigned attempt = 0; fd_ < 0; ++attempt) {
      temporary_ = TemporaryName(placed_, attempt);
      // 0666 less the user's umask, as for any new file; a replaced file keeps its mode.
      fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && (errno != EEXIST || attempt >= 100)) {
        const int e = errno;
        temporary_.clear();
        return Fail({}, e);
      }
    }
    if (exists) ::fchmod(fd_, st.st_mode & 07777);
  }
  buffer_ = std::make_unique<Buffer>(fd_);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
  return true;
}

std::ostream& WholeFileWriter::Stream() { return *stream_; }

bool WholeFileWriter::Finish() {
  if (finished_) return true;
  if (fd_ < 0) return Fail({}, EBADF);
  stream_->flush();
  if (buffer_->ErrorNumber() != 0) return Fail({}, buffer_->ErrorNumber());
  if (!direct_ && ::fsync(fd_) != 0) return Fail({}, errno);
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) return Fail({}, errno);
  finished_ = true;
  return true;
}

bool WholeFileWriter::Commit() {
  if (committed_) return true;
  if (!Finish()) return false;
  if (!direct_) {
    if (::rename(temporary_.c_str(), placed_.c_str()) != 0) return Fail({}, errno);
    temporary_.clear();
    // The new name itself on disk, so a crash does not bring the old file back.
    const std::filesystem::path folder =
        placed_.has_parent_path() ? placed_.parent_path() : std::filesystem::path(".");
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  committed_ = true;
  return true;
}

void WholeFileWriter::Discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

WholeFileResult WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  return WriteWholeFiles({{path, bytes}});
}

WholeFileResult WriteWholeFiles(
    const std::vector<std::pair<std::filesystem::path, std::string_view>>& files) {
  std::vector<std::unique_ptr<WholeFileWriter>> writers;
  writers.reserve(files.size());
  for (const auto& [path, bytes] : files) {
    auto& w = *writers.emplace_back(std::make_unique<WholeFileWriter>(path));
    if (w.Open()) w.Stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!w.Error().empty() || !w.Finish()) return {false, path, w.Error()};
  }
  for (auto& w : writers) {
    if (!w->Commit()) return {false, w->Target(), w->Error()};
  }
  return {true, files.empty() ? std::filesystem::path() : files.back().first, {}};
}

}  // namespace kestrova
