#pragma once

// The causes a failed file operation reports (the window's file error box
// shows the text of its cause), and which errno value gives which cause.
// Standard library only; the texts are in res/Texts.

namespace zentrova {

// Causes of a failed file open; the numbers are the causes' codes.
enum class FileErrorCause : int {
  None = 0,
  Generic = 1,
  FileNotFound = 2,
  BadPath = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  InvalidFile = 6,
  RemoveCurrentDir = 7,
  DirectoryFull = 8,
  BadSeek = 9,
  HardIO = 10,
  SharingViolation = 11,
  LockViolation = 12,
  DiskFull = 13,
  EndOfFile = 14,
};

// The cause that a failed open with this errno value reports.
FileErrorCause FileErrorCauseFromErrno(int error);

}  // namespace zentrova
