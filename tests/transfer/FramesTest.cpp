/*
 * Pins down the eight-byte frames exchanged with a router and the reading of its replies. Frame
 * builders are compared with literal bytes, then ClassifyReply is fed both built frames and raw
 * hex, so a mistake shared by builder and classifier still shows. The NAK tests follow a code to
 * its kind and on to its message id, with the order in which the bits are tested as the main
 * point.
 */
#include <gtest/gtest.h>

#include "res/Texts.h"
#include "transfer/Frames.h"

namespace zentrova {
namespace {

// Two hex digits make one byte, so a whole frame is sixteen digits.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

TEST(Frames, CommandFramesAreByteExact) {
  // Bytes 0x51 and 0x52 are ASCII Q and R: they open the frames to the router and the replies from
  // it.
  EXPECT_EQ(QueryFrame(), Hex("5121000000000000"));
  EXPECT_EQ(SwitchFrame(), QByteArray("Q SWITCH"));
  // The text fills the frame exactly, with no padding or terminating zero.
  EXPECT_EQ(SwitchFrame().size(), 8);
  // 1234567 is 0x0012D687, stored high byte first in bytes 2 to 5; bytes 6 and 7 stay zero.
  EXPECT_EQ(StartFrame(1234567), Hex("51220012D6870000"));
  EXPECT_EQ(StartFrame(0xFFFFFFFFu), Hex("5122FFFFFFFF0000"));
  // The text is read as hexadecimal: 1F0000 becomes the bytes 00 1F 00 00.
  EXPECT_EQ(SectorFrame(QStringLiteral("1F0000")), Hex("5123001F00000000"));
}

TEST(Frames, SectorAddressConvertsAtMostFifteenCharacters) {
  // Of a long run of digits only the last eight within the first fifteen count.
  EXPECT_EQ(SectorFrame(QStringLiteral("0000000123456789")), Hex("5123123456780000"));
  // A 0x prefix is not understood: the address becomes 0, with no error, just as for an empty
  // text.
  EXPECT_EQ(SectorFrame(QStringLiteral("0x1F")), Hex("5123000000000000"));
  EXPECT_EQ(SectorFrame(QString()), Hex("5123000000000000"));
}

TEST(Frames, RouterFramesRoundTripThroughTheClassifier) {
  EXPECT_EQ(AckFrame(), Hex("5203000000000000"));
  // The flag moves the status number from byte 2 to byte 3.
  EXPECT_EQ(StatusFrame(1, true), Hex("5205000100000000"));
  // Status 3 ignores the flag and stays in byte 2, the only place where the classifier accepts it.
  EXPECT_EQ(StatusFrame(3, true), Hex("5205030000000000"));
  EXPECT_EQ(NakFrame(0x0040), Hex("5206004000000000"));
  EXPECT_EQ(FrameNumber(StartFrame(1234567)), 1234567u);

  struct Case {
    const char* name;
    QByteArray frame;
    Reply reply;
  };
  const Case cases[] = {
      {"ack", AckFrame(), Reply::Ack},
      {"status 1", StatusFrame(1), Reply::Status1},
      {"status 1 swapped", StatusFrame(1, true), Reply::Status1},
      {"status 2", StatusFrame(2), Reply::Status2},
      {"status 2 swapped", StatusFrame(2, true), Reply::Status2},
      {"status 3", StatusFrame(3), Reply::Status3},
      {"nak", NakFrame(0x1234), Reply::Nak},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClassifiedReply classified = ClassifyReply(c.frame.constData(), c.frame.size());
    EXPECT_EQ(classified.reply, c.reply);
    // The code is checked for a NAK only; nothing is expected of it for other replies.
    if (c.reply == Reply::Nak) {
      EXPECT_EQ(classified.nakCode, 0x1234);
    }
  }
}

struct ClassifyCase {
  const char* name;
  const char* hex;
  Reply reply;
};

TEST(Frames, ClassifiesEveryKindOfReply) {
  // An ack is known by its first two bytes alone, while a status must match further: a stray 1 in
  // byte 7 makes it unknown.
  const ClassifyCase kCases[] = {
      {"ack", "5203000000000000", Reply::Ack},
      {"ack ignores bytes 2..7", "5203FFFFFFFFFFFF", Reply::Ack},
      {"status 1", "5205010000000000", Reply::Status1},
      {"status 1 swapped", "5205000100000000", Reply::Status1},
      {"status 2", "5205020000000000", Reply::Status2},
      {"status 2 swapped", "5205000200000000", Reply::Status2},
      {"status 3", "5205030000000000", Reply::Status3},
      {"status 3 swapped is unknown", "5205000300000000", Reply::UnknownStatus},
      {"byte 7 spoils the status", "5205020000000001", Reply::UnknownStatus},
      {"status 0", "5205000000000000", Reply::UnknownStatus},
      {"nak", "5206004000000000", Reply::Nak},
      {"Q from the router", "5121000000000000", Reply::UnknownClass},
      {"unknown code", "5204000000000000", Reply::UnknownClass},
      {"unknown class byte", "0003000000000000", Reply::UnknownClass},
  };
  for (const ClassifyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = Hex(c.hex);
    EXPECT_EQ(ClassifyReply(bytes.constData(), bytes.size()).reply, c.reply);
  }
}

TEST(Frames, AnyReadButEightBytesIsShort) {
  // Two acks in a row give sixteen readable bytes, so a count of 9 stays inside the buffer, and
  // the data starts with a valid ack, so only the count can make the reply Short.
  const QByteArray ack = AckFrame() + AckFrame();
  // -1 is what a failed Qt device read returns. Nine bytes are too many, yet they get the same
  // result as too few.
  for (const qint64 count : {qint64{-1}, qint64{0}, qint64{1}, qint64{7}, qint64{9}}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(ClassifyReply(ack.constData(), count).reply, Reply::Short);
  }
}

struct NakCase {
  const char* name;
  std::uint16_t code;
  NakKind kind;
  int messageId;
};

TEST(Frames, NakKindIsTheFirstKnownBitInFixedOrder) {
  // Several rows set more than one bit: 0x000F holds 8, 4, 2 and 1 and gives TelnetInUse for the
  // 8, while 0x0003 gives DownloadInProgress for the 2.
  const NakCase kCases[] = {
      {"command error wins over invalid firmware", 0x8040, NakKind::CommandError, IDS_NAK_COMMAND},
      {"invalid firmware", 0x0040, NakKind::InvalidFirmware, IDS_INVALID_FIRMWARE},
      {"invalid firmware before download size", 0x0061, NakKind::InvalidFirmware,
       IDS_INVALID_FIRMWARE},
      {"download size", 0x0020, NakKind::DownloadSizeError, IDS_NAK_DOWNLOAD_SIZE},
      {"dial-in", 0x0010, NakKind::DialInUse, IDS_NAK_DIAL},
      {"telnet", 0x000F, NakKind::TelnetInUse, IDS_NAK_TELNET},
      {"erase", 0x0004, NakKind::FlashEraseError, IDS_NAK_ERASE},
      {"in progress", 0x0003, NakKind::DownloadInProgress, IDS_NAK_IN_PROGRESS},
      {"write", 0x0001, NakKind::FlashWriteError, IDS_NAK_WRITE},
      {"0x0080 has no kind", 0x0080, NakKind::UnknownCode, IDS_NAK_UNKNOWN},
      {"0x4000..0x0100 have no kind", 0x7F00, NakKind::UnknownCode, IDS_NAK_UNKNOWN},
      {"no bit", 0x0000, NakKind::UnknownCode, IDS_NAK_UNKNOWN},
  };
  for (const NakCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const QByteArray frame = NakFrame(c.code);
    const ClassifiedReply reply = ClassifyReply(frame.constData(), frame.size());
    EXPECT_EQ(reply.reply, Reply::Nak);
    // Codes such as 0x8040 have a byte above 0x7F, which would come back changed if it were read
    // as a signed char.
    EXPECT_EQ(reply.nakCode, c.code);
    EXPECT_EQ(reply.nakKind, c.kind);
    // Uses the expected kind, not the classified one, so the message is checked on its own.
    EXPECT_EQ(NakMessageId(c.kind), c.messageId);
  }
}

// Neighbouring pairs are enough to fix the order of a chain of bit tests: if each bit beats the
// next, it also beats those further down.
TEST(Frames, OfTwoNeighbouringNakBitsTheEarlierInTheOrderWins) {
  // The order in which the bits are tested, most decisive first.
  struct Bit {
    std::uint16_t mask;
    NakKind kind;
  };
  const Bit order[] = {
      {0x8000, NakKind::CommandError},       {0x0040, NakKind::InvalidFirmware},
      {0x0020, NakKind::DownloadSizeError},  {0x0010, NakKind::DialInUse},
      {0x0008, NakKind::TelnetInUse},        {0x0004, NakKind::FlashEraseError},
      {0x0002, NakKind::DownloadInProgress}, {0x0001, NakKind::FlashWriteError},
  };
  // Stops one short of the end because each round also reads the next entry.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(NakKindOf(order[i].mask), order[i].kind);
    // In the first round 0x8000 | 0x0040 must still give CommandError.
    EXPECT_EQ(NakKindOf(order[i].mask | order[i + 1].mask), order[i].kind);
  }
  // The last bit has no later neighbour, so it is checked alone, outside the loop.
  EXPECT_EQ(NakKindOf(order[std::size(order) - 1].mask), order[std::size(order) - 1].kind);
}

}  // namespace
}  // namespace zentrova
