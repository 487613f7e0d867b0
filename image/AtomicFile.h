#pragma once

// Files the program writes appear whole or not at all. The bytes go to a
// temporary file in the target's own folder, and only a complete file is
// renamed over the target, so a failed or interrupted write leaves the old
// file (or none) and never a half-written one, and two runs writing the same
// name each produce a whole file of their own.

#include <cstdint>
#include <span>
#include <string>

#include "image/ImageFile.h"

namespace zentrova {

class AtomicFile {
 public:
  // Creates the temporary file beside `targetPath` (".NAME.XXXXXX"). A target
  // that is a symbolic link is written where the link points.
  explicit AtomicFile(const std::string& targetPath);
  // Removes the temporary file unless it was committed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // False when the temporary file could not be created (Error() says why).
  bool IsOpen() const { return m_fd.IsOpen() && !m_failed; }
  int Error() const { return m_error; }
  // Where the file goes when committed.
  const std::string& TargetPath() const { return m_target; }

  // Appends all of `bytes`; false with Error() set on a failed or short
  // write (a full disk). After a failure nothing more is written.
  bool Write(std::span<const std::uint8_t> bytes);
  bool Write(std::string_view bytes);
  // Renames the complete file over the target. The descriptor stays open on
  // the file just written, so the caller can read back exactly these bytes
  // whatever another run does to the name afterwards.
  bool Commit();
  // The open descriptor of the written file (after Commit, or to abandon it).
  FileDescriptor TakeDescriptor() { return std::move(m_fd); }

 private:
  void RemoveTemporary();

  std::string m_target;
  std::string m_temporary;
  FileDescriptor m_fd;
  int m_error = 0;
  int m_slot = -1;  // in the registry of temporary files
  bool m_failed = false;
  bool m_committed = false;
};

// Temporary files still being written are listed in a fixed registry, so an
// interrupting signal can remove them. Async-signal-safe: only unlink(2).
void RemoveTemporaryFilesOnSignal();

}  // namespace zentrova
