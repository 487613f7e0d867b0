#pragma once

// The router's download protocol: 8-byte command frames from the tool,
// 8-byte reply frames from the router. Numbers are unsigned and big-endian.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "transfer/Protocol.h"

namespace zentrova {

// Byte 0 of every command frame, and byte 1 of the numbered ones.
inline constexpr char kCommandClass = 'Q';
inline constexpr char kQueryCode = '!';
inline constexpr char kStartCode = '"';
inline constexpr char kSectorCode = '#';

// Command frames the tool sends.
QByteArray QueryFrame();                                 // 51 21 00 00 00 00 00 00
QByteArray SwitchFrame();                                // "Q SWITCH"
QByteArray StartFrame(std::uint32_t length);             // 51 22 <length> 00 00
QByteArray SectorFrame(const QString& userBaseAddress);  // 51 23 <address> 00 00

// What one read of a reply turned out to be.
enum class Reply {
  Short,          // the read did not yield exactly 8 bytes
  Ack,            // 52 03, bytes 2..7 ignored
  Status1,        // not in download mode: a switch is needed
  Status2,        // in download mode and ready
  Status3,        // the special sector is set
  UnknownStatus,  // 52 05 matching none of the status patterns
  Nak,            // 52 06 with a 16-bit code in bytes 2, 3
  UnknownClass,   // any other first two bytes
};

// The kind of a NAK: the first of these bits set in its code decides.
enum class NakKind {
  CommandError,        // kNakCommandError
  InvalidFirmware,     // kNakInvalidFirmware
  DownloadSizeError,   // kNakDownloadSizeError
  DialInUse,           // kNakDialInUse
  TelnetInUse,         // kNakTelnetInUse
  FlashEraseError,     // kNakFlashEraseError
  DownloadInProgress,  // kNakDownloadInProgress
  FlashWriteError,     // kNakFlashWriteError
  UnknownCode,         // none of the bits above
};

struct ClassifiedReply {
  Reply reply = Reply::Short;
  std::uint16_t nakCode = 0;  // only for Reply::Nak
  NakKind nakKind = NakKind::UnknownCode;
};

// True when `frame` is a command frame with code byte `code` (for the simulator).
bool IsCommandFrame(const QByteArray& frame, char code);

// Classifies the `count` bytes one read returned (count < 0 for a failed read).
ClassifiedReply ClassifyReply(const char* data, qint64 count);
NakKind NakKindOf(std::uint16_t code);
// The code bit of a NAK kind (0 for UnknownCode).
std::uint16_t NakBit(NakKind kind);
// The string id of the box a NAK of this kind shows (the dial-in kind shows a
// second, fixed box after it).
int NakMessageId(NakKind kind);

// Reply frames the router sends (for the router simulator and the tests).
QByteArray AckFrame();
// Status 1 or 2 in either byte order; status 3 exists only as 03 00.
QByteArray StatusFrame(int status, bool swapped = false);
QByteArray NakFrame(std::uint16_t code);

// Reads a 32-bit big-endian number from bytes 2..5 of a frame.
std::uint32_t FrameNumber(const QByteArray& frame);

}  // namespace zentrova
