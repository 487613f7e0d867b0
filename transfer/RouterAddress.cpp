#include "transfer/RouterAddress.h"

#include <algorithm>
#include <optional>

#include "res/UsageTexts.h"
#include "transfer/NumberField.h"

namespace zentrova {

namespace {

// The text as a message may quote it: at most a short piece, every byte
// that is not printable ASCII written as \xNN, so nothing a file holds can
// reach the terminal as a control sequence.
std::string Quoted(const std::string& text) {
  constexpr std::size_t kLongestQuote = 40;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string quoted = "'";
  for (std::size_t i = 0; i < text.size() && i < kLongestQuote; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      quoted.push_back(static_cast<char>(byte));
    } else {
      quoted += "\\x";
      quoted.push_back(kHex[byte >> 4]);
      quoted.push_back(kHex[byte & 0x0F]);
    }
  }
  if (text.size() > kLongestQuote) quoted += "...";
  return quoted + "'";
}

}  // namespace

PortReading ReadPort(const QString& text) {
  const std::optional<std::uint32_t> number = ReadUnsignedField(text);
  if (!number) return {0, PortReading::Problem::NotANumber};
  return {*number,
          *number > kMaxPort ? PortReading::Problem::TooLarge : PortReading::Problem::None};
}

std::variant<RouterAddress, std::string> ParseRouterAddress(const std::string& text,
                                                            int defaultPort) {
  // The router speaks IPv4: an IPv6 literal ("::1", "[fe80::1]:2222") is
  // refused with its reason, not taken for a host name that fails later.
  if (!text.empty() && (text.front() == '[' || text.find(':') != text.rfind(':'))) {
    return FormatText(UsageText::Ipv6Address, {Quoted(text)});
  }
  RouterAddress address;
  address.port = defaultPort;
  std::string host = text;
  const auto colon = text.rfind(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    const PortReading port = ReadPort(QString::fromLocal8Bit(text.substr(colon + 1).c_str()));
    if (!port.Ok() || port.value == 0) {
      return FormatText(UsageText::PortAfterColon, {Quoted(text), std::to_string(kMaxPort)});
    }
    address.port = static_cast<int>(port.value);
  }
  address.host = QString::fromLocal8Bit(host.c_str());
  const bool printable = std::all_of(host.begin(), host.end(), [](char c) {
    return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F;
  });
  if (address.host.isEmpty() || address.host.contains(QLatin1Char(':')) || !printable) {
    return FormatText(UsageText::NotHostPort, {Quoted(text)});
  }
  if (!HostFits(address.host)) {
    return FormatText(UsageText::HostNameLength, {Quoted(text), std::to_string(kMaxHostLength)});
  }
  return address;
}

}  // namespace zentrova
