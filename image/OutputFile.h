#pragma once

// Every file the program writes goes through OutputFile, which applies one
// rule to whatever the name already is:
//
// - nothing yet, or a regular file (also through a symbolic link): the bytes
//   go to a temporary file in the target's own folder, and only a complete
//   file is renamed over the target. A failed or interrupted write leaves the
//   old file (or none) and never a half-written one, and two runs writing the
//   same name each produce a whole file of their own;
// - a character device or a FIFO (/dev/null, /dev/stdout, a named pipe): the
//   bytes are written into it directly; it is never replaced. A FIFO that no
//   process opens for reading within a few seconds is given up on;
// - a folder, a socket, a block device or a symbolic link that leads nowhere:
//   refused before anything is written, and left as it was;
// - a name that leads to a descriptor this process already holds
//   (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, also through a
//   link): the bytes are written into a duplicate of that descriptor, so a
//   shell's ">>" appends and "|" pipes; nothing is replaced.
//
// The rule holds while another program changes the names: the target's
// folder is opened once and everything after is done relative to it; a
// symbolic link is read (readlinkat) and resolved hop by hop, never by name
// again; a device or FIFO is written only through a descriptor whose fstat
// says it is one; the temporary is renamed over the final name relative to
// the folder's descriptor.

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "image/ImageFile.h"

namespace zentrova {

// Why an output is refused (Error() values outside the range of errno).
inline constexpr int kErrorOutputIsFolder = 0x10001;
inline constexpr int kErrorOutputDanglingLink = 0x10002;
inline constexpr int kErrorOutputUnsupported = 0x10003;  // a socket or a block device
inline constexpr int kErrorOutputNoReader = 0x10004;     // a FIFO that nobody reads

// How long a FIFO output may wait for its reader to open it.
inline constexpr std::chrono::milliseconds kFifoReaderWait{5000};

// Where an output name leads, resolved on descriptors: the folder that holds
// the final name (open), the final name, and what is there now. Used by
// OutputFile and to compare the files of a run (RunFiles).
struct OutputName {
  FileDescriptor folder;  // O_PATH descriptor of the final name's folder
  std::string name;       // the final name in that folder
  std::string path;       // for messages: the name as given, links followed
  int held = -1;          // a descriptor of this process the name leads to
  bool exists = false;    // `status` is what is there (never a link)
  bool throughLink = false;
  int error = 0;  // why the name leads nowhere usable (errno or kErrorOutput...)
  struct stat status {};
};
OutputName ResolveOutputName(const std::string& path);

// For tests: the system calls that commit a replaced file, in the order
// Commit makes them. Tests may wrap them to see the steps.
struct CommitCalls {
  int (*fsync)(int fd);
  int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to);
};
CommitCalls& CommitCallsForTests();

class OutputFile {
 public:
  enum class Kind {
    Replaced,  // written beside the target and renamed over it
    Direct,    // an existing device or FIFO, written into
    Refused,   // nothing is written (Error() says why)
  };

  // Opens the output: the temporary file beside `targetPath`, or the device
  // or FIFO itself. A target that is a symbolic link means where it points.
  explicit OutputFile(const std::string& targetPath,
                      std::chrono::milliseconds readerWait = kFifoReaderWait);
  // Removes the temporary file unless it was committed.
  ~OutputFile();

  // Whether `targetPath` could be written now, checked without writing it
  // or opening a FIFO: 0, or why not (as Error() would say).
  static int Check(const std::string& targetPath);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False when the output could not be opened or was refused (Error() says
  // why: an errno value or one of the kErrorOutput values above).
  bool IsOpen() const { return m_fd.IsOpen() && !m_failed; }
  int Error() const { return m_error; }
  Kind GetKind() const { return m_kind; }
  // Where the bytes go: the target, with a symbolic link followed.
  const std::string& TargetPath() const { return m_target; }

  // Appends all of `bytes`; false with Error() set on a failed or short
  // write (a full disk, a reader that went away). After a failure nothing
  // more is written.
  bool Write(std::span<const std::uint8_t> bytes);
  bool Write(std::string_view bytes);
  // Ends the output: renames the complete file over the target (a device or
  // FIFO has nothing more to do). The descriptor stays open on the file just
  // written, so the caller can read back exactly these bytes whatever
  // another run does to the name afterwards.
  bool Commit();
  // The open descriptor of the written file (after Commit, or to abandon
  // it). For a device or FIFO it is open for writing only.
  FileDescriptor TakeDescriptor() { return std::move(m_fd); }

 private:
  void OpenReplaced(mode_t mode);
  void OpenDirect(bool fifo, std::chrono::milliseconds readerWait);
  void OpenHeld(int held);
  void Refuse(int error);
  void RemoveTemporary();

  std::string m_target;
  FileDescriptor m_folder;  // of the target's final name (Replaced)
  std::string m_name;       // the final name in m_folder
  std::string m_temporary;  // the temporary's name in m_folder
  FileDescriptor m_fd;
  Kind m_kind = Kind::Refused;
  int m_error = 0;
  int m_slot = -1;  // in the registry of temporary files
  bool m_failed = false;
  bool m_committed = false;
};

// Temporary files still being written are listed in a fixed registry, so an
// interrupting signal can remove them. Async-signal-safe: only unlinkat(2).
void RemoveTemporaryFilesOnSignal();

}  // namespace zentrova
