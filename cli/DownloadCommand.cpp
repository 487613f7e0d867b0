// zentrova-cli download / module: the window's Download and User Module
// Download commands, answered from flags.

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/CliOperator.h"
#include "cli/CommandArguments.h"
#include "cli/Commands.h"
#include "cli/Fleet.h"
#include "cli/Interrupts.h"
#include "cli/JsonOutput.h"
#include "cli/Report.h"
#include "cli/RouterList.h"
#include "commands/Explanation.h"
#include "commands/StepOutcomes.h"
#include "commands/TransferCommands.h"
#include "image/OutputFile.h"
#include "image/RunFiles.h"
#include "lzh/CompressedImageFile.h"
#include "res/CliTexts.h"
#include "res/Texts.h"
#include "settings/SettingsStore.h"
#include "transfer/CTransfer.h"
#include "transfer/SentImage.h"

namespace zentrova {

namespace {

constexpr char kDownloadUsage[] =
    "Usage: zentrova-cli download --host HOST... | --hosts FILE [--port N] [--parallel N]\n"
    "                             [--base-address HEX] [--compress | --no-compress]\n"
    "                             [--yes] [--retries N] [--timeout SECONDS] [--dry-run]\n"
    "                             [--verbose] [--json] [--report FILE] IMAGE\n"
    "\n"
    "Writes the firmware IMAGE into the router at HOST, as the window's Download\n"
    "button does. IMAGE is a binary image (tag \"REV-\" at offset 8) or a Motorola\n"
    "S-record file with the extension \"mot\", which is converted beside itself\n"
    "(NAME.img) relative to the base address and, with compression on, compressed\n"
    "into Inter.img in the working directory.\n"
    "\n"
    "  --host HOST          the router's host name or IPv4 address; repeated, one\n"
    "                       image goes to several routers\n"
    "  --hosts FILE         the routers, one HOST[:PORT] per line (blank lines and\n"
    "                       '#' comments are skipped)\n"
    "  --port N             TCP port (default 2222, or 55550 in Merquon mode)\n"
    "  --parallel N         write into at most N routers at a time (default 16)\n"
    "  --base-address HEX   base address of an S-record image (default: the\n"
    "                       window's last one)\n"
    "  --compress, --no-compress\n"
    "                       compress a converted image or not (default: the\n"
    "                       window's setting; never in Merquon mode)\n"
    "  --yes                answer OK to \"Permanent write! Continue?\" (without it\n"
    "                       the question is asked on a terminal, and answered\n"
    "                       Cancel when there is none)\n"
    "  --retries N          answer Yes to \"Retry?\" N times after failed connection\n"
    "                       attempts (default 0)\n"
    "  --timeout SECONDS    give up when a connection attempt, or the wait for any\n"
    "                       reply of the router, takes longer (default 60; 0 waits\n"
    "                       forever). A router that asks for download mode more\n"
    "                       than 3 times in one download is given up on too.\n"
    "  --dry-run            prepare the image (convert, compress, verify) and tell\n"
    "                       what would be sent, without connecting; writes only\n"
    "                       into a scratch folder that it removes\n"
    "  --verbose            trace every frame on standard error\n"
    "  --json               JSON lines events on standard output (connect, switch,\n"
    "                       start, batch, end, summary) in place of the log lines\n"
    "  --report FILE        write a JSON report of the run into FILE: the image (its\n"
    "                       SHA-256 too) and each router's result, ending and cause\n"
    "                       (see docs/report-format.md)\n"
    "\n"
    "With several routers the image is prepared once and every router gets the\n"
    "same bytes; \"Permanent write! Continue?\" is asked once for all of them. Each\n"
    "log line and message starts with its router (HOST:PORT: ); a summary table\n"
    "(router, result, seconds, cause) ends the output. Exit status 0 only when\n"
    "every router finished.\n"
    "\n"
    "Log lines go to standard output, messages to standard error. Settings are\n"
    "read from the window program's store and never written.\n"
    "The image sent is the one checked: a private copy is taken once from the open\n"
    "file; its header, the report's SHA-256 and every byte sent come from it, so a\n"
    "change to the file afterwards reaches no router. A compressed image is decoded\n"
    "again and compared with the converted one before anything is sent. A --report\n"
    "that names a file of the run, or cannot be created, is a wrong usage found\n"
    "before any router is touched.\n"
    "Exit status: 0 when the download finished, 1 for any stop, refusal, error or\n"
    "cancel, 2 for wrong usage, 130/143 when ended by SIGINT/SIGTERM (a running\n"
    "transfer is closed in order and logged \"Download cancelled\").\n";

constexpr char kModuleUsage[] =
    "Usage: zentrova-cli module --host HOST... | --hosts FILE [--port N] [--parallel N]\n"
    "                           [--address HEX] [--yes] [--retries N]\n"
    "                           [--timeout SECONDS] [--verbose] [--json] [--report FILE]\n"
    "                           [MODULE]\n"
    "\n"
    "Writes a user module into the router's special flash sector at the address\n"
    "HEX, as the window's User Module Download command does. MODULE is a binary\n"
    "image or an S-record file (first byte \"S\"), which is converted into\n"
    "inter.img in the working directory and must start at HEX. MODULE and HEX\n"
    "default to the window's last ones.\n"
    "\n"
    "  --host, --hosts, --port, --parallel, --yes, --retries, --timeout, --verbose,\n"
    "  --json, --report     as for download (several routers too)\n"
    "\n"
    "Exit status: 0 when the download finished, 1 otherwise, 2 for wrong usage.\n";

// The window program's settings, whatever this program's own file name.
SettingsStore WindowSettings() {
  return SettingsStore(QStringLiteral("zentrova"), SettingsStore::Access::ReadOnly);
}

QString FromLocal(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

// The window's rules for the same fields (the main window's exchange): the
// host at most 48 characters; the port a number read as the field reads it,
// blanks on both sides ignored, at most 65535. The messages are the window's.
std::optional<std::string> HostProblem(const std::string& value) {
  if (HostFits(FromLocal(value))) return std::nullopt;
  return "--host: " + PromptMaxCharacters(kMaxHostLength);
}

std::optional<std::string> PortProblem(const std::string& value) {
  switch (ReadPort(FromLocal(value)).problem) {
    case PortReading::Problem::None:
      return std::nullopt;
    case PortReading::Problem::NotANumber:
      return "--port: " + PromptPositiveInteger();
    case PortReading::Problem::TooLarge:
      return "--port: " + PromptIntegerBetween(0, kMaxPort);
  }
  return std::nullopt;
}

// What download and module share: connection flags and the answers.
struct CommonOptions {
  QString host;
  std::optional<std::uint32_t> port;
  std::vector<std::string> hosts;         // every --host, as given
  std::optional<std::string> hostsFile;   // --hosts
  std::optional<std::string> reportPath;  // --report
  bool json = false;                      // --json
  int parallel = kDefaultParallel;
  bool yes = false;
  int retries = 0;
  int timeoutSeconds = kDefaultTimeoutSeconds;
  bool verbose = false;
};

void DeclareCommonOptions(CommandArguments& args) {
  args.AddRepeatedOption("--host", &HostProblem);
  args.AddOption("--hosts");
  args.AddOption("--port", &PortProblem);
  args.AddNumber("--parallel", 1, 1000);
  args.AddFlag("--yes");
  args.AddNumber("--retries", 0, 1000);
  args.AddNumber("--timeout", 0, 24 * 3600);
  args.AddFlag("--verbose");
  args.AddFlag("--json");
  args.AddOption("--report");
}

CommonOptions CommonOptionsOf(const CommandArguments& args) {
  CommonOptions options;
  options.hosts = args.Values("--host");
  options.host = FromLocal(options.hosts.empty() ? std::string() : options.hosts.front());
  options.hostsFile = args.Value("--hosts");
  options.parallel = static_cast<int>(args.Number("--parallel").value_or(kDefaultParallel));
  if (const std::optional<std::string> port = args.Value("--port")) {
    options.port = ReadPort(FromLocal(*port)).value;
  }
  options.yes = args.Has("--yes");
  options.retries = static_cast<int>(args.Number("--retries").value_or(0));
  options.timeoutSeconds =
      static_cast<int>(args.Number("--timeout").value_or(kDefaultTimeoutSeconds));
  options.verbose = args.Has("--verbose");
  options.json = args.Has("--json");
  options.reportPath = args.Value("--report");
  return options;
}

// The values a window would hold after the exchange: the host and port of
// the flags, the port defaulting as the window's does.
WindowValues ConnectionValues(const CommonOptions& options, const SettingsStore& settings) {
  WindowValues values;
  values.m_strHost = options.host;
  values.m_nPort = static_cast<int>(options.port.value_or(settings.DefaultPort()));
  return values;
}

CliAnswers AnswersFrom(const CommonOptions& options, const std::string& chosenFile) {
  CliAnswers answers;
  answers.chosenFile = chosenFile;
  answers.confirmWrite = options.yes;
  answers.retries = options.retries;
  answers.verbose = options.verbose;
  return answers;
}

// The event loop's application: the program's own, or the caller's when the
// command runs inside a program that has one already.
class ApplicationScope {
 public:
  ApplicationScope(int& argc, char* argv[]) {
    if (QCoreApplication::instance() == nullptr) m_own.emplace(argc, argv);
  }

 private:
  std::optional<QCoreApplication> m_own;
};

// What a run tells a machine besides its lines: the --json events and the
// --report document.
class MachineOutput {
 public:
  MachineOutput(const CommonOptions& options, std::string command, const Console& console)
      : m_command(std::move(command)), m_err(console.err) {
    if (options.json) m_events.emplace(console.out);
    m_clock.start();
  }

  // Opens the report's output when there is one: a report that names a file
  // the run reads or writes, or that cannot be written, stops the run here,
  // before any router is touched, as a wrong usage (`files` are the run's
  // other files). Gives the exit status when the run stops.
  std::optional<int> OpenReport(const CommonOptions& options, const CommandArguments& args,
                                RunFiles files) {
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

  JsonEvents* Events() { return m_events ? &*m_events : nullptr; }
  bool WantsImageDigest() const { return m_report != nullptr; }
  double Seconds() const { return static_cast<double>(m_clock.elapsed()) / 1000.0; }

  // The end of the run: the routers' end events (unless they were given as
  // each router ended), the summary event and the report. False when the
  // report could not be written, which is said on the error stream.
  bool Finish(const std::optional<TransferCommands::ImageReport>& image,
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
    std::fprintf(m_err, "%s\n", FormatCliText(CliText::CannotWriteReport, {path}).c_str());
    Outcome outcome = MakeOutcome(Ending::OutputUnwritable);
    outcome.path = DisplayPath(path);
    outcome.error = m_report->Error();
    PrintExplanation(m_err, Explain(outcome));
    return false;
  }

 private:
  std::string m_command;
  std::FILE* m_err;
  std::optional<JsonEvents> m_events;
  std::unique_ptr<OutputFile> m_report;  // open from the start of the run
  QElapsedTimer m_clock;
};

// Runs one command on a fresh transfer and waits for the transfer it starts.
class CommandSession {
 public:
  CommandSession(const CommonOptions& options, CliAnswers answers, WindowValues values,
                 const Console& console, MachineOutput& machine)
      : m_machine(machine),
        m_router{values.m_strHost, values.m_nPort},
        m_settings(WindowSettings()),
        m_operator(std::move(answers), console),
        m_transfer(m_operator),
        m_values(std::move(values)),
        m_commands(m_operator, m_settings, m_transfer, m_values, [] { return true; }) {
    // A script must never wait without end: --timeout bounds each wait for a
    // reply and each connection attempt, and a router that keeps asking for
    // download mode is given up on.
    m_transfer.SetReplyTimeout(options.timeoutSeconds);
    m_transfer.SetConnectTimeout(options.timeoutSeconds > 0 ? options.timeoutSeconds * 1000 : -1);
    m_transfer.SetSwitchLimit(kSwitchLimit);
    m_operator.SetJsonEvents(machine.Events(), m_router);
    m_commands.SetImageDigest(machine.WantsImageDigest());
    // Until a transfer runs, a signal ends the program at once (nothing was
    // sent); from then on the connection is closed in order.
    QObject::connect(&m_transfer, &CTransfer::transferStarted, [this] { m_interrupts.Enable(); });
    QObject::connect(&m_transfer, &CTransfer::transferEnded, [this](const Outcome& outcome) {
      m_ended = true;
      m_outcome = outcome;
      m_loop.quit();
    });
  }

  TransferCommands& Commands() { return m_commands; }

  // Exit status once the command has run: waits while a transfer runs. An
  // interrupting signal closes the connection in order and ends the run.
  int Finish() {
    const bool started = !m_operator.DownloadEnabled();
    if (started && !m_ended) m_loop.exec();
    m_operator.FinishCause();
    const Outcome outcome = m_ended ? m_outcome : m_commands.LastOutcome();
    const bool reported = m_machine.Finish(
        m_commands.SentImageReport(),
        {MakeRouterResult(m_router, outcome, m_operator.Acknowledged(), m_machine.Seconds())},
        false);
    if (m_signal != 0) return ExitStatusForSignal(m_signal);
    return started && outcome.Succeeded() && reported ? 0 : 1;
  }

 private:
  MachineOutput& m_machine;
  RouterAddress m_router;
  SettingsStore m_settings;
  CliOperator m_operator;
  CTransfer m_transfer;
  WindowValues m_values;
  TransferCommands m_commands;
  QEventLoop m_loop;
  bool m_ended = false;
  Outcome m_outcome;
  int m_signal = 0;
  InterruptsToEventLoop m_interrupts{[this](int signal) {
    if (m_signal == 0) m_signal = signal;
    m_transfer.CloseConnection();
  }};
};

// Every file a download reads or writes besides its report: the image, the
// hosts file, the image converted beside an S-record file and, when a
// converted image is compressed, Inter.img.
RunFiles DownloadFiles(const std::string& image, const CommonOptions& options,
                       bool compressesConverted) {
  RunFiles files;
  files.AddInput(image);
  if (options.hostsFile) files.AddInput(*options.hostsFile);
  if (QFileInfo(QFile::decodeName(image.c_str())).suffix().compare(u"mot", Qt::CaseInsensitive) ==
      0) {
    files.AddInput(ConvertedImagePath(image));
    if (compressesConverted) files.AddInput(kCompressedImageName);
  }
  return files;
}

// The same for a user module: the module, the hosts file and inter.img,
// into which an S-record module is converted.
RunFiles ModuleFiles(const std::string& module, const CommonOptions& options) {
  RunFiles files;
  if (!module.empty()) files.AddInput(module);
  if (options.hostsFile) files.AddInput(*options.hostsFile);
  files.AddInput(kModuleImageName);
  return files;
}

// The routers of --host and --hosts, in that order, or what is wrong with them.
std::variant<std::vector<RouterAddress>, std::string> RoutersOf(const CommonOptions& options,
                                                                int port) {
  std::vector<RouterAddress> routers;
  for (const std::string& host : options.hosts) routers.push_back({FromLocal(host), port});
  if (options.hostsFile) {
    auto listed = ReadRouterFile(*options.hostsFile, port);
    if (const auto* problem = std::get_if<std::string>(&listed)) return "--hosts " + *problem;
    const auto& more = std::get<std::vector<RouterAddress>>(listed);
    routers.insert(routers.end(), more.begin(), more.end());
  }
  return routers;
}

// The prepared image, shared by every router of a fleet: the private copy
// itself when it is in memory, else read from the copied file.
std::optional<FleetImage> ReadPreparedImage(TransferRequest request, Operator& op,
                                            Outcome& failure) {
  if (request.imageBytes) {
    return FleetImage{*request.imageBytes, request.imagePath, request.userModule,
                      request.userBaseAddress};
  }
  SentImage image;
  image.Hold(std::move(request.image), request.imageLength);
  QByteArray bytes(static_cast<qsizetype>(request.imageLength), Qt::Uninitialized);
  Ending ending = Ending::ImageChanged;
  bool read = image.CheckUnchanged();
  if (read) ending = Ending::ImageReadFailed;
  while (read && image.Position() < image.Length()) {
    const std::uint64_t at = image.Position();
    read = image.Read(bytes.data() + at, static_cast<std::size_t>(image.Length() - at)) > 0;
  }
  if (!read) {
    failure = MakeOutcome(ending);
    failure.path = request.imagePath;
    failure.systemText = image.ErrorText();
    op.SetCause(failure);
    op.ShowWarning(image.ErrorText());
    return std::nullopt;
  }
  return FleetImage{bytes, request.imagePath, request.userModule, request.userBaseAddress};
}

// One image into many routers: the window's command (`command`) prepares it
// once, answered from the flags; then the fleet writes it into each router.
int RunFleet(const CommonOptions& options, const CliAnswers& answers, WindowValues values,
             const std::vector<RouterAddress>& routers, const Console& console,
             MachineOutput& machine, const std::function<void(TransferCommands&)>& command) {
  SettingsStore settings = WindowSettings();
  CliOperator op(answers, console);
  op.SetJsonEvents(machine.Events(), routers.front());  // --json: no log lines of its own
  CTransfer unused(op);  // the commands' own transfer; the fleet brings one per router
  values.m_strHost = routers.front().host;
  values.m_nPort = routers.front().port;
  TransferCommands commands(op, settings, unused, values, [] { return true; });
  commands.SetImageDigest(machine.WantsImageDigest());
  // A stop before any router was written is every router's ending.
  const auto stoppedAll = [&](const Outcome& outcome) {
    op.FinishCause();
    std::vector<RouterResult> results;
    for (const RouterAddress& router : routers) {
      results.push_back(MakeRouterResult(router, outcome, 0, 0));
    }
    machine.Finish(commands.SentImageReport(), results, false);
    return 1;
  };
  std::optional<TransferRequest> prepared;
  commands.SetLaunch([&prepared](TransferRequest request) { prepared = std::move(request); });
  command(commands);
  if (!prepared) return stoppedAll(commands.LastOutcome());
  Outcome readFailure;
  const std::optional<FleetImage> image = ReadPreparedImage(std::move(*prepared), op, readFailure);
  if (!image) return stoppedAll(readFailure);
  // One answer for the whole fleet, before any router is written.
  if (!op.AskOkCancel(QString::fromStdString(LoadString(IDS_PERMANENT_WRITE)))) {
    op.SetCause(MakeOutcome(Ending::Cancelled));
    op.AppendLog(QString::fromStdString(LogLine(LoadString(IDS_DOWNLOAD_CANCELLED))));
    return stoppedAll(MakeOutcome(Ending::Cancelled));
  }
  FleetOptions fleetOptions;
  fleetOptions.parallel = options.parallel;
  fleetOptions.retries = options.retries;
  fleetOptions.timeoutSeconds = options.timeoutSeconds;
  fleetOptions.switchLimit = kSwitchLimit;
  fleetOptions.verbose = options.verbose;
  fleetOptions.events = machine.Events();
  Fleet fleet(routers, fleetOptions, console);
  int signal = 0;
  InterruptsToEventLoop interrupts([&fleet, &signal](int received) {
    if (signal == 0) signal = received;
    fleet.CloseAll();
  });
  interrupts.Enable();
  const std::vector<RouterResult> results = fleet.Run(*image);
  if (machine.Events() == nullptr) {  // JSON lines keep standard output to themselves
    std::fputs(FleetSummary(results).c_str(), console.out);
    std::fflush(console.out);
  }
  const bool reported = machine.Finish(commands.SentImageReport(), results, true);
  if (signal != 0) return ExitStatusForSignal(signal);
  return FleetTotals::Of(results).AllFinished() && reported ? 0 : 1;
}

}  // namespace

int RunDownloadCommand(int argc, char* argv[], const Console& console) {
  CommandArguments args(console, "download", kDownloadUsage, "IMAGE",
                        CommandArguments::Count::ExactlyOne);
  DeclareCommonOptions(args);
  args.AddOption("--base-address");
  args.AddFlag("--compress");
  args.AddFlag("--no-compress");
  args.AddFlag("--dry-run");
  if (const std::optional<int> status = args.Parse(argc, argv)) return *status;
  const CommonOptions common = CommonOptionsOf(args);
  const std::optional<std::string> baseAddress = args.Value("--base-address");
  const bool compress = args.Has("--compress");
  const bool noCompress = args.Has("--no-compress");
  const bool dryRun = args.Has("--dry-run");
  if (compress && noCompress) return args.Wrong("--compress or --no-compress, not both");
  if (!args.Has("--host") && !args.Has("--hosts") && !dryRun) {
    return args.Wrong("--host HOST is needed (or --dry-run)");
  }

  const ApplicationScope application(argc, argv);
  const SettingsStore settings = WindowSettings();
  WindowValues values = ConnectionValues(common, settings);
  values.m_bCompress =
      compress || (!noCompress && settings.GetProfileInt(kSettingsSection, kCompressValue, 0) != 0);
  MachineOutput machine(common, "download", console);
  const bool merquonMode = settings.GetProfileInt(kSettingsSection, kMerquonValue, 0) != 0;
  const RunFiles files =
      DownloadFiles(args.Positionals().front(), common, values.m_bCompress && !merquonMode);
  if (const std::optional<int> status = machine.OpenReport(common, args, files)) return *status;
  const auto routers = RoutersOf(common, values.m_nPort);
  if (const auto* problem = std::get_if<std::string>(&routers)) return args.Wrong(*problem);
  const auto& routerList = std::get<std::vector<RouterAddress>>(routers);

  CliAnswers answers = AnswersFrom(common, args.Positionals().front());
  if (baseAddress) answers.baseAddress = FromLocal(*baseAddress);

  if (routerList.size() > 1 && !dryRun) {
    return RunFleet(common, answers, values, routerList, console, machine,
                    [](TransferCommands& commands) { commands.OnDownload(); });
  }
  if (routerList.size() == 1) {
    values.m_strHost = routerList.front().host;
    values.m_nPort = routerList.front().port;
  }
  CommandSession session(common, answers, values, console, machine);
  session.Commands().SetDryRun(dryRun);
  session.Commands().OnDownload();
  if (dryRun) {
    const auto& prepared = session.Commands().DryRunResult();
    if (!prepared) return session.Finish();
    const std::string line =
        FormatCliText(prepared->verified ? CliText::WouldSendCompressed : CliText::WouldSend,
                      {QFile::encodeName(prepared->path).toStdString(),
                       std::to_string(prepared->length), prepared->versionText.toStdString()});
    std::fprintf(console.out, "%s\n", line.c_str());
    return 0;
  }
  return session.Finish();
}

int RunModuleCommand(int argc, char* argv[], const Console& console) {
  CommandArguments args(console, "module", kModuleUsage, "MODULE",
                        CommandArguments::Count::AtMostOne);
  DeclareCommonOptions(args);
  args.AddOption("--address");
  if (const std::optional<int> status = args.Parse(argc, argv)) return *status;
  const CommonOptions common = CommonOptionsOf(args);
  const std::optional<std::string> address = args.Value("--address");
  const std::vector<std::string>& files = args.Positionals();
  if (!args.Has("--host") && !args.Has("--hosts")) return args.Wrong("--host HOST is needed");

  const ApplicationScope application(argc, argv);
  const SettingsStore settings = WindowSettings();
  const std::string moduleName =
      files.empty()
          ? QFile::encodeName(settings.GetProfileString(kSettingsSection, kUserModuleNameValue))
                .toStdString()
          : files.front();
  MachineOutput machine(common, "module", console);
  if (const std::optional<int> status =
          machine.OpenReport(common, args, ModuleFiles(moduleName, common))) {
    return *status;
  }
  WindowValues values = ConnectionValues(common, settings);
  const auto routers = RoutersOf(common, values.m_nPort);
  if (const auto* problem = std::get_if<std::string>(&routers)) return args.Wrong(*problem);
  const auto& routerList = std::get<std::vector<RouterAddress>>(routers);
  values.m_strHost = routerList.front().host;
  values.m_nPort = routerList.front().port;
  values.m_strUserModuleName = moduleName;
  values.m_strUserBaseAddress =
      address ? FromLocal(*address)
              : settings.GetProfileString(kSettingsSection, kUserBaseAddressValue);
  if (values.m_strUserModuleName.empty() || values.m_strUserBaseAddress.isEmpty()) {
    std::fprintf(console.err, "%s\n", FormatCliText(CliText::NoUserModule).c_str());
    return 1;
  }

  const CliAnswers answers = AnswersFrom(common, values.m_strUserModuleName);
  if (routerList.size() > 1) {
    return RunFleet(
        common, answers, values, routerList, console, machine,
        [](TransferCommands& commands) { commands.OnUserModuleCommand(ID_USER_MODULE_DOWNLOAD); });
  }
  CommandSession session(common, answers, values, console, machine);
  session.Commands().OnUserModuleCommand(ID_USER_MODULE_DOWNLOAD);
  return session.Finish();
}

}  // namespace zentrova
