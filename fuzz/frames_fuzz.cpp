// The reply classifier on any bytes, and the frame builders on any values:
// every read is classified as exactly one kind, a NAK's kind is the first of
// its bits in the fixed order, and every frame the tool or the simulator
// builds is 8 bytes that classify (or read back) as what was built.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "res/Texts.h"
#include "transfer/Frames.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::uint32_t Number(const std::uint8_t* data, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size && i < 4; ++i) value = (value << 8) | data[i];
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zentrova;
  const auto* bytes = reinterpret_cast<const char*>(data);

  const ClassifiedReply reply = ClassifyReply(bytes, static_cast<qint64>(size));
  Require((size == kFrameSize) == (reply.reply != Reply::Short));
  if (reply.reply == Reply::Nak) {
    Require(reply.nakCode == ((data[2] << 8) | data[3]));
    Require(reply.nakKind == NakKindOf(reply.nakCode));
    Require(!LoadString(NakMessageId(reply.nakKind)).empty());
  }

  const std::uint32_t length = Number(data, size);
  const QByteArray start = StartFrame(length);
  Require(start.size() == kFrameSize && FrameNumber(start) == length);

  const QByteArray sector = SectorFrame(QString::fromLatin1(bytes, static_cast<qsizetype>(size)));
  Require(sector.size() == kFrameSize && sector[0] == 'Q');

  const auto code = static_cast<std::uint16_t>(length);
  const QByteArray nak = NakFrame(code);
  const ClassifiedReply back = ClassifyReply(nak.constData(), nak.size());
  Require(back.reply == Reply::Nak && back.nakCode == code);
  return 0;
}
