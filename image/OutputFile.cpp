#include "image/OutputFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

namespace zentrova {

namespace {

// The registry of temporary files: a few fixed slots, so the signal handler
// reads plain memory. A slot's folder and name are written before the slot
// is marked in use, and the mark is cleared before they are touched again.
constexpr std::size_t kRegistrySlots = 16;

struct RegistrySlot {
  std::atomic<bool> used{false};
  int folder = -1;
  std::array<char, NAME_MAX + 1> name{};
};
std::array<RegistrySlot, kRegistrySlots> g_registry;

int Register(int folder, const std::string& name) {
  if (name.size() > static_cast<std::size_t>(NAME_MAX)) return -1;
  for (std::size_t i = 0; i < g_registry.size(); ++i) {
    RegistrySlot& slot = g_registry[i];
    if (slot.used.load()) continue;
    slot.folder = folder;
    std::memcpy(slot.name.data(), name.c_str(), name.size() + 1);
    slot.used.store(true);
    return static_cast<int>(i);
  }
  return -1;  // full: the file is still removed on every normal way out
}

void Unregister(int slot) {
  if (slot >= 0) g_registry[static_cast<std::size_t>(slot)].used.store(false);
}

// How many symbolic links a name may pass through before it is given up on.
constexpr int kMostLinks = 40;

// The descriptor a name spells out, when it is one of the process's own:
// /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N.
std::optional<int> DescriptorNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  int number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::optional<int> HeldDescriptorNamed(const std::string& path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  const std::string normal = std::filesystem::path(path).lexically_normal().string();
  if (normal == "/dev/stdin") return 0;
  if (normal == "/dev/stdout") return 1;
  if (normal == "/dev/stderr") return 2;
  for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
    if (normal.starts_with(folder))
      return DescriptorNumber(std::string_view(normal).substr(folder.size()));
  }
  return std::nullopt;
}

// Whether `folder` is this process's own descriptor folder (/proc/self/fd),
// whatever name led to it.
bool IsOwnDescriptorFolder(int folder) {
  struct stat own {};
  struct stat seen {};
  return ::stat("/proc/self/fd", &own) == 0 && ::fstat(folder, &seen) == 0 &&
         own.st_dev == seen.st_dev && own.st_ino == seen.st_ino;
}

// The folder part of a name for messages ("" for a bare name).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

// The name of a temporary beside `name`: ".NAME.XXXXXX", NAME cut so that
// the whole fits NAME_MAX whatever the target's length.
std::string TemporaryName(const std::string& name) {
  constexpr std::size_t kExtra = 8;  // the dot before, the dot and six characters after
  std::string kept = name.substr(0, static_cast<std::size_t>(NAME_MAX) - kExtra);
  std::array<unsigned char, 6> random{};
  if (::getrandom(random.data(), random.size(), GRND_NONBLOCK) !=
      static_cast<ssize_t>(random.size())) {
    static std::atomic<unsigned> counter{0};
    const unsigned value =
        counter++ ^ static_cast<unsigned>(::getpid()) ^
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (std::size_t i = 0; i < random.size(); ++i)
      random[i] = static_cast<unsigned char>(value >> (i * 5));
  }
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string result = "." + kept + ".";
  for (const unsigned char byte : random) result += kLetters[byte % (sizeof kLetters - 1)];
  return result;
}

// Makes a new temporary beside `name` in `folder`; gives its descriptor and
// name, or a closed descriptor with errno set.
FileDescriptor MakeTemporary(int folder, const std::string& name, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = TemporaryName(name);
    FileDescriptor fd(::openat(folder, temporary.c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.IsOpen() || errno != EEXIST) return fd;
  }
  return FileDescriptor();
}

bool ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The mode a newly created file gets: that of the file it replaces, or what
// creat(2) would give under the current umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Why an existing name that is no regular file, device or FIFO is refused.
int RefusalOf(mode_t mode) {
  return S_ISDIR(mode) ? kErrorOutputIsFolder : kErrorOutputUnsupported;
}

int RealFsync(int fd) { return ::fsync(fd); }
int RealRenameat(int fromFolder, const char* from, int toFolder, const char* to) {
  return ::renameat(fromFolder, from, toFolder, to);
}

}  // namespace

