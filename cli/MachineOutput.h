#pragma once

// What a download or module run tells a machine besides its lines: the
// --json events and the --report document. The report's output is opened
// when the run begins, so a report that could never be written stops the run
// before any router is touched.

#include <QElapsedTimer>
#include <QJsonObject>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandArguments.h"
#include "cli/Console.h"
#include "cli/ExchangeRecorder.h"
#include "cli/JsonOutput.h"
#include "cli/RouterResult.h"
#include "cli/RunView.h"
#include "cli/TransferOptions.h"
#include "commands/TransferCommands.h"
#include "image/OutputFile.h"
#include "image/RunFiles.h"
#include "res/CliTexts.h"

namespace zentrova {

class MachineOutput final : public RunView {
 public:
  // `arguments`, the command's own, go into a --record capture.
  MachineOutput(const TransferOptions& options, std::string command, const Console& console,
                const QStringList& arguments = {});

  // Opens the outputs of --report and --record when there are: an output of
  // the run (these, or those `files` lists) that names another file the run
  // reads or writes, or one that cannot be written, stops the run here as a
  // wrong usage. Gives the exit status
  // when the run stops.
  std::optional<int> OpenReport(const TransferOptions& options, const CommandArguments& args,
                                RunFiles files);

  JsonEvents* Events() { return m_events ? &*m_events : nullptr; }
  // The command's own fields of each router, in its end event and its report.
  void SetRouterFields(RouterFields fields) { m_routerFields = std::move(fields); }
  bool WantsImageDigest() const {
    return m_report != nullptr || m_recording.has_value() || m_events.has_value();
  }
  // --record: what each router's transfer tells of its exchange (nothing
  // when the run records nothing).
  ExchangeObserver* ExchangeOf(const RouterAddress& router) override {
    return m_recording ? &m_recording->Recorder(router) : nullptr;
  }
  // --json: each step and each router's end as it comes.
  void Step(const RouterAddress& router, TransferStep step, std::uint64_t bytes) override;
  void RouterEnded(const RouterResult& result) override;
  double Seconds() const { return static_cast<double>(m_clock.elapsed()) / 1000.0; }

  // The end of the run: the end events of the routers that ended before
  // any was started, the summary event and the report. False when the
  // report could not be written, which is said on the error stream.
  bool RunEnded(const std::optional<ImageReport>& image,
                const std::vector<RouterResult>& results) override;
  // A dry run: its report and summary are marked as such, whether it ends
  // with what would have been sent or stops before.
  void BeginDryRun() { m_dryRun = true; }
  // The end of a dry run: the report of what would have been sent (the
  // image, no router).
  bool FinishDryRun(const std::optional<ImageReport>& image);

 private:
  // Opens `path` for `file`; the refusal when it cannot be written.
  static std::optional<Outcome> Open(const std::string& path, std::unique_ptr<OutputFile>& file);
  QJsonObject RouterFieldsOf(const RouterResult& result) const {
    return m_routerFields ? m_routerFields(result) : QJsonObject();
  }
  // Writes `document` into `file`; says on the error stream why it could not.
  bool WriteJson(OutputFile& file, const QJsonDocument& document, CliText failure);

  std::string m_command;
  std::FILE* m_err;
  std::optional<JsonEvents> m_events;
  RouterFields m_routerFields;
  std::unique_ptr<OutputFile> m_report;  // open from the start of the run
  std::optional<RunRecording> m_recording;
  std::unique_ptr<OutputFile> m_record;  // likewise
  QElapsedTimer m_clock;
  bool m_dryRun = false;     // the report and the summary say so, stopped or not
  bool m_endsGiven = false;  // a router's end event was written as it ended
  // What an audit needs of the run: the tool and its version, the machine,
  // and when the run started (UTC, ISO 8601).
  QJsonObject m_audit;
};

}  // namespace zentrova
