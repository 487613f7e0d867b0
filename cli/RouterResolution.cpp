#include "cli/RouterResolution.h"

#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QHostInfo>

namespace zentrova {

namespace {

// The first IPv4 address of a lookup, dotted, or empty.
QString FirstIpv4(const QHostInfo& info) {
  for (const QHostAddress& address : info.addresses()) {
    if (address.protocol() == QAbstractSocket::IPv4Protocol) return address.toString();
  }
  return {};
}

}  // namespace

void ResolveRouters(std::vector<RouterAddress>& routers) {
  QHash<QString, QString> resolved;  // host -> address (empty: did not resolve)
  QEventLoop loop;
  int pending = 0;
  for (const RouterAddress& router : routers) {
    if (resolved.contains(router.host)) continue;
    QHostAddress literal;
    if (literal.setAddress(router.host) && literal.protocol() == QAbstractSocket::IPv4Protocol &&
        literal.toString() == router.host) {
      resolved.insert(router.host, router.host);
      continue;
    }
    // Any other spelling ("127.1", "2130706433", a name) is read as the
    // system reads it when connecting.
    resolved.insert(router.host, QString());
    ++pending;
    QHostInfo::lookupHost(router.host, &loop,
                          [&resolved, &pending, &loop, host = router.host](const QHostInfo& info) {
                            resolved[host] = FirstIpv4(info);
                            if (--pending == 0) loop.quit();
                          });
  }
  if (pending > 0) loop.exec();
  for (RouterAddress& router : routers) router.address = resolved.value(router.host);
}

}  // namespace zentrova
