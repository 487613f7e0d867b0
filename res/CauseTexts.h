#pragma once

// The words for why a command or a transfer ended: the command line's
// "cause:" and "hint:" lines and the details of the window's boxes, in
// English and Japanese. "%1", "%2" stand for the values filled in.
// explain/ chooses them for each ending and fills them in.

#include "res/Language.h"
#include "res/TextFormat.h"

namespace zentrova {

enum class CauseText {
  Cancelled,
  Closed,
  ShortReply,  // %1 bytes, %2 the bytes in hex
  ReadFailed,  // %1 why (ConnectionWords)
  RouterClosed,
  UnexpectedAck,    // %1 the transfer state
  UnknownStatus,    // %1 the reply in hex
  Nak,              // %1 the code in hex
  UnknownClass,     // %1 the reply in hex
  NoReply,          // %1 seconds
  ReconnectFailed,  // %1 why (ConnectionWords)
  TooManySwitches,  // %1 the count
  ImageChanged,     // %1 the file
  ImageReadFailed,  // %1 the file, %2 why (ErrorNumberText, or ImageBecameShorter)
  HostMissing,
  PortInvalid,
  ConnectFailed,         // %1 why (ConnectionWords)
  SocketUnavailable,     // %1 why (ConnectionWords)
  NoDescriptorLeft,      // a connection had no descriptor left for its socket
  FileUnreadable,        // %1 the file, %2 why (ErrorNumberText)
  NotRegularFile,        // %1 the file
  OutputIsSource,        // %1 the file
  ImageTooLarge,         // %1 the file
  NoImageTag,            // %1 the file
  ConversionRejected,    // %1 the file, %2 the rejected line in words
  ConversionUnreadable,  // %1 the file, %2 why (ErrorNumberText)
  OutputUnwritable,      // %1 the file, %2 why (ErrorNumberText, or one of the four below)
  // Why an output was refused, the %2 of OutputUnwritable.
  OutputIsFolder,
  OutputDanglingLink,
  OutputUnsupported,    // a socket or a block device
  OutputNoReader,       // a FIFO: %1 seconds waited
  OutputReaderStopped,  // a pipe or FIFO whose reader went away (EPIPE)
  OutputIsInput,        // %1 the output, %2 the other file of the run
  CompressionFailed,
  VerifyFailed,           // %1 the file
  StreamDamaged,          // %1 the file, %2 what is wrong (one of the Stream... below), %3 the bit
  ModuleAddressMismatch,  // %1 the module's lowest address, %2 the address given
  DigestMismatch,         // %1 the file, %2 its SHA-256
  SignatureMissing,       // %1 the file, %2 its signature file
  SignatureUnreadable,    // %1 the signature file, %2 why (ErrorNumberText, or the one below)
  SignatureNotRegularFile,
  SignatureMalformed,     // %1 the file, %2 its signature file
  KeyNotTrusted,          // %1 the file, %2 the key id
  SignatureInvalid,       // %1 the file, %2 the key id
  TrustedCommentInvalid,  // %1 the file, %2 the key id
  SignatureUncheckable,   // %1 the file
  CanaryFailed,           // %1 how many canary routers did not finish
  FailureLimit,           // %1 the --max-failures limit that was reached
  NeverStarted,

  // Why a connection was not made, or broke: the %1 of ConnectFailed,
  // ReconnectFailed, SocketUnavailable and ReadFailed, from the socket's
  // typed error.
  ConnectionRefused,
  HostNotFound,
  HostHasNoIpv4Address,
  ConnectionTimedOut,          // %1 seconds
  ConnectionTimedOutBySystem,  // the system's own wait ran out
  NetworkUnreachable,
  HostUnreachable,
  ConnectionNotPermitted,
  LocalAddressInUse,
  LocalAddressUnavailable,
  ConnectionReset,
  NoMemoryForConnection,
  ImageBecameShorter,  // the %2 of ImageReadFailed when the file ended early

  // What the decoder met in a damaged compressed image: the %2 of StreamDamaged.
  StreamUndecodable,
  StreamTruncated,
  StreamEmptyBlock,
  StreamCountOutOfRange,
  StreamSymbolOutOfRange,
  StreamCodeLengthTooLong,
  StreamOversubscribedCode,
  StreamIncompleteCode,
  StreamDistanceBeyondWindow,
  StreamDistanceBeforeStart,
  StreamTrailingBits,
  StreamOutputLimit,
  StreamMissingTrailer,

  // Why a file could not be opened, read or written, for the common errno
  // values (explain/ErrorWords); SystemReports carries the system's own words
  // for a rare one.
  NoSuchFile,
  PermissionDenied,
  IsAFolder,
  PathPartNotAFolder,
  NoSpaceLeft,
  QuotaExceeded,
  ReadOnlyFileSystem,
  TooManyOpenFiles,
  NameTooLong,
  TooManySymbolicLinks,
  InputOutputError,
  FileInUse,
  FileLockedByAnother,
  FileTooLarge,
  FileExists,
  NoSuchDevice,
  NotEnoughMemory,
  SystemReports,  // %1 the system's words

  // Hints.
  HintSignImage,
  HintTrustSigner,
  HintSignedRelease,
  HintSignPrehashed,
  HintRouterBusy,
  HintCheckConnection,
  HintCheckFile,
  HintNakInvalidFirmware,
  HintNakDialIn,
  HintNakTelnet,
  HintNakInProgress,
  HintNakFlash,
  HintNakSize,
  HintRaiseTimeout,
  HintRestartRouter,
  HintDoNotChangeImage,
  HintChooseFirmware,
  HintCheckFolder,
  HintNameAFile,
  HintStartReader,
  HintReaderStopped,
  HintSeparateOutput,
  HintReleasedImage,
  HintRerunImage,  // %1 the report of the run being finished
  HintReportFault,
  HintModuleAddress,  // %1 the module's lowest address
  HintFewerAtOnce,
  HintRerunRest,
  HintRerunNotStarted,
};

// The pair of a text; FormatText (res/TextFormat.h) puts it into words.
TextPair TextsOf(CauseText text);

}  // namespace zentrova
