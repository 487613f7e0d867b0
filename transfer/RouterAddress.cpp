#include "transfer/RouterAddress.h"

#include <optional>

#include "transfer/NumberField.h"

namespace zentrova {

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
    return "'" + text + "' is an IPv6 address; the router is reached over IPv4 only";
  }
  RouterAddress address;
  address.port = defaultPort;
  std::string host = text;
  const auto colon = text.rfind(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    const PortReading port = ReadPort(QString::fromLocal8Bit(text.substr(colon + 1).c_str()));
    if (!port.Ok() || port.value == 0) {
      return "'" + text + "': the port after ':' must be a number from 1 to " +
             std::to_string(kMaxPort);
    }
    address.port = static_cast<int>(port.value);
  }
  address.host = QString::fromLocal8Bit(host.c_str());
  if (address.host.isEmpty() || address.host.contains(QLatin1Char(':'))) {
    return "'" + text + "' is no HOST or HOST:PORT";
  }
  if (!HostFits(address.host)) {
    return "'" + text + "': a host name has at most " + std::to_string(kMaxHostLength) +
           " characters";
  }
  return address;
}

}  // namespace zentrova
