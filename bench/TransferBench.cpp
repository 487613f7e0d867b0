// A whole firmware download into the router simulator on loopback: how fast
// the tool keeps the wire busy. The router here answers at once, so the
// stop-and-wait per batch and the tool's own work are what is measured, side
// by side with a plain socket client that sends the same frames and batches
// and does nothing else: the floor for any client of this protocol.
//
//   BM_RawClient/N         the plain client, an image of N bytes in memory
//   BM_Transfer/N/waiting  a CTransfer of the prepared image (0: Blocking, as
//                          the window waits; 1: InEventLoop, as zentrova-cli)
//   BM_CliDownload/N/report `zentrova-cli download --yes IMAGE` run in this
//                          process: the file read into its private copy, its
//                          header, the transfer, the process's own start aside
//                          (report 1: with `--report`, so the copy's SHA-256
//                          is taken too, as a fleet's run takes it)
// N: 1,984 KiB (a full firmware image) and 128 MiB.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/Commands.h"
#include "eventloop/EventLoopChoice.h"
#include "sim/RouterSimulator.h"
#include "transfer/CTransfer.h"
#include "transfer/Frames.h"
#include "transfer/Protocol.h"

namespace {

constexpr std::int64_t kFirmwareSize = std::int64_t{1984} * 1024;
constexpr std::int64_t kLargeSize = std::int64_t{128} << 20;

// Confirms everything, shows nothing.
class SilentOperator : public zentrova::Operator {
 public:
  void AppendLog(const QString&) override {}
  void ClearLog() override {}
  void EnableDownload(bool) override {}
  void ShowWarning(const QString& text) override { m_lastBox = text; }
  void ShowFileError(const QString&) override {}
  bool AskOkCancel(const QString&) override { return true; }
  bool AskYesNo(const QString&) override { return false; }
  void Pause(int) override {}
  QString m_lastBox;
};

QByteArray Image(std::int64_t size) {
  QByteArray image(size, Qt::Uninitialized);
  char* bytes = image.data();
  for (std::int64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31);
  // The tag the commands look for ("REV-" at offset 8, then the version).
  std::memcpy(image.data() + 8, "REV-3.0.1", 9);
  return image;
}

// A router already in download mode, on a thread of its own as a real one
// runs on its own box.
class SimulatedRouter {
 public:
  SimulatedRouter()
      : m_router(
            new zentrova::RouterSimulator(*zentrova::SimScenario::Parse(QStringLiteral("ready")))) {
    m_router->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_router, [this] { m_listening = m_router->Listen(QHostAddress::LocalHost, 0); },
        Qt::BlockingQueuedConnection);
  }
  ~SimulatedRouter() {
    QMetaObject::invokeMethod(
        m_router, [this] { delete m_router; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
  }
  SimulatedRouter(const SimulatedRouter&) = delete;
  SimulatedRouter& operator=(const SimulatedRouter&) = delete;

  bool Listening() const { return m_listening; }
  quint16 Port() const { return m_router->Port(); }

 private:
  QThread m_thread;
  zentrova::RouterSimulator* m_router;
  bool m_listening = false;
};

bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool ReceiveReply(int fd, std::array<char, zentrova::kFrameSize>& reply) {
  std::size_t got = 0;
  while (got < reply.size()) {
    const ssize_t read = ::recv(fd, reply.data() + got, reply.size() - got, 0);
    if (read <= 0) return false;
    got += static_cast<std::size_t>(read);
  }
  return true;
}

// The query, the start frame and the image in acknowledged batches, over a
// plain blocking socket: no state machine, no copy, no event loop.
bool RawDownload(quint16 port, const QByteArray& image) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::array<char, zentrova::kFrameSize> reply{};
  bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const QByteArray query = zentrova::QueryFrame();
  const QByteArray start = zentrova::StartFrame(static_cast<std::uint32_t>(image.size()));
  ok = ok && SendAll(fd, query.constData(), 8) && ReceiveReply(fd, reply);
  ok = ok && SendAll(fd, start.constData(), 8) && ReceiveReply(fd, reply);
  constexpr qsizetype kBatch = qsizetype{zentrova::kChunkSize} * zentrova::kChunksPerBatch;
  for (qsizetype at = 0; ok && at < image.size(); at += kBatch) {
    const auto size = static_cast<std::size_t>(std::min(kBatch, image.size() - at));
    ok = SendAll(fd, image.constData() + at, size) && ReceiveReply(fd, reply);
  }
  ::close(fd);
  return ok;
}

void BM_RawClient(benchmark::State& state) {
  const QByteArray image = Image(state.range(0));
  SimulatedRouter router;
  if (!router.Listening()) state.SkipWithError("the simulator cannot listen");
  for (auto _ : state) {
    if (!router.Listening()) break;
    if (!RawDownload(router.Port(), image)) {
      state.SkipWithError("the raw download failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Transfer(benchmark::State& state) {
  const QByteArray image = Image(state.range(0));
  SimulatedRouter router;
  if (!router.Listening()) state.SkipWithError("the simulator cannot listen");
  zentrova::TransferSettings settings;
  settings.waiting =
      state.range(1) == 0 ? zentrova::Waiting::Blocking : zentrova::Waiting::InEventLoop;
  SilentOperator op;
  for (auto _ : state) {
    if (!router.Listening()) break;
    zentrova::CTransfer transfer(op, settings);
    zentrova::TransferRequest request{zentrova::SharedImage(image),
                                      QStringLiteral("bench.img"),
                                      static_cast<std::uint32_t>(image.size()),
                                      false,
                                      {}};
    bool ended = false;
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&transfer, &zentrova::CTransfer::transferEnded, &loop,
                     [&](const zentrova::TransferReport& report) {
                       ended = true;
                       finished = report.outcome.Succeeded();
                       loop.quit();
                     });
    transfer.Start(std::move(request), QStringLiteral("127.0.0.1"), router.Port());
    if (!ended) loop.exec();
    if (!finished) {
      state.SkipWithError(qPrintable(QStringLiteral("download failed: ") + op.m_lastBox));
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_CliDownload(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("firmware.img"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Image(state.range(0))) != state.range(0)) {
      state.SkipWithError("the image cannot be written");
    }
  }
  SimulatedRouter router;
  if (!router.Listening()) state.SkipWithError("the simulator cannot listen");
  std::FILE* nowhere = std::fopen("/dev/null", "w+e");
  const zentrova::Console console{nowhere, nowhere, nowhere};
  std::string port = std::to_string(router.Port());
  std::string image = QFile::encodeName(path).toStdString();
  std::vector<std::string> arguments = {"zentrova-cli", "download", "--host", "127.0.0.1",
                                        "--port",       port,       "--yes"};
  if (state.range(1) != 0) {
    arguments.insert(arguments.end(),
                     {"--report", QFile::encodeName(dir.filePath("report.json")).toStdString()});
  }
  arguments.push_back(image);
  for (auto _ : state) {
    if (!router.Listening()) break;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    if (zentrova::RunCli(static_cast<int>(argv.size()), argv.data(), console) != 0) {
      state.SkipWithError("zentrova-cli download failed");
      break;
    }
  }
  std::fclose(nowhere);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_RawClient)
    ->Arg(kFirmwareSize)
    ->Arg(kLargeSize)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Transfer)
    ->Args({kFirmwareSize, 0})
    ->Args({kFirmwareSize, 1})
    ->Args({kLargeSize, 0})
    ->Args({kLargeSize, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CliDownload)
    ->Args({kFirmwareSize, 0})
    ->Args({kLargeSize, 0})
    ->Args({kLargeSize, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  zentrova::InstallEventLoop();  // as zentrova-cli runs
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
