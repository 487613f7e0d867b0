/*
 * Resolves each distinct host once through a table shared by the lookups, then copies the
 * addresses to all routers. Plain IPv4 literals enter the table directly; for other hosts,
 * callbacks fill it while a local event loop runs.
 */
#include "cli/RouterResolution.h"

#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QHostInfo>
#include <optional>

#include "transfer/CClntSocket.h"

namespace zentrova {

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
    // The empty entry just stored keeps a second router with this host from starting another
    // lookup.
    ++pending;
    // With `loop` as context the callback runs in this thread, so the table and the counter need
    // no lock.
    QHostInfo::lookupHost(router.host, &loop,
                          [&resolved, &pending, &loop, host = router.host](const QHostInfo& info) {
                            ConnectFailure unresolved;  // told when the router connects
                            const std::optional<QHostAddress> address =
                                Ipv4AddressOf(host, info, unresolved);
                            resolved[host] = address ? address->toString() : QString();
                            if (--pending == 0) loop.quit();
                          });
  }
  // With literals alone no callback would call quit(), and exec() would not return.
  if (pending > 0) loop.exec();
  for (RouterAddress& router : routers) router.address = resolved.value(router.host);
}

}  // namespace zentrova
