#include "sim/ReplayProgram.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <memory>
#include <vector>

#include "sim/CaptureReader.h"
#include "sim/ReplayRouter.h"

namespace zentrova {

namespace {

// A capture of 100,000 routers' exchanges stays far below this.
constexpr qint64 kLargestCapture = qint64{256} << 20;

void Refuse(const QString& why) {
  std::fprintf(stderr, "zentrova-router-sim: %s\n", qPrintable(why));
}

}  // namespace

int RunReplay(const QString& path, double speed, const QHostAddress& address, quint16 port,
              const std::function<void(const QString&)>& printLine) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestCapture) {
    Refuse(QStringLiteral("cannot read the capture %1: %2")
               .arg(path, file.error() != QFile::NoError ? file.errorString()
                                                         : QStringLiteral("too large")));
    return 2;
  }
  auto read = CaptureFromJson(file.readAll());
  if (const auto* problem = std::get_if<std::string>(&read)) {
    Refuse(QStringLiteral("%1: %2").arg(path, QString::fromStdString(*problem)));
    return 2;
  }
  const Capture capture = std::get<Capture>(std::move(read));
  std::vector<std::unique_ptr<ReplayRouter>> routers;
  int over = 0;
  bool allFollowed = true;
  for (std::size_t i = 0; i < capture.routers.size(); ++i) {
    auto router = std::make_unique<ReplayRouter>(capture.routers[i], speed);
    const QString prefix =
        capture.routers.size() > 1 ? router->Name() + QStringLiteral(": ") : QString();
    QObject::connect(router.get(), &ReplayRouter::stage,
                     [printLine, prefix](const QString& line) { printLine(prefix + line); });
    QObject::connect(router.get(), &ReplayRouter::ended, [&](bool followed) {
      allFollowed = allFollowed && followed;
      if (++over == static_cast<int>(routers.size())) {
        QCoreApplication::exit(allFollowed ? 0 : 1);
      }
    });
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
    printLine(QStringLiteral("listening on %1:%2").arg(address.toString()).arg(router->Port()));
  }
  for (const auto& router : routers) {
    printLine(QStringLiteral("replaying the router %1 of %2").arg(router->Name(), path));
  }
  return QCoreApplication::exec();
}

}  // namespace zentrova
