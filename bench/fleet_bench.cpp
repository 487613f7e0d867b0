// bench_fleet: one 1,984 KiB image into 1, 10 and 50 simulated routers at
// once (all in parallel), as `zentrova-cli download --hosts` does it. Prints
// the wall time of each fleet, its ratio to one router, and how much the
// tool's peak memory grew, in all and per router. The routers (one
// zentrova-router-sim program, normal scenario: switch, 3 s restart,
// batches) run in a process of their own, so only the tool is measured.
//
//   bench_fleet [N...]       (default: 1 10 50)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cli/Fleet.h"

namespace {

constexpr qsizetype kImageSize = qsizetype{1984} * 1024;

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  long value = 0;
  std::string unit;
  while (status >> name) {
    if (name == field + ":") {
      status >> value >> unit;
      return value;
    }
    std::getline(status, unit);
  }
  return -1;
}

// Restarts the peak (VmHWM) from the present resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

QByteArray Image() {
  QByteArray image(kImageSize, Qt::Uninitialized);
  for (qsizetype i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 31) ^ (i >> 9));
  image.replace(8, 4, "REV-");
  return image;
}

struct Run {
  int routers = 0;
  double seconds = 0;
  long peakGrowthKiB = 0;
  int finished = 0;
};

Run FlashFleet(int count, const zentrova::FleetImage& image, const zentrova::Console& console) {
  QProcess sim;
  sim.start(QDir(QCoreApplication::applicationDirPath()).filePath("zentrova-router-sim"),
            {"--listen", "127.0.0.1:0", "--routers", QString::number(count), "--once"});
  std::vector<zentrova::RouterAddress> routers;
  while (static_cast<int>(routers.size()) < count &&
         (sim.canReadLine() || sim.waitForReadyRead(5000))) {
    const QString line = QString::fromUtf8(sim.readLine()).trimmed();
    if (line.startsWith("listening on ")) {
      routers.push_back({"127.0.0.1", line.section(u':', -1).toInt()});
    }
  }
  zentrova::FleetOptions options;
  options.parallel = count;
  options.timeoutSeconds = 60;
  Run run;
  run.routers = count;
  const long before = StatusKiB("VmRSS");
  ResetPeak();
  QElapsedTimer clock;
  clock.start();
  {
    zentrova::Fleet fleet(routers, options, console);
    for (const zentrova::RouterResult& result : fleet.Run(image)) {
      run.finished += result.result == zentrova::RouterResult::Result::Finished;
    }
  }
  run.seconds = static_cast<double>(clock.elapsed()) / 1000.0;
  run.peakGrowthKiB = StatusKiB("VmHWM") - before;
  sim.waitForFinished(30000);
  return run;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::stoi(argv[i]));
  if (counts.empty()) counts = {1, 10, 50};

  std::FILE* nowhere = std::fopen("/dev/null", "w");
  const zentrova::Console console{nowhere, nowhere, nullptr};
  const zentrova::FleetImage image{Image(), "bench.img", false, {}};

  std::printf("%8s %9s %8s %9s %12s %10s\n", "routers", "finished", "seconds", "x one", "peak +KiB",
              "KiB/router");
  double one = 0;
  for (const int count : counts) {
    const Run run = FlashFleet(count, image, console);
    if (one == 0) one = run.seconds;
    std::printf("%8d %9d %8.2f %9.2f %12ld %10ld\n", run.routers, run.finished, run.seconds,
                run.seconds / one, run.peakGrowthKiB, run.peakGrowthKiB / run.routers);
    std::fflush(stdout);
  }
  std::fclose(nowhere);
  return 0;
}
