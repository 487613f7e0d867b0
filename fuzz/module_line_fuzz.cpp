// The user-module line parser on any line: it reads nothing outside the line,
// writes nothing outside the module buffer, and keeps the low and high
// addresses within the buffer.

#include "fuzz/ImageFuzzInput.h"
#include "image/ModuleConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zentrova;
  static ModuleConversion conversion;
  conversion.Begin();
  conversion.ParseUserModuleLine({reinterpret_cast<const char*>(data), size});
  fuzz::Require(conversion.HighAddress() <= ModuleConversion::kBufferSize);
  fuzz::Require(conversion.LowAddress() <= ModuleConversion::kBufferSize);
  return 0;
}
