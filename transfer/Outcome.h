#pragma once

// How a command or a transfer ended, and why. The core shows the boxes and
// log lines of each ending exactly as they are; this value is the cause
// behind them, which the front ends put into words of their own (the command
// line's "cause:" line, the window box's details) in the operator's language.
// A front end never reads the reason from display text.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "image/LineRejection.h"
#include "lzh/DecodeError.h"
#include "transfer/Frames.h"

namespace zentrova {

enum class Ending {
  // The endings of a started transfer.
  Finished,         // the router acknowledged the last batch
  Cancelled,        // Cancel at "Permanent write! Continue?"
  Closed,           // the window closed or the program was interrupted
  ShortReply,       // a read gave fewer than 8 bytes: `reply`; `error` when the read failed
  RouterClosed,     // the router closed the connection where a reply was due
  UnexpectedAck,    // an ack in `state` 1 or 3, where a status was due
  UnknownStatus,    // a status reply of no known kind: `reply`
  Nak,              // the router refused: `nakCode`
  UnknownClass,     // a reply of no known class: `reply`
  NoReply,          // the router stayed silent for `number` seconds
  ReconnectFailed,  // after the switch to download mode: `error` (as ConnectFailed)
  TooManySwitches,  // the router asked for download mode more than `number` times
  ImageChanged,     // the prepared image changed its length before it was sent: `path`
  ImageReadFailed,  // the prepared image could not be read while sent: `path`, `error`
                    // (0: it became shorter than its announced length)

  // The stops of a command before any transfer.
  Stopped,                // the operator cancelled a dialog, or there is nothing to do
  HostMissing,            // no host name
  PortInvalid,            // port 0
  ConnectFailed,          // no connection: `error`, and `number` seconds for a timeout
  SocketUnavailable,      // no socket could be created: `error`
  FileUnreadable,         // `path` cannot be opened: `error` (errno)
  NotRegularFile,         // `path` is a FIFO, device or folder
  OutputIsSource,         // the output `path` is the source itself
  OutputIsInput,          // the output `path` is `otherPath`, another file of the same run
  ImageTooLarge,          // `path` is 4 GiB or more
  NoImageTag,             // `path` (or the image converted from it) lacks "REV-" at offset 8
  ConversionRejected,     // `path`: the first rejected line in `rejection`
  ConversionUnreadable,   // the S-record source `path` could not be read: `error`
  OutputUnwritable,       // `path` could not be written: `error`
  CompressionFailed,      // the encoder could not start
  VerifyFailed,           // the compressed image `path` does not decode to the converted one
  StreamDamaged,          // `path` is no valid compressed image: `decodeError`, at bit `number`
  ModuleAddressMismatch,  // the module starts at `number`, the address given is `expected`
  DigestMismatch,         // `path`'s SHA-256 is `systemText`, not the one the operator gave
  // The signature of the chosen file `path`, from the signature file
  // `otherPath`, checked against the trusted keys.
  SignatureMissing,       // there is no signature file
  SignatureUnreadable,    // the signature file cannot be read: `error` (kErrorNotRegularFile too)
  SignatureMalformed,     // the signature file is no signature: at line `number` (0: too large)
  KeyNotTrusted,          // the signature's key `keyId` is none of the trusted keys
  SignatureInvalid,       // the trusted key `keyId` did not sign these bytes
  TrustedCommentInvalid,  // the trusted comment is not what the key `keyId` signed
  SignatureUncheckable,   // the signature could not be checked (a legacy signature of an image
                          // too large to hold in memory, or no signature library)
};

// Connection failures that have no errno value of their own, in `error`.
inline constexpr int kErrorHostNotFound = 0x20001;   // the host name was not found
inline constexpr int kErrorNoIpv4Address = 0x20002;  // the host name has no IPv4 address

struct Outcome {
  Ending ending = Ending::Stopped;
  QString path;        // the file concerned, for display
  QString otherPath;   // OutputIsInput: the file it collides with
  int error = 0;       // errno (or a kError... value above), where the failure has one
  QString systemText;  // the system's own words, for a socket error with no `error` of its own
  QByteArray reply;    // the reply bytes read
  std::uint16_t nakCode = 0;                    // Nak
  int state = 0;                                // the transfer state when it ended
  std::uint64_t number = 0;                     // seconds, a count, a line number or an address
  std::uint64_t expected = 0;                   // ModuleAddressMismatch: the address given
  std::optional<LineRejection> rejection;       // ConversionRejected
  DecodeError decodeError = DecodeError::None;  // StreamDamaged
  QString keyId;                                // the signature's key id, as KeyId::Text()

  bool Succeeded() const { return ending == Ending::Finished; }
};

inline Outcome MakeOutcome(Ending ending) {
  Outcome outcome;
  outcome.ending = ending;
  return outcome;
}

}  // namespace zentrova