CommitCalls& CommitCallsForTests() {
  static CommitCalls calls{&RealFsync, &RealRenameat};
  return calls;
}

OutputName ResolveOutputName(const std::string& given) {
  OutputName result;
  std::string current = given;  // relative to `base`
  FileDescriptor base;          // closed: the working folder
  std::string shown = given;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    result.path = shown;
    result.throughLink = hop > 0;
    const int baseFd = base.IsOpen() ? base.Get() : AT_FDCWD;
    if (const std::optional<int> held = HeldDescriptorNamed(current)) {
      result.held = *held;
      return result;
    }
    if (current.empty()) {
      result.error = ENOENT;
      return result;
    }
    const std::size_t slash = current.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : current.substr(0, slash);
    const std::string name = slash == std::string::npos ? current : current.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
      // A name that can only be a folder ("dir/", "..").
      struct stat status {};
      if (::fstatat(baseFd, current.c_str(), &status, 0) != 0) {
        result.error = errno;
      } else {
        result.error = S_ISDIR(status.st_mode) ? kErrorOutputIsFolder : ENOTDIR;
      }
      return result;
    }
    FileDescriptor opened(::openat(baseFd, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!opened.IsOpen()) {
      result.error = (hop > 0 && errno == ENOENT) ? kErrorOutputDanglingLink : errno;
      return result;
    }
    if (const std::optional<int> held = DescriptorNumber(name);
        held && IsOwnDescriptorFolder(opened.Get())) {
      result.held = *held;
      return result;
    }
    result.folder = std::move(opened);
    result.name = name;
    struct stat status {};
    if (::fstatat(result.folder.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) result.error = errno;
      return result;  // a new name
    }
    if (!S_ISLNK(status.st_mode)) {
      result.exists = true;
      result.status = status;
      return result;
    }
    std::array<char, PATH_MAX> target{};
    const ssize_t length =
        ::readlinkat(result.folder.Get(), name.c_str(), target.data(), target.size() - 1);
    if (length < 0) {
      // Gone between the look and the read: looked at again.
      if (errno == EINVAL || errno == ENOENT) continue;
      result.error = errno;
      return result;
    }
    current.assign(target.data(), static_cast<std::size_t>(length));
    if (!current.empty() && current.front() == '/') {
      base = FileDescriptor();
      shown = current;
    } else {
      // Relative to the link's folder.
      base = std::move(result.folder);
      shown = FolderOf(shown).append(current);
    }
    result.folder = FileDescriptor();
    result.name.clear();
  }
  result.error = ELOOP;
  return result;
}

OutputFile::OutputFile(const std::string& targetPath, std::chrono::milliseconds readerWait) {
  OutputName target = ResolveOutputName(targetPath);
  m_target = target.path;
  if (target.held >= 0) {
    OpenHeld(target.held);
    return;
  }
  if (target.error != 0) {
    Refuse(target.error);
    return;
  }
  if (!target.exists && target.throughLink) {
    Refuse(kErrorOutputDanglingLink);
    return;
  }
  m_folder = std::move(target.folder);
  m_name = std::move(target.name);
  const mode_t mode = target.status.st_mode;
  if (!target.exists) {
    OpenReplaced(NewFileMode());
  } else if (S_ISREG(mode)) {
    OpenReplaced(mode & 07777);
  } else if (S_ISCHR(mode) || S_ISFIFO(mode)) {
    OpenDirect(S_ISFIFO(mode), readerWait);
  } else {
    Refuse(RefusalOf(mode));
  }
}

