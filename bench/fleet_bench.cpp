// bench_fleet: one image into fleets of simulated routers, every router of a
// fleet at once, as `zentrova-cli download --hosts FILE --parallel N` does
// it. For each fleet it prints the wall time, its ratio to the first fleet's
// (one router's, by default), how much the tool's peak memory grew, in all
// and per router, the tool's CPU time, and what the simulated routers cost:
// their peak memory and CPU time. The routers (zentrova-router-sim, normal
// scenario: switch, 3 s restart, batches) run in processes of their own, so
// only the tool is measured in this one; a fleet larger than one simulator's
// open files allow is split among several simulators, each on a loopback
// address of its own (127.0.0.2, 127.0.0.3, ...).
//
//   bench_fleet [--image-bytes B] [--keep-parallel] [--routers-per-sim M]
//               [--first-port P] [N...]
//
//   N...                 fleet sizes (default 1 10 50)
//   --image-bytes B      the image's size (default 2,031,616: 1,984 KiB)
//   --keep-parallel      every router at once even where zentrova-cli would
//                        run fewer for the open-files limit (one descriptor
//                        counted per transfer, and a reserve)
//   --routers-per-sim M  at most M routers per simulator (default: as many as
//                        its open files hold, two descriptors each)
//   --first-port P       the routers of each simulator listen on P, P+1, ...
//                        (default 10000, below the system's ephemeral ports;
//                        0: on ports of the system's choosing)
//
// e.g. bench_fleet --image-bytes 150000 1 50 1000 10000
//
// The open-files limit is raised to the hard limit first; the simulators
// inherit it. Before the first fleet an untimed fleet of one router pays the
// process's one-time costs (Qt's network set-up), so that no fleet's memory
// per router includes them. A fleet waits (at most 70 s) while the last
// fleet's connections still hold, in TIME_WAIT, the ephemeral ports its own
// connections need; "TW ports" gives how many were held when it started
// (each of the tool's binds to port 0 searches past them: a fleet of 10,000
// run within a minute of another takes far longer).
//
// Columns: routers, parallel (as many at once), TW ports, finished, seconds
// (wall time), x one (against the first fleet), tool +KiB and KiB/router
// (peak memory growth), tool CPU (s), sims (simulator processes), sim MiB
// (their peaks, summed), sim CPU (s), and the fastest, median and slowest
// router's own seconds.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/OpenFiles.h"
#include "cli/RouterRun.h"
#include "cli/RunEngine.h"
#include "eventloop/EventLoopChoice.h"
#include "explain/Explanation.h"

extern char** environ;

namespace {

constexpr qsizetype kDefaultImageBytes = qsizetype{1984} * 1024;
// A simulated router holds a listening socket and an accepted connection;
// the simulator keeps a few descriptors of its own (as zentrova-router-sim
// counts them).
constexpr std::uint64_t kSimFilesPerRouter = 2;
constexpr std::uint64_t kSimFilesReserve = 32;
// As many as zentrova-cli's --parallel takes.
constexpr int kMostRouters = 100000;
// Below the system's ephemeral ports (/proc/sys/net/ipv4/ip_local_port_range,
// 32768 and up by default): the routers take none of those the tool's
// connections need.
constexpr int kDefaultFirstPort = 10000;
constexpr int kMostSims = 250;  // 127.0.0.2 to 127.0.0.251
constexpr int kTimeWaitLimitS = 70;
constexpr int kListenLimitMs = 120000;
constexpr int kExitLimitMs = 60000;

struct Options {
  qsizetype imageBytes = kDefaultImageBytes;
  bool keepParallel = false;
  int routersPerSim = 0;  // 0: as many as the open-files limit holds
  int firstPort = kDefaultFirstPort;
  std::vector<int> counts;
};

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

double CpuSeconds(const rusage& usage) {
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double OwnCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return CpuSeconds(usage);
}

// Simulator i listens on 127.0.0.(2 + i): loopback, and none of the
// addresses other programs of the machine usually listen on.
std::string SimAddress(int index) { return "127.0.0." + std::to_string(2 + index); }

// The system's ephemeral ports: the range connections are given their ports from.
std::pair<int, int> EphemeralPorts() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int first = 32768;
  int last = 60999;
  range >> first >> last;
  return {first, last};
}

