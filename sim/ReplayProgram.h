#pragma once

// zentrova-router-sim --replay FILE: the routers of a capture, each on a
// port of its own (from `port` on, or each on a free one with port 0), until
// every replay is over.

#include <QHostAddress>
#include <QString>
#include <functional>

namespace zentrova {

// Gives the program's exit status: 0 when the tool followed every recording,
// 1 when it left one (each says where), 2 when the capture cannot be read or
// a port cannot be listened on.
int RunReplay(const QString& path, double speed, const QHostAddress& address, quint16 port,
              const std::function<void(const QString&)>& printLine);

}  // namespace zentrova
