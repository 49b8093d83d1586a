#include "platform/FileLock.h"

#include <windows.h>

#include <system_error>

#include "platform/FileSystemWide.h"

namespace vz::platform {

namespace {

// The byte the lock is taken on: far beyond any text, so that others can
// read the text while it is held (Windows locks keep readers out of the
// bytes they cover).
OVERLAPPED LockedByte() {
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFEu;
  at.OffsetHigh = 0x7FFFFFFFu;
  return at;
}

std::string ReadFrom(HANDLE file, size_t maxBytes) {
  std::string text(maxBytes, '\0');
  OVERLAPPED start{};
  DWORD got = 0;
  if (!ReadFile(file, text.data(), static_cast<DWORD>(maxBytes), &got, &start)) got = 0;
  text.resize(got);
  return text;
}

// True while the file is marked for deletion: its holder is releasing it.
bool DeletePending(HANDLE file) {
  FILE_STANDARD_INFO info{};
  return GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) && info.DeletePending;
}

}  // namespace

struct TFileLock::Impl {
  HANDLE file = INVALID_HANDLE_VALUE;
};

TFileLock::TFileLock() : impl_(std::make_unique<Impl>()) {}

TFileLock::~TFileLock() { Release(); }

bool TFileLock::Held() const { return impl_->file != INVALID_HANDLE_VALUE; }

FileLockOutcome TFileLock::TryTake(const std::string& path, std::string& why) {
  Release();
  HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A file marked for deletion refuses new opens until its holder has
    // closed it: the holder is just leaving.
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
      const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY) &&
          !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FileLockOutcome::Held;
    }
    why = SystemReason(error);
    return FileLockOutcome::Failed;
  }
  OVERLAPPED at = LockedByte();
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return FileLockOutcome::Held;
    why = SystemReason(error);
    return FileLockOutcome::Failed;
  }
  // Won on a file its last holder has marked for deletion: it vanishes once
  // this handle closes, so it is not the lock.
  if (DeletePending(file)) {
    CloseHandle(file);
    return FileLockOutcome::Held;
  }
  impl_->file = file;
  return FileLockOutcome::Taken;
}

std::string TFileLock::ReadText(size_t maxBytes) const {
  return Held() ? ReadFrom(impl_->file, maxBytes) : std::string();
}

bool TFileLock::WriteText(const std::string& text) {
  if (!Held()) return false;
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(impl_->file, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(impl_->file)) return false;
  DWORD written = 0;
  return WriteFile(impl_->file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

void TFileLock::Release() {
  if (!Held()) return;
  // Marked for deletion while still locked; the name goes when the handle
  // closes, which also drops the lock.
  FILE_DISPOSITION_INFO gone{};
  gone.DeleteFile = TRUE;
  SetFileInformationByHandle(impl_->file, FileDispositionInfo, &gone, sizeof gone);
  CloseHandle(impl_->file);
  impl_->file = INVALID_HANDLE_VALUE;
}

std::string ReadFileLockText(const std::string& path, size_t maxBytes) {
  HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text = ReadFrom(file, maxBytes);
  CloseHandle(file);
  return text;
}

}  // namespace vz::platform