int OutputFile::Check(const std::string& targetPath) {
  const OutputName target = ResolveOutputName(targetPath);
  if (target.held >= 0) {
    const int flags = ::fcntl(target.held, F_GETFL);
    if (flags < 0) return errno;
    return (flags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
  }
  if (target.error != 0) return target.error;
  if (!target.exists && target.throughLink) return kErrorOutputDanglingLink;
  const mode_t mode = target.status.st_mode;
  if (target.exists && (S_ISCHR(mode) || S_ISFIFO(mode))) return 0;
  if (target.exists && !S_ISREG(mode)) return RefusalOf(mode);
  // A temporary file made and removed at once: the folder exists and takes files.
  std::string probe;
  const FileDescriptor fd = MakeTemporary(target.folder.Get(), target.name, probe);
  if (!fd.IsOpen()) return errno;
  ::unlinkat(target.folder.Get(), probe.c_str(), 0);
  return 0;
}

void OutputFile::Refuse(int error) {
  m_kind = Kind::Refused;
  m_error = error;
  m_failed = true;
}

void OutputFile::OpenHeld(int held) {
  // Written into a duplicate: the shell's ">>" keeps appending and a pipe
  // keeps piping; the descriptor's own flags are shared and left alone.
  const int flags = ::fcntl(held, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
    Refuse(flags < 0 ? errno : EBADF);
    return;
  }
  m_fd = FileDescriptor(::fcntl(held, F_DUPFD_CLOEXEC, 0));
  if (!m_fd.IsOpen()) {
    Refuse(errno);
    return;
  }
  m_kind = Kind::Direct;
}

void OutputFile::OpenReplaced(mode_t mode) {
  m_fd = MakeTemporary(m_folder.Get(), m_name, m_temporary);
  if (!m_fd.IsOpen()) {
    const int error = errno;
    m_temporary.clear();
    Refuse(error);
    return;
  }
  m_kind = Kind::Replaced;
  m_slot = Register(m_folder.Get(), m_temporary);
  ::fchmod(m_fd.Get(), mode);
  // Held exclusively from the start, so that no other run of the program can
  // take the new file between its rename and the caller reading it back.
  ::flock(m_fd.Get(), LOCK_EX | LOCK_NB);
}

void OutputFile::OpenDirect(bool fifo, std::chrono::milliseconds readerWait) {
  // Opened without blocking: a FIFO without a reader gives ENXIO at once
  // (and is tried again until its reader comes or the wait is over), and a
  // device that waits for a carrier does not hold the program. Never through
  // a link: the name was looked at as it is.
  const auto deadline = std::chrono::steady_clock::now() + readerWait;
  for (;;) {
    m_fd = FileDescriptor(::openat(m_folder.Get(), m_name.c_str(),
                                   O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (m_fd.IsOpen() || !fifo || errno != ENXIO) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      Refuse(kErrorOutputNoReader);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!m_fd.IsOpen() && errno == ELOOP) {
    // Became a link between the look and the open.
    Refuse(kErrorOutputUnsupported);
    return;
  }
  struct stat status {};
  if (!m_fd.IsOpen() || ::fstat(m_fd.Get(), &status) != 0) {
    const int error = errno;
    m_fd = FileDescriptor();
    Refuse(error);
    return;
  }
  // The name may have become something else between the look and the open:
  // only a descriptor that is a device or FIFO is written into.
  if (!S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode)) {
    m_fd = FileDescriptor();
    Refuse(kErrorOutputUnsupported);
    return;
  }
  if (!ClearNonBlocking(m_fd.Get())) {
    const int error = errno;
    m_fd = FileDescriptor();
    Refuse(error);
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
  if (!m_temporary.empty()) ::unlinkat(m_folder.Get(), m_temporary.c_str(), 0);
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
  const CommitCalls& calls = CommitCallsForTests();
  // The data reaches the disk before the name does: a crash right after the
  // rename still finds a whole file.
  if (calls.fsync(m_fd.Get()) != 0) {
    m_error = errno;
    m_failed = true;
    return false;
  }
  // What the final name is now, looked at once more: only a regular file (or
  // nothing) is replaced, never a device, FIFO or folder put there meanwhile.
  struct stat status {};
  if (::fstatat(m_folder.Get(), m_name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(status.st_mode)) {
    m_error = RefusalOf(status.st_mode);
    m_failed = true;
    return false;
  }
  if (calls.renameat(m_folder.Get(), m_temporary.c_str(), m_folder.Get(), m_name.c_str()) != 0) {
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
    if (slot.used.load()) ::unlinkat(slot.folder, slot.name.data(), 0);
  }
}

}  // namespace zentrova
