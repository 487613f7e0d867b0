/*
 * Sorts errno values into the causes of a failed file operation, with several values sharing one
 * cause.
 */
#include "image/FileErrorCause.h"

#include <cerrno>

namespace zentrova {

FileErrorCause FileErrorCauseFromErrno(int error) {
  switch (error) {
    case 0:
      return FileErrorCause::None;
    case ENOENT:
      return FileErrorCause::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
      return FileErrorCause::BadPath;
    case EMFILE:
    case ENFILE:
      return FileErrorCause::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return FileErrorCause::AccessDenied;
    case EBADF:
      return FileErrorCause::InvalidFile;
    case ESPIPE:
      return FileErrorCause::BadSeek;
    case EIO:
      return FileErrorCause::HardIO;
    // flock(2) with LOCK_NB gives EWOULDBLOCK when another opener holds the file, so a refused
    // lock ends here.
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY:
      return FileErrorCause::SharingViolation;
    case EDEADLK:
    case ENOLCK:
      return FileErrorCause::LockViolation;
    case ENOSPC:
    case EDQUOT:
      return FileErrorCause::DiskFull;
    // Also takes codes outside errno, such as kErrorNotRegularFile (0x10000) for a FIFO or device.
    default:
      return FileErrorCause::Generic;
  }
}

}  // namespace zentrova