// TCP connections in TIME_WAIT (a minute after their close) that hold a port
// of `range` on this machine.
int TimeWaitPorts(std::pair<int, int> range) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  int count = 0;
  while (std::getline(table, line)) {
    // "  12: 0100007F:2710 0100007F:8F3A 06 ...": slot, local, remote, state
    char local[64] = {};
    char remote[64] = {};
    unsigned state = 0;
    if (std::sscanf(line.c_str(), " %*[^:]: %63s %63s %x", local, remote, &state) != 3) continue;
    const char* colon = std::strchr(local, ':');
    if (state != 0x06 || colon == nullptr) continue;
    const long port = std::strtol(colon + 1, nullptr, 16);
    count += port >= range.first && port <= range.second;
  }
  return count;
}

// A fleet's connections each take an ephemeral port (and its routers as
// many when they listen on ports of the system's choosing); the connections
// of the last fleet may still hold theirs in TIME_WAIT. Waits (at most
// kTimeWaitLimitS) until enough are free again.
void WaitForEphemeralPorts(int count, const Options& options) {
  const std::pair<int, int> range = EphemeralPorts();
  const int size = range.second - range.first + 1;
  const int needed = count * (options.firstPort == 0 ? 2 : 1);
  bool said = false;
  for (int waited = 0; waited < kTimeWaitLimitS; ++waited) {
    const int held = TimeWaitPorts(range);
    if (held + needed <= size) break;
    if (!said) {
      std::fprintf(stderr,
                   "(%d ephemeral ports still in TIME_WAIT; %d routers need %d of %d: waiting)\n",
                   held, count, needed, size);
      said = true;
    }
    QThread::sleep(1);
  }
}

QByteArray Image(qsizetype size) {
  QByteArray image(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 31) ^ (i >> 9));
  if (image.size() >= 12) image.replace(8, 4, "REV-");
  return image;
}

