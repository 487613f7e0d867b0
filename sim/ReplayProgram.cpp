/*
 * Runs a replay from reading the capture file to the program's exit status. The file is read and
 * parsed first, then each router of the capture gets a ReplayRouter that listens on a port, and
 * only when all of them listen are the ports announced and the event loop started. From there the
 * routers work through signals: their progress lines go to `printLine`, and the last one to end
 * stops the loop with the combined result.
 */
#include "sim/ReplayProgram.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "image/ImageFile.h"
#include "image/SmallFile.h"
#include "sim/CaptureReader.h"
#include "sim/ReplayRouter.h"

namespace zentrova {

namespace {

// A capture of 10,000 routers' exchanges stays below this; what is read is
// held in memory a few times over while it is parsed.
constexpr std::size_t kLargestCapture = std::size_t{64} << 20;

// Refusals go to standard error, apart from the progress that goes through `printLine`.
void Refuse(const QString& why) {
  std::fprintf(stderr, "zentrova-router-sim: %s\n", qPrintable(why));
}

}  // namespace

int RunReplay(const QString& path, double speed, const QHostAddress& address, quint16 port,
              const std::function<void(const QString&)>& printLine) {
  // Only a regular file: a FIFO or a device would block the program or feed
  // it without end.
  const SmallFile file = ReadSmallFile(QFile::encodeName(path).toStdString(), kLargestCapture);
  if (!file.Ok()) {
    Refuse(QStringLiteral("cannot read the capture %1: %2")
               .arg(path, file.error == kErrorNotRegularFile ? QStringLiteral("not a regular file")
                          : file.error != 0
                              ? QString::fromLocal8Bit(std::strerror(file.error))
                              : QStringLiteral("larger than %1 MiB, which no capture is")
                                    .arg(kLargestCapture >> 20)));
    return 2;
  }
  // fromRawData only points at the bytes, so `file` must stay alive and unchanged during the
  // parse. The Capture that comes back holds copies.
  auto read = CaptureFromJson(  // the bytes read, not a copy
      QByteArray::fromRawData(file.bytes.data(), static_cast<qsizetype>(file.bytes.size())));
  if (const auto* problem = std::get_if<std::string>(&read)) {
    Refuse(QStringLiteral("%1: %2").arg(path, QString::fromStdString(*problem)));
    return 2;
  }
  const Capture capture = std::get<Capture>(std::move(read));
  std::vector<std::unique_ptr<ReplayRouter>> routers;
  int over = 0;
  bool allFollowed = true;
  for (std::size_t i = 0; i < capture.routers.size(); ++i) {
    // From version 2 on, the recorded hash of a batch covers the connection's earlier batches too.
    auto router = std::make_unique<ReplayRouter>(capture.routers[i], speed, capture.version >= 2);
    const QString prefix =
        capture.routers.size() > 1 ? router->Name() + QStringLiteral(": ") : QString();
    // The lambda copies `prefix`, which ends with this turn of the loop while the router lives on.
    QObject::connect(router.get(), &ReplayRouter::stage,
                     [printLine, prefix](const QString& line) { printLine(prefix + line); });
    // The captured locals live until exec() returns. A router ends only from socket or timer
    // events, so `routers` is complete by the time its size is compared here.
    QObject::connect(router.get(), &ReplayRouter::ended, [&](bool followed) {
      allFollowed = allFollowed && followed;
      if (++over == static_cast<int>(routers.size())) {
        QCoreApplication::exit(allFollowed ? 0 : 1);
      }
    });
    // With port 5000 the second router gets 5001; 0 stays 0 for each, so the system picks the
    // ports.
    const quint16 at = port == 0 ? 0 : static_cast<quint16>(port + i);
    if (!router->Listen(address, at)) {
      Refuse(QStringLiteral("cannot listen on %1:%2: %3")
                 .arg(address.toString())
                 .arg(at)
                 .arg(router->ErrorString()));
      return 2;
    }
    routers.push_back(std::move(router));
  }
  for (const auto& router : routers) {
    // Port() gives the port really bound, which with port 0 is known only after Listen.
    printLine(QStringLiteral("listening on %1:%2").arg(address.toString()).arg(router->Port()));
  }
  for (const auto& router : routers) {
    printLine(QStringLiteral("replaying the router %1 of %2").arg(router->Name(), path));
  }
  return QCoreApplication::exec();
}

}  // namespace zentrova
