// A whole firmware download into the router simulator on loopback: how fast
// the tool keeps the wire busy (the router here answers at once, so the
// stop-and-wait per batch and the tool's own work are what is measured).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "eventloop/EventLoopChoice.h"
#include "sim/RouterSimulator.h"
#include "transfer/CTransfer.h"

namespace {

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
  std::optional<std::string> ChooseFile() override { return std::nullopt; }
  std::optional<QString> AskBaseAddress(const QString&) override { return std::nullopt; }
  void Pause(int) override {}
  QString m_lastBox;
};

void BM_DownloadIntoSimulator(benchmark::State& state) {
  constexpr qint64 kImageSize = qint64{1984} * 1024;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("firmware.img"));
  {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray image(kImageSize, Qt::Uninitialized);
    for (qint64 i = 0; i < kImageSize; ++i) image[i] = static_cast<char>(i * 31);
    file.write(image);
  }

  // The router runs on its own thread, as a real one runs on its own box.
  QThread routerThread;
  auto* router =
      new zentrova::RouterSimulator(*zentrova::SimScenario::Parse(QStringLiteral("ready")));
  router->moveToThread(&routerThread);
  routerThread.start();
  bool listening = false;
  QMetaObject::invokeMethod(
      router, [&] { listening = router->Listen(QHostAddress::LocalHost, 0); },
      Qt::BlockingQueuedConnection);
  if (!listening) {
    state.SkipWithError("the simulator cannot listen");
  }

  SilentOperator op;
  for (auto _ : state) {
    if (!listening) break;
    zentrova::CTransfer transfer(op);
    zentrova::TransferRequest request{
        zentrova::ImageFile(QFile::encodeName(path).toStdString(), zentrova::FileShare::Exclusive),
        path,
        static_cast<std::uint32_t>(kImageSize),
        false,
        {},
        std::nullopt};
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&transfer, &zentrova::CTransfer::transferEnded, &loop,
                     [&](const zentrova::Outcome& outcome) {
                       finished = outcome.Succeeded();
                       loop.quit();
                     });
    if (!transfer.Start(std::move(request), QStringLiteral("127.0.0.1"), router->Port())) {
      state.SkipWithError("cannot connect");
      break;
    }
    loop.exec();
    if (!finished) {
      state.SkipWithError(qPrintable(QStringLiteral("download failed: ") + op.m_lastBox));
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kImageSize);

  QMetaObject::invokeMethod(
      router, [router] { delete router; }, Qt::BlockingQueuedConnection);
  routerThread.quit();
  routerThread.wait();
}
BENCHMARK(BM_DownloadIntoSimulator)->Unit(benchmark::kMillisecond)->UseRealTime();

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