// One zentrova-router-sim program playing part of a fleet; its standard
// output goes to a file (a pipe would have to be read by this process, whose
// memory is measured).
class SimProcess {
 public:
  // `routers` routers on ADDRESS:PORT, ADDRESS:PORT+1, ... (each on a free
  // port of the system's choosing when `port` is 0).
  SimProcess(const QString& program, const QString& outPath, const std::string& address, int port,
             int routers)
      : m_outPath(QFile::encodeName(outPath).toStdString()), m_routers(routers) {
    const std::string path = QFile::encodeName(program).toStdString();
    std::vector<std::string> args = {path,
                                     "--listen",
                                     address + ":" + std::to_string(port),
                                     "--routers",
                                     std::to_string(routers),
                                     "--once"};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  ~SimProcess() {
    if (m_pid > 0 && !m_exited) {
      ::kill(m_pid, SIGKILL);
      Wait(kExitLimitMs);
    }
  }

  // The routers' addresses, from the "listening on ADDR:PORT" lines; nothing
  // when the program ended or did not listen with every router in time.
  std::optional<std::vector<zentrova::RouterAddress>> Routers() {
    QElapsedTimer clock;
    clock.start();
    while (m_pid > 0 && clock.elapsed() < kListenLimitMs) {
      std::vector<zentrova::RouterAddress> routers;
      std::ifstream out(m_outPath);
      const std::string prefix = "listening on ";
      for (std::string line; std::getline(out, line) && !out.eof();) {
        if (line.rfind(prefix, 0) != 0) continue;
        const QString address = QString::fromStdString(line.substr(prefix.size()));
        routers.push_back({address.section(u':', 0, -2), address.section(u':', -1).toInt()});
      }
      if (static_cast<int>(routers.size()) == m_routers) return routers;
      // Ended already? (Asked without collecting it: Wait does that.)
      siginfo_t ended{};
      if (::waitid(P_PID, static_cast<id_t>(m_pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          ended.si_pid != 0) {
        break;
      }
      QThread::msleep(20);
    }
    return std::nullopt;
  }

  // Waits for the program to end (killing it after `limitMs`); true when it
  // ended by itself with exit status 0, every download complete.
  bool Wait(int limitMs) {
    if (m_pid <= 0) return false;
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    pid_t done = 0;
    while ((done = ::wait4(m_pid, &status, WNOHANG, &m_usage)) == 0) {
      if (clock.elapsed() > limitMs) {
        ::kill(m_pid, SIGKILL);
        done = ::wait4(m_pid, &status, 0, &m_usage);
        m_exited = true;
        return false;
      }
      QThread::msleep(10);
    }
    m_exited = true;
    return done == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  long PeakKiB() const { return m_usage.ru_maxrss; }
  double CpuSeconds() const { return ::CpuSeconds(m_usage); }
  std::string Output() const {
    std::ifstream out(m_outPath);
    std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
  }

 private:
  std::string m_outPath;
  int m_routers;
  pid_t m_pid = -1;
  bool m_exited = false;
  rusage m_usage{};
};

struct Run {
  int routers = 0;
  int parallel = 0;
  int timeWaitPorts = 0;  // at the start
  int finished = 0;
  double seconds = 0;
  long peakGrowthKiB = 0;
  double toolCpuSeconds = 0;
  int sims = 0;
  int simsFailed = 0;
  long simPeakKiB = 0;  // the sum of each simulator's peak
  double simCpuSeconds = 0;
  std::map<QString, int> causes;      // of the routers that did not finish
  std::vector<double> routerSeconds;  // each router's own, from its start to its end
};

std::optional<Run> FlashFleet(int count, const Options& options, std::uint64_t openFiles,
                              const zentrova::TransferRequest& image,
                              const zentrova::Console& console) {
  const int fitting = static_cast<int>(std::max<std::uint64_t>(
      (openFiles > kSimFilesReserve ? openFiles - kSimFilesReserve : 0) / kSimFilesPerRouter, 1));
  const int perSim = options.routersPerSim > 0 ? std::min(options.routersPerSim, fitting) : fitting;
  const int sims = (count + perSim - 1) / perSim;
  if (sims > kMostSims) {
    std::fprintf(stderr, "bench_fleet: %d routers need more than %d simulators\n", count,
                 kMostSims);
    return std::nullopt;
  }
  WaitForEphemeralPorts(count, options);
  const QString program =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zentrova-router-sim"));
  QTemporaryDir dir;
  std::vector<std::unique_ptr<SimProcess>> processes;
  std::vector<zentrova::RouterAddress> routers;
  for (int i = 0; i < sims; ++i) {
    const int share = count / sims + (i < count % sims ? 1 : 0);  // an even split
    // Each simulator on a loopback address of its own, all from the same port.
    processes.push_back(
        std::make_unique<SimProcess>(program, dir.filePath(QStringLiteral("sim-%1.txt").arg(i)),
                                     SimAddress(i), options.firstPort, share));
  }
  for (const auto& process : processes) {
    const std::optional<std::vector<zentrova::RouterAddress>> listening = process->Routers();
    if (!listening) {
      std::fprintf(stderr, "bench_fleet: a simulator did not listen with its routers:\n%s\n",
                   process->Output().c_str());
      return std::nullopt;
    }
    routers.insert(routers.end(), listening->begin(), listening->end());
  }

  zentrova::RolloutLimits limits;
  // As zentrova-cli does it: no more at once than the open-files limit holds.
  limits.parallel = options.keepParallel
                        ? count
                        : zentrova::TransfersWithin(count, openFiles, zentrova::OpenDescriptors());
  zentrova::RouterTransferSetup setup;
  setup.answers.confirmWrite = true;  // as --yes answers it
  setup.timeoutSeconds = 60;
  setup.fleet = count > 1;
  Run run;
  run.routers = count;
  run.parallel = limits.parallel;
  run.sims = sims;
  run.timeWaitPorts = TimeWaitPorts(EphemeralPorts());
  const long before = StatusKiB("VmRSS");
  ResetPeak();
  const double cpuBefore = OwnCpuSeconds();
  QElapsedTimer clock;
  clock.start();
  {
    zentrova::Screen screen(console);
    zentrova::RunView nothingShown;
    zentrova::RunEngine engine(routers, limits, nothingShown);
    for (const zentrova::RouterResult& result :
         engine.Run(zentrova::DownloadJobs(image, setup, screen, nothingShown))) {
      run.routerSeconds.push_back(result.seconds);
      if (result.result == zentrova::RouterResult::Result::Finished) {
        ++run.finished;
      } else {
        ++run.causes[zentrova::Explain(result.ending, zentrova::Language::English).cause];
      }
    }
  }
  run.seconds = static_cast<double>(clock.elapsed()) / 1000.0;
  run.toolCpuSeconds = OwnCpuSeconds() - cpuBefore;
  run.peakGrowthKiB = StatusKiB("VmHWM") - before;
  for (const auto& process : processes) {
    if (!process->Wait(kExitLimitMs)) {
      ++run.simsFailed;
      std::fprintf(stderr, "bench_fleet: a simulator did not see every download complete:\n%s\n",
                   process->Output().c_str());
    }
    run.simPeakKiB += process->PeakKiB();
    run.simCpuSeconds += process->CpuSeconds();
  }
  return run;
}

// The q-quantile (0: the least, 1: the greatest) of `values`.
double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  const auto at =
      values.begin() + static_cast<std::ptrdiff_t>(q * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

std::optional<Options> ParseArguments(int argc, char* argv[]) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    try {
      if (arg == "--image-bytes" && hasValue) {
        options.imageBytes = std::stoll(argv[++i]);
        if (options.imageBytes < 1 || options.imageBytes > 0xFFFFFFFFLL) return std::nullopt;
      } else if (arg == "--keep-parallel") {
        options.keepParallel = true;
      } else if (arg == "--first-port" && hasValue) {
        options.firstPort = std::stoi(argv[++i]);
        if (options.firstPort < 0 || options.firstPort > 65535) return std::nullopt;
      } else if (arg == "--routers-per-sim" && hasValue) {
        options.routersPerSim = std::stoi(argv[++i]);
        if (options.routersPerSim < 1) return std::nullopt;
      } else {
        std::size_t end = 0;
        const int count = std::stoi(arg, &end);
        if (end != arg.size() || count < 1 || count > kMostRouters) return std::nullopt;
        options.counts.push_back(count);
      }
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (options.counts.empty()) options.counts = {1, 10, 50};
  return options;
}

}  // namespace

int main(int argc, char* argv[]) {
  zentrova::InstallEventLoop();  // as zentrova-cli and the simulator run
  QCoreApplication application(argc, argv);
  const std::optional<Options> options = ParseArguments(argc, argv);
  if (!options) {
    std::fputs(
        "usage: bench_fleet [--image-bytes B] [--keep-parallel] [--routers-per-sim M]\n"
        "                   [--first-port P] [N...]\n",
        stderr);
    return 2;
  }
  const std::uint64_t openFiles = zentrova::RaiseOpenFilesLimit();

  std::FILE* nowhere = std::fopen("/dev/null", "we");
  const zentrova::Console console{nowhere, nowhere, nullptr};
  // One image in memory, shared by every router's transfer as the command line shares it.
  const zentrova::TransferRequest image{zentrova::SharedImage(Image(options->imageBytes)),
                                        "bench.img",
                                        static_cast<std::uint32_t>(options->imageBytes),
                                        false,
                                        {}};

  if (!FlashFleet(1, *options, openFiles, image, console)) return 1;  // the one-time costs
  std::printf("image %lld bytes, open-files limit %llu\n",
              static_cast<long long>(options->imageBytes),
              static_cast<unsigned long long>(openFiles));
  std::printf("%8s %8s %8s %8s %8s %6s %10s %10s %8s %8s %4s %9s %8s %8s %7s %7s %7s\n", "routers",
              "parallel", "TW ports", "finished", "seconds", "x one", "tool +KiB", "KiB/router",
              "tool CPU", "ms/router", "sims", "sim MiB", "sim CPU", "ms/router", "fastest",
              "median", "slowest");
  double one = 0;
  int status = 0;
  for (const int count : options->counts) {
    const std::optional<Run> run = FlashFleet(count, *options, openFiles, image, console);
    if (!run) return 1;
    if (one == 0) one = run->seconds;
    // The CPU time each side spent on a router, in milliseconds.
    const auto perRouter = [&run](double seconds) { return seconds * 1000.0 / run->routers; };
    std::printf(
        "%8d %8d %8d %8d %8.2f %6.2f %10ld %10.1f %8.2f %8.3f %4d %9.1f %8.2f %8.3f %7.2f %7.2f "
        "%7.2f\n",
        run->routers, run->parallel, run->timeWaitPorts, run->finished, run->seconds,
        run->seconds / one, run->peakGrowthKiB,
        static_cast<double>(run->peakGrowthKiB) / run->routers, run->toolCpuSeconds,
        perRouter(run->toolCpuSeconds), run->sims, static_cast<double>(run->simPeakKiB) / 1024.0,
        run->simCpuSeconds, perRouter(run->simCpuSeconds), Quantile(run->routerSeconds, 0),
        Quantile(run->routerSeconds, 0.5), Quantile(run->routerSeconds, 1));
    std::fflush(stdout);
    for (const auto& [cause, routers] : run->causes) {
      std::fprintf(stderr, "  %d routers did not finish: %s\n", routers, qPrintable(cause));
    }
    if (run->finished != run->routers || run->simsFailed > 0) status = 1;
  }
  std::fclose(nowhere);
  return status;
}
