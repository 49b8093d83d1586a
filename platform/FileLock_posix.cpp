/*
 * Implements the exclusive lock file with flock, which the system drops when the descriptor
 * closes. TryTake opens the file, creating it if needed, and takes the lock without waiting. It
 * keeps the lock only if the path still names the very file it locked; otherwise it retries.
 * ReadText and WriteText work through the held descriptor at explicit offsets, so no file position
 * is shared. Release gives up the name before the lock, and ReadFileLockText reads the file
 * without locking it.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vz::platform {

namespace {

std::string Reason(int error) { return std::generic_category().message(error); }

// Reads from offset 0 until `maxBytes`, end of file or an error, retrying reads cut short by
// signals; it returns only the bytes actually read, so an error midway yields a shorter text.
std::string ReadFrom(int fd, size_t maxBytes) {
  std::string text(maxBytes, '\0');
  size_t got = 0;
  while (got < maxBytes) {
    const ssize_t n = ::pread(fd, text.data() + got, maxBytes - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  text.resize(got);
  return text;
}

}  // namespace

struct TFileLock::Impl {
  int fd = -1;
  std::string path;
};

TFileLock::TFileLock() : impl_(std::make_unique<Impl>()) {}

TFileLock::~TFileLock() { Release(); }

bool TFileLock::Held() const { return impl_->fd >= 0; }

FileLockOutcome TFileLock::TryTake(const std::string& path, std::string& why) {
  // A lock this object already holds is released and its file removed before a new try.
  Release();
  // A holder that is releasing removes the name before it unlocks: a lock
  // won on a file that is no longer at `path` is given back and tried again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The file is opened read-write so that the same descriptor can later replace its text.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      why = Reason(errno);
      return FileLockOutcome::Failed;
    }
    int locked = 0;
    do {
      locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      const int error = errno;
      ::close(fd);
      // EWOULDBLOCK means another descriptor holds the lock; every other error is reported as
      // Failed with its reason.
      if (error == EWOULDBLOCK) return FileLockOutcome::Held;
      why = Reason(error);
      return FileLockOutcome::Failed;
    }
    struct stat opened {};
    struct stat named {};
    // Device and inode are compared so that a lock won on a file already unlinked by a releasing
    // holder is recognised even though the descriptor is still valid.
    if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino) {
      impl_->fd = fd;
      impl_->path = path;
      return FileLockOutcome::Taken;
    }
    ::close(fd);
  }
  // After three attempts that all lock a file no longer at `path`, the outcome is reported as Held
  // rather than Failed.
  return FileLockOutcome::Held;
}

std::string TFileLock::ReadText(size_t maxBytes) const {
  return Held() ? ReadFrom(impl_->fd, maxBytes) : std::string();
}

bool TFileLock::WriteText(const std::string& text) {
  // The file is emptied first, so a shorter new text leaves none of the old behind.
  if (!Held() || ::ftruncate(impl_->fd, 0) != 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pwrite(impl_->fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A write that makes no progress is treated as a failure, which can leave the file holding
    // only part of the text.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void TFileLock::Release() {
  // Release does nothing when no lock is held.
  if (!Held()) return;
  ::unlink(impl_->path.c_str());
  ::close(impl_->fd);  // drops the lock
  impl_->fd = -1;
  impl_->path.clear();
}

std::string ReadFileLockText(const std::string& path, size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text = ReadFrom(fd, maxBytes);
  ::close(fd);
  return text;
}

}  // namespace vz::platform
