/*
 * Builds the 8-byte frames of both directions and sorts received bytes into reply kinds. Numbered
 * commands share NumberFrame and replies share ReplyFrame. ClassifyReply checks length, class and
 * code in that order, then leaves the detail to ClassifyStatus or NakKindOf. No function keeps
 * state between calls.
 */
#include "transfer/Frames.h"

#include <array>

#include "image/HexToUInt.h"
#include "res/Texts.h"

namespace zentrova {

namespace {

constexpr std::uint8_t kReplyClass = 0x52;
constexpr std::uint8_t kAckCode = 0x03;
constexpr std::uint8_t kStatusCode = 0x05;
constexpr std::uint8_t kNakCode = 0x06;

// The zero fill leaves bytes 6 and 7 at 0. A value of 70000 (0x00011170) puts 00 01 11 70 into
// bytes 2..5, where FrameNumber reads it back.
QByteArray NumberFrame(char code, std::uint32_t value) {
  QByteArray frame(kFrameSize, '\0');
  frame[0] = kCommandClass;
  frame[1] = code;
  frame[2] = static_cast<char>(value >> 24);
  frame[3] = static_cast<char>((value >> 16) & 0xFFu);
  frame[4] = static_cast<char>((value >> 8) & 0xFFu);
  frame[5] = static_cast<char>(value & 0xFFu);
  return frame;
}

// Bytes 4..7 stay zero, which ClassifyStatus demands of a status.
QByteArray ReplyFrame(std::uint8_t code, std::uint8_t byte2, std::uint8_t byte3) {
  QByteArray frame(kFrameSize, '\0');
  frame[0] = static_cast<char>(kReplyClass);
  frame[1] = static_cast<char>(code);
  frame[2] = static_cast<char>(byte2);
  frame[3] = static_cast<char>(byte3);
  return frame;
}

// The status patterns in the order they are compared: bytes 2, 3 (bytes 4..7
// must be zero).
struct StatusPattern {
  std::uint8_t byte2;
  std::uint8_t byte3;
  Reply status;
};
// Statuses 1 and 2 match in either byte order, status 3 only as 03 00; 00 03 ends as
// UnknownStatus.
constexpr std::array<StatusPattern, 5> kStatusPatterns{{
    {0x01, 0x00, Reply::Status1},
    {0x00, 0x01, Reply::Status1},
    {0x02, 0x00, Reply::Status2},
    {0x00, 0x02, Reply::Status2},
    {0x03, 0x00, Reply::Status3},
}};

// Reads all 8 bytes unchecked, so the caller must have tested the length. 52 05 02 00 00 00 00 01
// is UnknownStatus although byte 2 alone would mean Status2.
Reply ClassifyStatus(const std::uint8_t* bytes) {
  for (int i = 4; i < kFrameSize; ++i) {
    if (bytes[i] != 0) return Reply::UnknownStatus;
  }
  for (const StatusPattern& pattern : kStatusPatterns) {
    if (bytes[2] == pattern.byte2 && bytes[3] == pattern.byte3) return pattern.status;
  }
  return Reply::UnknownStatus;
}

}  // namespace

QByteArray QueryFrame() { return NumberFrame(kQueryCode, 0); }

// The text fills the frame exactly, with no terminator. Its byte 1 is a space, not one of the
// numbered codes.
QByteArray SwitchFrame() { return QByteArray("Q SWITCH", kFrameSize); }

QByteArray StartFrame(std::uint32_t length) { return NumberFrame(kStartCode, length); }

// The size test comes first so that the indexing stays in bounds; the bytes after the code are not
// compared.
bool IsCommandFrame(const QByteArray& frame, char code) {
  return frame.size() == kFrameSize && frame[0] == kCommandClass && frame[1] == code;
}

QByteArray SectorFrame(const QString& userBaseAddress) {
  return NumberFrame(kSectorCode, AddressTextToUInt(userBaseAddress.toStdString()));
}

// A failed read's negative count fails the same length test, so it also ends as Short.
ClassifiedReply ClassifyReply(const char* data, qint64 count) {
  ClassifiedReply result;
  if (count != kFrameSize) return result;  // Reply::Short: no byte is examined
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  if (bytes[0] != kReplyClass) {
    result.reply = Reply::UnknownClass;
    return result;
  }
  switch (bytes[1]) {
    case kAckCode:
      result.reply = Reply::Ack;
      break;
    case kStatusCode:
      result.reply = ClassifyStatus(bytes);
      break;
    case kNakCode:
      result.reply = Reply::Nak;
      // Byte 2 is the high half: 01 80 gives 0x0180.
      result.nakCode = static_cast<std::uint16_t>((bytes[2] << 8) | bytes[3]);
      result.nakKind = NakKindOf(result.nakCode);
      break;
    default:
      result.reply = Reply::UnknownClass;
      break;
  }
  return result;
}

namespace {

// The NAK bits in the order they are tested: the first bit set decides.
struct NakBitOfKind {
  std::uint16_t mask;
  NakKind kind;
};
// Row order is behaviour: when a code has several bits set, moving a row changes the kind reported
// and so the message shown.
constexpr std::array<NakBitOfKind, 8> kNakBits{{
    {kNakCommandError, NakKind::CommandError},
    {kNakInvalidFirmware, NakKind::InvalidFirmware},
    {kNakDownloadSizeError, NakKind::DownloadSizeError},
    {kNakDialInUse, NakKind::DialInUse},
    {kNakTelnetInUse, NakKind::TelnetInUse},
    {kNakFlashEraseError, NakKind::FlashEraseError},
    {kNakDownloadInProgress, NakKind::DownloadInProgress},
    {kNakFlashWriteError, NakKind::FlashWriteError},
}};

}  // namespace

NakKind NakKindOf(std::uint16_t code) {
  for (const NakBitOfKind& bit : kNakBits) {
    if ((code & bit.mask) != 0) return bit.kind;
  }
  return NakKind::UnknownCode;
}

// Searches the same table from kind to mask. UnknownCode has no row and falls through to 0.
std::uint16_t NakBit(NakKind kind) {
  for (const NakBitOfKind& bit : kNakBits) {
    if (bit.kind == kind) return bit.mask;
  }
  return 0;
}

int NakMessageId(NakKind kind) {
  // With no default, a compiler can warn about a kind that lacks a text; the final return covers
  // values outside the enum.
  switch (kind) {
    case NakKind::CommandError:
      return IDS_NAK_COMMAND;
    case NakKind::InvalidFirmware:
      return IDS_INVALID_FIRMWARE;
    case NakKind::DownloadSizeError:
      return IDS_NAK_DOWNLOAD_SIZE;
    case NakKind::DialInUse:
      return IDS_NAK_DIAL;
    case NakKind::TelnetInUse:
      return IDS_NAK_TELNET;
    case NakKind::FlashEraseError:
      return IDS_NAK_ERASE;
    case NakKind::DownloadInProgress:
      return IDS_NAK_IN_PROGRESS;
    case NakKind::FlashWriteError:
      return IDS_NAK_WRITE;
    case NakKind::UnknownCode:
      return IDS_NAK_UNKNOWN;
  }
  return IDS_NAK_UNKNOWN;
}

QByteArray AckFrame() { return ReplyFrame(kAckCode, 0, 0); }

QByteArray StatusFrame(int status, bool swapped) {
  const auto value = static_cast<std::uint8_t>(status);
  // StatusFrame(2, true) gives 52 05 00 02, while status 3 ignores the swap because 00 03 would
  // not be recognized. Other numbers are not refused: 4 yields a frame that classifies as
  // UnknownStatus.
  return swapped && status != 3 ? ReplyFrame(kStatusCode, 0, value)
                                : ReplyFrame(kStatusCode, value, 0);
}

QByteArray NakFrame(std::uint16_t code) {
  return ReplyFrame(kNakCode, static_cast<std::uint8_t>(code >> 8),
                    static_cast<std::uint8_t>(code & 0xFFu));
}

std::uint32_t FrameNumber(const QByteArray& frame) {
  // Six bytes are the least that hold bytes 2..5. A shorter frame gives 0, the same as a real
  // zero, and the class and code are not checked here.
  if (frame.size() < 6) return 0;
  const auto byte = [&frame](int i) {
    // The inner cast prevents sign extension where char is signed: 0x90 would otherwise widen to
    // 0xFFFFFF90 and overwrite the higher bytes in the OR.
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(frame[i]));
  };
  return (byte(2) << 24) | (byte(3) << 16) | (byte(4) << 8) | byte(5);
}

}  // namespace zentrova
