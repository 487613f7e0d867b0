/*
 * Passes one run's progress and results on to as many as three outputs: JSON event lines, a report
 * and a capture of the exchange. The constructor sets up the events and the recording, and
 * OpenReport has to open the files before the run, because RunEnded writes only to those it finds
 * open. Step and RouterEnded forward what happens meanwhile; RunEnded adds the summary, then
 * writes the capture and the report. A dry run ends the same way, with an empty list of routers.
 */
#include "cli/MachineOutput.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSysInfo>

#include "cli/Report.h"
#include "explain/Explanation.h"
#include "explain/FileNames.h"
#include "res/CliTexts.h"
#include "res/UsageTexts.h"

namespace zentrova {

MachineOutput::MachineOutput(const TransferOptions& options, std::string command,
                             const Console& console, const QStringList& arguments)
    : m_command(std::move(command)), m_err(console.err) {
  if (options.json) m_events.emplace(console.out);
  // Reads m_command because `command` has already been moved from.
  if (options.recordPath) m_recording.emplace(QString::fromStdString(m_command), arguments);
  m_clock.start();
  m_audit = QJsonObject{{"tool", QStringLiteral("zentrova-cli " ZENTROVA_VERSION)},
                        {"host", QSysInfo::machineHostName()},
                        {"started", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
}

// An empty optional means the run may go on. `files` is a copy, so the outputs added here do not
// show up in the caller's list.
std::optional<int> MachineOutput::OpenReport(const TransferOptions& options,
                                             const CommandArguments& args, RunFiles files) {
  // The pairs hold references, so opening through this table fills m_report and m_record
  // themselves. `names` below must keep the same order, as both are read with one index.
  const std::pair<const std::optional<std::string>&, std::unique_ptr<OutputFile>&> outputs[] = {
      {options.reportPath, m_report}, {options.recordPath, m_record}};
  const char* const names[] = {"--report", "--record"};
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    if (outputs[i].first) files.AddOutput(*outputs[i].first, names[i]);
  }
  // Every output of the run against every input and every other output,
  // before anything is read or sent: the report and capture, and the files
  // the command writes of its own (Inter.img, inter.img, a converted image).
  if (const auto collision = files.FirstCollision()) {
    Outcome outcome = MakeOutcome(Ending::OutputIsInput);
    outcome.path = DisplayPath(collision->output);
    outcome.otherPath = DisplayPath(collision->other);
    // A colliding file with an empty option is named alone in the message; otherwise the option is
    // named with it.
    const int status =
        collision->option.empty()
            ? args.Wrong(FormatText(UsageText::RunFileUnwritable, {collision->output}))
            : args.Wrong(
                  FormatText(UsageText::OutputUnwritable, {collision->option, collision->output}));
    PrintExplanation(m_err, Explain(outcome));
    return status;
  }
  // Opening waits until the collision check has passed, so a file found to be an input of the run
  // is not opened for writing.
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    const auto& [path, file] = outputs[i];
    if (!path) continue;
    if (const std::optional<Outcome> refused = Open(*path, file)) {
      const int status = args.Wrong(FormatText(UsageText::OutputUnwritable, {names[i], *path}));
      PrintExplanation(m_err, Explain(*refused));
      return status;
    }
  }
  return std::nullopt;
}

std::optional<Outcome> MachineOutput::Open(const std::string& path,
                                           std::unique_ptr<OutputFile>& file) {
  file = std::make_unique<OutputFile>(path);
  if (file->IsOpen()) return std::nullopt;
  Outcome outcome = MakeOutcome(Ending::OutputUnwritable);
  // Read before the reset below destroys the file that holds the error. The reset leaves the
  // pointer null, which RunEnded and WantsImageDigest take as no such output.
  outcome.error = file->Error();
  file.reset();
  outcome.path = DisplayPath(path);
  return outcome;
}

void MachineOutput::Step(const RouterAddress& router, TransferStep step, std::uint64_t bytes) {
  if (m_events) m_events->Step(router, step, bytes);
}

void MachineOutput::RouterEnded(const RouterResult& result) {
  if (!m_events) return;
  m_events->Ended(result, RouterFieldsOf(result));
  // Tells RunEnded that end events were written during the run, so that it does not write them a
  // second time.
  m_endsGiven = true;
}

bool MachineOutput::RunEnded(const std::optional<ImageReport>& image,
                             const std::vector<RouterResult>& results) {
  if (m_events) {
    // One flag stands for the whole run: with three results and no earlier RouterEnded call, three
    // end events are written here; after a single call, none.
    if (!m_endsGiven) {
      for (const RouterResult& result : results) m_events->Ended(result, RouterFieldsOf(result));
    }
    // The image sent (or, in a dry run, what would have been sent, in place
    // of the "Would send" line), as the report names it.
    QJsonObject more = m_audit;
    // Builds a whole report just to take its image object, so events and report describe the image
    // alike. The 0 seconds land in the totals, which are thrown away.
    more.insert("image", RunReport(m_command, image, results, 0).object()["image"]);
    if (m_dryRun) more.insert("dryRun", true);
    m_events->Summary(results, more);
  }
  bool written = true;
  if (m_record) {
    // m_recording is set in the constructor and m_record in OpenReport, both by recordPath, so the
    // two calls must get the same options for this dereference to hold.
    written = WriteJson(*m_record, CaptureToJson(m_recording->Finish(image)),
                        CliText::CannotWriteCapture);
  }
  if (m_report) {
    QJsonDocument report = RunReport(m_command, image, results, Seconds(), m_routerFields);
    QJsonObject object = report.object();
    for (auto it = m_audit.begin(); it != m_audit.end(); ++it) object.insert(it.key(), it.value());
    if (m_dryRun) object.insert("dryRun", true);
    report.setObject(object);
    // WriteJson stands left of the && so that the report is still written when the capture failed;
    // either failure makes the result false.
    written = WriteJson(*m_report, report, CliText::CannotWriteReport) && written;
  }
  return written;
}

// Serves the capture as well as the report; `failure` is the line that tells the user which of
// them was lost.
bool MachineOutput::WriteJson(OutputFile& file, const QJsonDocument& document, CliText failure) {
  if (WriteRunReport(file, document)) return true;
  const std::string path = file.TargetPath();
  std::fprintf(m_err, "%s\n", FormatText(failure, {path}).c_str());
  Outcome outcome = MakeOutcome(Ending::OutputUnwritable);
  outcome.path = DisplayPath(path);
  outcome.error = file.Error();
  PrintExplanation(m_err, Explain(outcome));
  return false;
}

bool MachineOutput::FinishDryRun(const std::optional<ImageReport>& image) {
  // The dry-run mark comes from BeginDryRun, which has to be called before this. With no results
  // the totals are all zero and no end event is written.
  return RunEnded(image, {});
}

}  // namespace zentrova
