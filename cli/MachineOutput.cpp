#include "cli/MachineOutput.h"

#include "cli/Report.h"
#include "commands/Explanation.h"
#include "commands/StepOutcomes.h"
#include "res/CliTexts.h"

namespace zentrova {

MachineOutput::MachineOutput(const TransferOptions& options, std::string command,
                             const Console& console)
    : m_command(std::move(command)), m_err(console.err) {
  if (options.json) m_events.emplace(console.out);
  m_clock.start();
}

std::optional<int> MachineOutput::OpenReport(const TransferOptions& options,
                                             const CommandArguments& args, RunFiles files) {
  if (!options.reportPath) return std::nullopt;
  const std::string& path = *options.reportPath;
  files.AddOutput(path);
  Outcome outcome;
  if (const auto collision = files.FirstCollision()) {
    outcome = MakeOutcome(Ending::OutputIsInput);
    outcome.otherPath = DisplayPath(collision->other);
  } else {
    m_report = std::make_unique<OutputFile>(path);
    if (m_report->IsOpen()) return std::nullopt;
    outcome = MakeOutcome(Ending::OutputUnwritable);
    outcome.error = m_report->Error();
    m_report.reset();
  }
  outcome.path = DisplayPath(path);
  const int status = args.Wrong("--report " + path + " cannot be written");
  PrintExplanation(m_err, Explain(outcome));
  return status;
}

bool MachineOutput::Finish(const std::optional<ImageReport>& image,
                           const std::vector<RouterResult>& results, bool endsGiven) {
  if (m_events) {
    if (!endsGiven) {
      for (const RouterResult& result : results) m_events->Ended(result);
    }
    m_events->Summary(results);
  }
  if (!m_report) return true;
  if (WriteRunReport(*m_report, RunReport(m_command, image, results, Seconds()))) return true;
  const std::string path = m_report->TargetPath();
  std::fprintf(m_err, "%s\n", FormatText(CliText::CannotWriteReport, {path}).c_str());
  Outcome outcome = MakeOutcome(Ending::OutputUnwritable);
  outcome.path = DisplayPath(path);
  outcome.error = m_report->Error();
  PrintExplanation(m_err, Explain(outcome));
  return false;
}

}  // namespace zentrova
