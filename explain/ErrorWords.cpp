/*
 * Turns an error number into one sentence in the requested language. Two switches map numbers to
 * catalogue texts, and a number without a case gives nullopt, which sends the caller on to its
 * next source of words. For an output, the refusal table is asked first, then the errno table,
 * then the system's own text. No state is kept between calls.
 */
#include "explain/ErrorWords.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "image/OutputFile.h"
#include "res/CauseTexts.h"

namespace zentrova {

namespace {

// The words for the errno values that have their own.
std::optional<CauseText> ErrorNumberWords(int error) {
  switch (error) {
    case ENOENT:
      return CauseText::NoSuchFile;
    case EACCES:
    case EPERM:
      return CauseText::PermissionDenied;
    case EISDIR:
      return CauseText::IsAFolder;
    case ENOTDIR:
      return CauseText::PathPartNotAFolder;
    case ENOSPC:
      return CauseText::NoSpaceLeft;
    case EDQUOT:
      return CauseText::QuotaExceeded;
    case EROFS:
      return CauseText::ReadOnlyFileSystem;
    case EMFILE:
    case ENFILE:
      return CauseText::TooManyOpenFiles;
    case ENAMETOOLONG:
      return CauseText::NameTooLong;
    case ELOOP:
      return CauseText::TooManySymbolicLinks;
    case EIO:
      return CauseText::InputOutputError;
    case EBUSY:
    case ETXTBSY:
      return CauseText::FileInUse;
    case EWOULDBLOCK:  // the lock an exclusive open takes is held elsewhere
      return CauseText::FileLockedByAnother;
    case EFBIG:
    case EOVERFLOW:
      return CauseText::FileTooLarge;
    case EEXIST:
      return CauseText::FileExists;
    case ENXIO:
    case ENODEV:
      return CauseText::NoSuchDevice;
    case ENOMEM:
      return CauseText::NotEnoughMemory;
    default:
      return std::nullopt;
  }
}

// The words for an output refused as it stood, or for a reader gone.
std::optional<CauseText> RefusedOutputWords(int error) {
  switch (error) {
    case kErrorOutputIsFolder:
      return CauseText::OutputIsFolder;
    case kErrorOutputDanglingLink:
      return CauseText::OutputDanglingLink;
    case kErrorOutputUnsupported:
      return CauseText::OutputUnsupported;
    case kErrorOutputNoReader:
      return CauseText::OutputNoReader;
    // EPIPE has a case only here, so OutputErrorWords says that the reader stopped, while
    // ErrorNumberText given the same number falls back to the system's text.
    case EPIPE:
      return CauseText::OutputReaderStopped;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Zero is not treated as success: it has no case, so it too ends in the system's text.
std::string ErrorNumberText(int error, Language language) {
  if (const std::optional<CauseText> own = ErrorNumberWords(error)) {
    return FormatText(*own, {}, language);
  }
  // strerror follows the C locale, not `language`, so the two halves of this sentence can be in
  // different languages.
  return FormatText(CauseText::SystemReports, {std::strerror(error)}, language);
}

QString OutputErrorWords(int error, Language language) {
  const std::optional<CauseText> own = RefusedOutputWords(error);
  if (!own) return QString::fromStdString(ErrorNumberText(error, language));
  // Only the wait for a FIFO's reader has a value: its seconds.
  const std::string seconds =
      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kFifoReaderWait).count());
  // The seconds are passed whichever text was chosen; duration_cast drops fractions, so 2500 ms
  // would read as 2.
  return QString::fromStdString(FormatText(*own, {seconds}, language));
}

}  // namespace zentrova
