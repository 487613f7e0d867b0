#pragma once

// The words for why a command or a transfer ended: the command line's
// "cause:" and "hint:" lines and the details of the window's boxes, in
// English and Japanese. "%1", "%2" stand for the values filled in.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "res/Language.h"
#include "res/TextFormat.h"

namespace zentrova {

enum class CauseText {
  Cancelled,
  Closed,
  ShortReply,  // %1 bytes, %2 the bytes in hex
  ReadFailed,  // %1 the system's words
  RouterClosed,
  UnexpectedAck,    // %1 the transfer state
  UnknownStatus,    // %1 the reply in hex
  Nak,              // %1 the code in hex
  UnknownClass,     // %1 the reply in hex
  NoReply,          // %1 seconds
  ReconnectFailed,  // %1 the system's words
  TooManySwitches,  // %1 the count
  ImageChanged,     // %1 the file
  ImageReadFailed,  // %1 the file, %2 the system's words
  HostMissing,
  PortInvalid,
  ConnectFailed,         // %1 the system's words
  SocketUnavailable,     // %1 the system's words
  NoDescriptorLeft,      // a connection had no descriptor left for its socket
  FileUnreadable,        // %1 the file, %2 the system's words
  NotRegularFile,        // %1 the file
  OutputIsSource,        // %1 the file
  ImageTooLarge,         // %1 the file
  NoImageTag,            // %1 the file
  ConversionRejected,    // %1 the file, %2 the rejected line in words
  ConversionUnreadable,  // %1 the file, %2 the system's words
  OutputUnwritable,      // %1 the file, %2 the system's words
  // Why an output was refused, the %2 of OutputUnwritable.
  OutputIsFolder,
  OutputDanglingLink,
  OutputUnsupported,  // a socket or a block device
  OutputNoReader,     // a FIFO: %1 seconds waited
  OutputIsInput,      // %1 the output, %2 the other file of the run
  CompressionFailed,
  VerifyFailed,           // %1 the file
  StreamDamaged,          // %1 the file, %2 what is wrong (the decoder's words), %3 the bit
  ModuleAddressMismatch,  // %1 the module's lowest address, %2 the address given
  DigestMismatch,         // %1 the file, %2 its SHA-256
  CanaryFailed,           // %1 how many canary routers did not finish
  FailureLimit,           // %1 how many routers had failed

  // Hints.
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
  HintSeparateOutput,
  HintReleasedImage,
  HintReportFault,
  HintModuleAddress,  // %1 the module's lowest address
  HintFewerAtOnce,
  HintRerunRest,
};

// The pair of a text; FormatText (res/TextFormat.h) puts it into words.
TextPair TextsOf(CauseText text);

}  // namespace zentrova
