// The firmware line parser on any line and base address: it reads nothing
// outside the line, writes nothing outside the firmware buffer, and an
// accepted line leaves an image within the buffer.

#include "fuzz/ImageFuzzInput.h"
#include "image/FirmwareConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zentrova;
  static FirmwareConversion conversion;
  const fuzz::BaseAndText input = fuzz::SplitBase(data, size);
  conversion.Begin(input.base);
  const LineResult result = conversion.ParseSRecordLine(input.text);
  fuzz::Require(result != kAccepted ||
                conversion.Image().size() <= FirmwareConversion::kBufferSize);
  return 0;
}
