#pragma once

// A router's address, and the rules every front end holds a host and a port
// to: the window's fields, the command line's options, the lines of a hosts
// file and the simulator's.

#include <QString>
#include <cstdint>
#include <string>
#include <variant>

#include "transfer/Protocol.h"

namespace zentrova {

struct RouterAddress {
  QString host;
  int port = 0;
  // The IPv4 address `host` was resolved to (dotted), once per run; empty
  // before, or when it did not resolve (the connection then says why).
  QString address = {};

  // "HOST:PORT", as log lines and reports name the router.
  QString Name() const { return host + QLatin1Char(':') + QString::number(port); }
  // What the connection is made to: the resolved address, else the host.
  QString ConnectHost() const { return address.isEmpty() ? host : address; }
  // Two entries are one router when this is the same: the resolved address
  // and port, or the name and port of a host that did not resolve.
  QString Identity() const {
    return address.isEmpty() ? Name() : address + QLatin1Char(':') + QString::number(port);
  }
  bool operator==(const RouterAddress&) const = default;
};

// A host name or IPv4 address holds at most kMaxHostLength characters.
inline bool HostFits(const QString& host) { return host.size() <= kMaxHostLength; }

// A port as the window's port field reads it (see ReadUnsignedField): the
// number, and what is wrong with it. A number beyond kMaxPort is kept, as
// the field keeps it.
struct PortReading {
  enum class Problem { None, NotANumber, TooLarge };
  std::uint32_t value = 0;
  Problem problem = Problem::None;

  bool Ok() const { return problem == Problem::None; }
};
PortReading ReadPort(const QString& text);

// Reads "HOST" or "HOST:PORT"; a missing port is `defaultPort`. Gives what is
// wrong with the text, in the operator's language, when it is no router address (a port there is 1
// or more: 0 names no service; an IPv6 address is refused).
std::variant<RouterAddress, std::string> ParseRouterAddress(const std::string& text,
                                                            int defaultPort);

}  // namespace zentrova
