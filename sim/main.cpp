// zentrova-router-sim: a Korvane router's download service on loopback.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "eventloop/EventLoopChoice.h"
#include "explain/ErrorWords.h"
#include "image/OutputFile.h"
#include "res/HelpTexts.h"
#include "res/Language.h"
#include "settings/SettingsStore.h"
#include "sim/ReplayProgram.h"
#include "sim/RouterFleet.h"
#include "sim/SimScenario.h"
#include "transfer/OpenFilesLimit.h"

namespace {

struct Options {
  QHostAddress address{QHostAddress::LocalHost};
  quint16 port = zentrova::kDefaultPort;
  zentrova::FleetScenarios scenarios;
  int routers = 1;
  QString savePath;
  bool once = false;
  QString replayPath;
  double replaySpeed = 1.0;
  bool help = false;
  bool version = false;
};

void PrintLine(const QString& line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

bool ParseListen(const QString& text, Options* options) {
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) return false;
  bool ok = false;
  const uint port = text.mid(colon + 1).toUInt(&ok);
  if (!ok || port > zentrova::kMaxPort || !options->address.setAddress(text.left(colon)))
    return false;
  options->port = static_cast<quint16>(port);
  return true;
}

// --replay-speed X divides the recorded pauses by X.
constexpr double kSlowestReplay = 0.001;
constexpr double kFastestReplay = 1e6;

// One address has no more ports; the open-files limit usually ends a fleet
// well before (see OpenFilesFor).
constexpr int kMostRouters = 65535;

// Each router holds its listening socket and the connection it accepted;
// the program keeps a few descriptors of its own.
constexpr std::uint64_t kFilesPerRouter = 2;
constexpr std::uint64_t kFilesReserve = 32;

std::uint64_t OpenFilesFor(int routers) {
  return kFilesPerRouter * static_cast<std::uint64_t>(routers) + kFilesReserve;
}

// Nothing when the arguments are wrong (the reason is on standard error).
std::optional<Options> ParseArguments(const QStringList& args) {
  Options options;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    QString error;
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      options.help = true;
    } else if (arg == QLatin1String("--version")) {
      options.version = true;
    } else if (arg == QLatin1String("--once")) {
      options.once = true;
    } else if (arg == QLatin1String("--listen") && hasValue) {
      if (!ParseListen(args[++i], &options)) error = QStringLiteral("--listen needs ADDR:PORT");
    } else if (arg == QLatin1String("--scenario") && hasValue) {
      options.scenarios.Add(args[++i], &error);
    } else if (arg == QLatin1String("--routers") && hasValue) {
      bool ok = false;
      options.routers = args[++i].toInt(&ok);
      if (!ok || options.routers < 1 || options.routers > kMostRouters) {
        error = QStringLiteral("--routers needs a number from 1 to %1").arg(kMostRouters);
      }
    } else if (arg == QLatin1String("--save") && hasValue) {
      options.savePath = args[++i];
    } else if (arg == QLatin1String("--replay") && hasValue) {
      options.replayPath = args[++i];
    } else if (arg == QLatin1String("--replay-speed") && hasValue) {
      bool ok = false;
      options.replaySpeed = args[++i].toDouble(&ok);
      if (!ok || !(options.replaySpeed >= kSlowestReplay) || options.replaySpeed > kFastestReplay) {
        error = QStringLiteral("--replay-speed needs a number from %1 to %2")
                    .arg(kSlowestReplay)
                    .arg(kFastestReplay, 0, 'f', 0);
      }
    } else {
      error = QStringLiteral("unknown or incomplete option \"%1\"").arg(arg);
    }
    if (!error.isEmpty()) {
      std::fprintf(stderr, "zentrova-router-sim: %s\nTry --help.\n", qPrintable(error));
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace

int main(int argc, char* argv[]) {
  zentrova::InstallEventLoop();
  QCoreApplication app(argc, argv);
  const std::optional<Options> options = ParseArguments(app.arguments());
  if (!options) return 2;
  if (options->help) {
    const QByteArray english = zentrova::SimUsage().toUtf8();
    const std::string_view usage =
        zentrova::HelpPair({english.constData(), static_cast<std::size_t>(english.size())},
                           zentrova::HelpText::RouterSim)
            .In(zentrova::CurrentLanguage());
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    return 0;
  }
  if (options->version) {
    std::puts("zentrova-router-sim " ZENTROVA_VERSION);
    return 0;
  }

  if (!options->replayPath.isEmpty()) {
    return zentrova::RunReplay(options->replayPath, options->replaySpeed, options->address,
                               options->port, &PrintLine);
  }

  // A fleet the open-files limit cannot hold is said now: a router short of
  // a descriptor would otherwise stop taking connections in the middle of a
  // download, and its tool wait for replies that never come.
  const std::uint64_t openFiles = zentrova::RaiseOpenFilesLimit();
  if (OpenFilesFor(options->routers) > openFiles) {
    std::fprintf(stderr,
                 "zentrova-router-sim: %d routers need %llu open files (2 each and %llu more); "
                 "the limit is %llu (ulimit -Hn)\n",
                 options->routers, static_cast<unsigned long long>(OpenFilesFor(options->routers)),
                 static_cast<unsigned long long>(kFilesReserve),
                 static_cast<unsigned long long>(openFiles));
    return 2;
  }

  // A file that could never be saved is said now, not after a whole download.
  if (!options->savePath.isEmpty()) {
    const QString probe = options->routers == 1
                              ? options->savePath
                              : QDir(options->savePath).filePath(QStringLiteral("probe.img"));
    const int error = zentrova::OutputFile::Check(QFile::encodeName(probe).toStdString());
    if (error != 0) {
      std::fprintf(stderr, "zentrova-router-sim: cannot save to %s: %s\n",
                   qPrintable(options->savePath),
                   qPrintable(zentrova::OutputErrorWords(error, zentrova::Language::English)));
      return 2;
    }
  }

  zentrova::RouterFleet fleet(options->routers, options->scenarios);
  QObject::connect(&fleet, &zentrova::RouterFleet::stage, &PrintLine);
  if (options->once) {
    QObject::connect(&fleet, &zentrova::RouterFleet::everyDownloadEnded, &app,
                     [&fleet](bool allComplete) {
                       // A fleet ends with one line per router; one router says it all in its
                       // stages.
                       if (fleet.Count() > 1) {
                         for (const QString& line : fleet.Summary()) PrintLine(line);
                       }
                       QCoreApplication::exit(allComplete ? 0 : 1);
                     });
  }
  if (!fleet.Listen(options->address, options->port)) {
    std::fprintf(stderr, "zentrova-router-sim: cannot listen on %s\n",
                 qPrintable(fleet.ErrorString()));
    return 2;
  }
  // One router saves into the file named; a fleet into the folder named.
  if (fleet.Count() == 1) {
    fleet.Router(0).SetSavePath(options->savePath);
  } else if (!options->savePath.isEmpty()) {
    fleet.SaveInto(options->savePath);
  }
  for (int i = 0; i < fleet.Count(); ++i) {
    zentrova::RouterSimulator& router = fleet.Router(i);
    PrintLine(
        QStringLiteral("listening on %1:%2").arg(router.Address().toString()).arg(router.Port()));
  }
  return app.exec();
}
