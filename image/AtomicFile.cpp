#include "image/AtomicFile.h"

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

// A symbolic link as the target means the file it points to.
std::string ResolveTarget(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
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

AtomicFile::AtomicFile(const std::string& targetPath) : m_target(ResolveTarget(targetPath)) {
  const std::size_t nameStart = m_target.find_last_of('/') + 1;  // npos + 1 == 0
  m_temporary = m_target.substr(0, nameStart) + "." + m_target.substr(nameStart) + ".XXXXXX";
  m_fd = FileDescriptor(::mkostemp(m_temporary.data(), O_CLOEXEC));
  if (!m_fd.IsOpen()) {
    m_error = errno;
    m_temporary.clear();
    return;
  }
  m_slot = Register(m_temporary);
  ::fchmod(m_fd.Get(), TargetMode(m_target));
  // Held exclusively from the start, so that no other run of the program can
  // take the new file between its rename and the caller reading it back.
  ::flock(m_fd.Get(), LOCK_EX | LOCK_NB);
}

AtomicFile::~AtomicFile() {
  if (!m_committed) RemoveTemporary();
}

void AtomicFile::RemoveTemporary() {
  Unregister(m_slot);
  m_slot = -1;
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
  m_temporary.clear();
}

bool AtomicFile::Write(std::span<const std::uint8_t> bytes) {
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

bool AtomicFile::Write(std::string_view bytes) {
  return Write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

bool AtomicFile::Commit() {
  if (!IsOpen() || m_committed) return false;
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
