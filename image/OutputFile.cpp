#include "image/OutputFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

namespace zentrova {

namespace {

// The registry of temporary files: a few fixed slots, so the signal handler
// reads plain memory. A slot's path is written before the slot is marked in
// use, and the mark is cleared before the path is touched again.
constexpr std::size_t kRegistrySlots = 16;
constexpr std::size_t kRegistryPathSize = PATH_MAX;

struct RegistrySlot {
  std::atomic<bool> used{false};
  std::array<char, kRegistryPathSize> path{};
};
std::array<RegistrySlot, kRegistrySlots> g_registry;

int Register(const std::string& path) {
  if (path.size() >= kRegistryPathSize) return -1;
  for (std::size_t i = 0; i < g_registry.size(); ++i) {
    RegistrySlot& slot = g_registry[i];
    if (slot.used.load()) continue;
    std::memcpy(slot.path.data(), path.c_str(), path.size() + 1);
    slot.used.store(true);
    return static_cast<int>(i);
  }
  return -1;  // full: the file is still removed on every normal way out
}

void Unregister(int slot) {
  if (slot >= 0) g_registry[static_cast<std::size_t>(slot)].used.store(false);
}

// The file a symbolic link points to (the link itself stays).
std::string ResolvedPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// What a target names, and so how it is written.
enum class TargetKind { NewOrRegular, Device, Fifo, Refused };
struct Target {
  TargetKind kind = TargetKind::Refused;
  std::string path;  // a symbolic link followed
  int error = 0;     // why it is refused
};

Target Classify(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    // A new file, or a folder that is missing, which making the file reports.
    if (errno == ENOENT) return {TargetKind::NewOrRegular, path, 0};
    return {TargetKind::Refused, path, errno};
  }
  std::string target = path;
  if (S_ISLNK(status.st_mode)) {
    if (::stat(path.c_str(), &status) != 0) {
      return {TargetKind::Refused, path, errno == ENOENT ? kErrorOutputDanglingLink : errno};
    }
    target = ResolvedPath(path);
  }
  if (S_ISREG(status.st_mode)) return {TargetKind::NewOrRegular, target, 0};
  if (S_ISCHR(status.st_mode)) return {TargetKind::Device, target, 0};
  if (S_ISFIFO(status.st_mode)) return {TargetKind::Fifo, target, 0};
  return {TargetKind::Refused, target,
          S_ISDIR(status.st_mode) ? kErrorOutputIsFolder : kErrorOutputUnsupported};
}

// ".NAME.XXXXXX" beside the target, for mkostemp.
std::string TemporaryName(const std::string& target) {
  const std::size_t nameStart = target.find_last_of('/') + 1;  // npos + 1 == 0
  return target.substr(0, nameStart) + "." + target.substr(nameStart) + ".XXXXXX";
}

bool ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The mode a newly created file gets: that of the file it replaces, or what
// creat(2) would give under the current umask.
mode_t TargetMode(const std::string& target) {
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0) return status.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(const std::string& targetPath, std::chrono::milliseconds readerWait) {
  const Target target = Classify(targetPath);
  m_target = target.path;
  switch (target.kind) {
    case TargetKind::NewOrRegular:
      OpenReplaced();
      break;
    case TargetKind::Device:
      OpenDirect(false, readerWait);
      break;
    case TargetKind::Fifo:
      OpenDirect(true, readerWait);
      break;
    case TargetKind::Refused:
      Refuse(target.error);
      break;
  }
}

int OutputFile::Check(const std::string& targetPath) {
  const Target target = Classify(targetPath);
  if (target.kind == TargetKind::Refused) return target.error;
  if (target.kind != TargetKind::NewOrRegular) return 0;
  // A temporary file made and removed at once: the folder exists and takes files.
  std::string probe = TemporaryName(target.path);
  const FileDescriptor fd(::mkostemp(probe.data(), O_CLOEXEC));
  if (!fd.IsOpen()) return errno;
  ::unlink(probe.c_str());
  return 0;
}

void OutputFile::Refuse(int error) {
  m_kind = Kind::Refused;
  m_error = error;
  m_failed = true;
}

void OutputFile::OpenReplaced() {
  m_temporary = TemporaryName(m_target);
  m_fd = FileDescriptor(::mkostemp(m_temporary.data(), O_CLOEXEC));
  if (!m_fd.IsOpen()) {
    const int error = errno;
    m_temporary.clear();
    Refuse(error);
    return;
  }
  m_kind = Kind::Replaced;
  m_slot = Register(m_temporary);
  ::fchmod(m_fd.Get(), TargetMode(m_target));
  // Held exclusively from the start, so that no other run of the program can
  // take the new file between its rename and the caller reading it back.
  ::flock(m_fd.Get(), LOCK_EX | LOCK_NB);
}

void OutputFile::OpenDirect(bool fifo, std::chrono::milliseconds readerWait) {
  // Opened without blocking: a FIFO without a reader gives ENXIO at once
  // (and is tried again until its reader comes or the wait is over), and a
  // device that waits for a carrier does not hold the program.
  const auto deadline = std::chrono::steady_clock::now() + readerWait;
  for (;;) {
    m_fd = FileDescriptor(::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (m_fd.IsOpen() || !fifo || errno != ENXIO) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      Refuse(kErrorOutputNoReader);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  struct stat status {};
  if (!m_fd.IsOpen() || ::fstat(m_fd.Get(), &status) != 0 || !ClearNonBlocking(m_fd.Get())) {
    const int error = errno;
    m_fd = FileDescriptor();
    Refuse(error);
    return;
  }
  // The name may have become something else between the look and the open.
  if (!S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode)) {
    m_fd = FileDescriptor();
    Refuse(kErrorOutputUnsupported);
    return;
  }
  m_kind = Kind::Direct;
}

OutputFile::~OutputFile() {
  if (!m_committed) RemoveTemporary();
}

void OutputFile::RemoveTemporary() {
  Unregister(m_slot);
  m_slot = -1;
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
  m_temporary.clear();
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (!IsOpen()) return false;
  while (!bytes.empty()) {
    const ssize_t written = ::write(m_fd.Get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      m_error = written < 0 ? errno : ENOSPC;
      m_failed = true;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

bool OutputFile::Write(std::string_view bytes) {
  return Write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

bool OutputFile::Commit() {
  if (!IsOpen() || m_committed) return false;
  if (m_kind == Kind::Direct) {
    m_committed = true;
    return true;
  }
  // The data reaches the disk before the name does: a crash right after the
  // rename still finds a whole file.
  if (::fsync(m_fd.Get()) != 0 || ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
    m_error = errno;
    m_failed = true;
    return false;
  }
  m_committed = true;
  Unregister(m_slot);
  m_slot = -1;
  m_temporary.clear();
  return true;
}

void RemoveTemporaryFilesOnSignal() {
  for (RegistrySlot& slot : g_registry) {
    if (slot.used.load()) ::unlink(slot.path.data());
  }
}

}  // namespace zentrova
