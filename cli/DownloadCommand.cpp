// zentrova-cli download / module: the window's Download and User Module
// Download commands, answered from the options, into one router or many.

#include <QFile>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/Commands.h"
#include "cli/MachineOutput.h"
#include "cli/RerunReport.h"
#include "cli/RouterRun.h"
#include "cli/RunRouters.h"
#include "cli/Screen.h"
#include "cli/StandardInput.h"
#include "cli/TransferOptions.h"
#include "explain/ErrorWords.h"
#include "explain/FileNames.h"
#include "image/RunFiles.h"
#include "image/SRecordConverter.h"
#include "lzh/CompressedImageFile.h"
#include "res/CliTexts.h"
#include "res/HelpTexts.h"
#include "res/Texts.h"
#include "res/UsageTexts.h"
#include "trust/PublicKey.h"

namespace zentrova {

namespace {

// Every file a download reads or writes besides its report: the image, the
// hosts file and the rerun report it reads; the image converted beside an
// S-record file and, when a converted image is compressed, Inter.img, which
// it writes.
RunFiles DownloadFiles(const std::string& image, const DownloadOptions& options,
                       bool compressesConverted, const Console& console) {
  RunFiles files;
  files.AddInput(image);
  if (options.hostsFile) files.AddInput(InputIdentityName(*options.hostsFile, console));
  if (options.rerunReport) files.AddInput(*options.rerunReport);
  // A dry run converts and compresses into a scratch folder of its own.
  if (IsSRecordFirmwareName(image) && !options.dryRun) {
    files.AddOutput(ConvertedImagePath(image));
    if (compressesConverted) files.AddOutput(kCompressedImageName);
  }
  return files;
}

// The same for a user module: the module, the hosts file, the rerun report
// and inter.img, into which an S-record module is converted.
RunFiles ModuleFiles(const std::string& module, const TransferOptions& options, bool converted,
                     const Console& console) {
  RunFiles files;
  if (!module.empty()) files.AddInput(module);
  if (options.hostsFile) files.AddInput(InputIdentityName(*options.hostsFile, console));
  if (options.rerunReport) files.AddInput(*options.rerunReport);
  if (converted) files.AddOutput(kModuleImageName);
  return files;
}

// A write into a router's flash is confirmed by --yes or at the terminal.
// With neither, the run is refused before any router is touched: asking
// afterwards would leave the router switched into download mode.
bool NoOneCanConfirm(const TransferOptions& options, const Console& console) {
  return !options.yes && !IsTerminal(console.in);
}

// The image as the window's file dialog would hand it back: a full path, its
// name kept as bytes, so any name the file system holds reaches the command
// unchanged. Nothing for an empty name: there is no image then.
std::optional<std::string> ImageFileOf(const std::string& image) {
  if (image.empty()) return std::nullopt;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(image, error);
  return error ? image : absolute.lexically_normal().string();
}

// The command's arguments after its name, as a capture keeps them.
QStringList CommandLine(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << RecordedPath(argv[i]);
  return arguments;
}

// A module is converted first when it is an S-record file, which starts with
// "S". Anything but a regular file is left to the command, which refuses it.
bool ModuleIsConverted(const std::string& module) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(module, error)) return false;
  QFile file(QFile::decodeName(module.c_str()));
  char first = 0;
  return file.open(QIODevice::ReadOnly) && file.getChar(&first) && first == 'S';
}

// --rerun REPORT: the routers of REPORT that did not finish, and the image
// that run sent, which `file` must be. Gives the exit status when the run
// stops here: a wrong usage, or nothing left to run.
std::optional<int> ReadRerun(const TransferOptions& options, const CommandArguments& args,
                             const std::string& command, const std::string& file,
                             bool convertedFirst, MachineOutput& machine, const Console& console,
                             std::optional<RerunPlan>& plan) {
  if (!options.rerunReport) return std::nullopt;
  const std::string& report = *options.rerunReport;
  if (!options.hosts.empty() || options.hostsFile) {
    return args.Wrong(FormatText(UsageText::RerunWithHosts));
  }
  auto read = ReadRerunReport(report, command);
  if (const auto* problem = std::get_if<std::string>(&read)) {
    return args.Wrong(FormatText(UsageText::RerunProblem, {*problem}));
  }
  plan = std::get<RerunPlan>(std::move(read));
  if (options.ExpectedSha256() && *options.ExpectedSha256() != plan->sha256) {
    return args.Wrong(FormatText(UsageText::Sha256NotRerun, {report}));
  }
  if (auto problem = RerunImageProblem(file, convertedFirst, plan->sha256)) {
    return args.Wrong(*problem);
  }
  if (plan->routers.empty()) {
    std::fprintf(
        console.err, "%s\n",
        FormatText(CliText::NothingToRerun, {report, std::to_string(plan->finished)}).c_str());
    machine.RunEnded(std::nullopt, {});
    return 0;
  }
  return std::nullopt;
}

// Without --trusted-key, the keys of the window's "Trusted Keys Folder"
// setting: a folder or a key in it that cannot be read is a wrong usage, as
// a --trusted-key that is no key is.
std::optional<int> ReadFolderTrust(const CommandArguments& args, const SettingsStore& settings,
                                   ImageTrust& trust) {
  FolderKeys keys = TrustedKeysOfSettings(settings);
  if (const auto* failure = std::get_if<KeyFolderFailure>(&keys)) {
    const std::string path = ShownName(failure->path).toStdString();
    switch (failure->fault) {
      case KeyFolderFailure::Fault::NotAKey:
        return args.Wrong(FormatText(UsageText::FolderKeyInvalid, {path}));
      case KeyFolderFailure::Fault::FolderUnreadable:
        return args.Wrong(FormatText(UsageText::FolderUnreadable,
                                     {path, ErrorNumberText(failure->error, CurrentLanguage())}));
    }
  }
  trust.keys = std::get<std::vector<PublicKey>>(std::move(keys));
  return std::nullopt;
}

// --trusted-key and --signature. The keys were read when the options were
// checked; one that cannot be read again now is a wrong usage as well.
std::optional<int> ReadTrust(const TransferOptions& options, const CommandArguments& args,
                             const SettingsStore& settings, ImageTrust& trust) {
  trust.signatureFile = options.signature;
  if (options.trustedKeys.empty()) return ReadFolderTrust(args, settings, trust);
  for (const std::string& file : options.trustedKeys) {
    auto read = ReadPublicKeyFile(file);
    if (const auto* key = std::get_if<PublicKey>(&read)) {
      trust.keys.push_back(*key);
    } else {
      return args.Wrong(FormatText(UsageText::TrustedKeyInvalid, {file}));
    }
  }
  return std::nullopt;
}

}  // namespace

int RunDownloadCommand(int argc, char* argv[], const Console& given) {
  CommandArguments args(given, "download", HelpPair(kDownloadUsage, HelpText::Download), "IMAGE",
                        CommandArguments::Count::ExactlyOne);
  DeclareOptions(args, DownloadOptionTable());
  if (const std::optional<int> status = args.Parse(argc, argv)) return *status;
  const DownloadOptions options = ReadOptions(args, DownloadOptionTable());
  const Console console = Quieted(given, options.quiet);
  const std::string& image = args.Positionals().front();
  if (options.compress && options.noCompress) {
    return args.Wrong(FormatText(UsageText::CompressOrNot));
  }
  if (!options.NamesRouters() && !options.dryRun) {
    return args.Wrong(FormatText(UsageText::HostNeededOrDryRun));
  }

  const ApplicationScope application(argc, argv);
  const SettingsStore settings = WindowSettings();
  DownloadRequest request;
  request.host = options.FirstHost();
  request.port = static_cast<int>(options.PortNumber().value_or(settings.DefaultPort()));
  request.compress =
      options.compress ||
      (!options.noCompress && settings.GetProfileInt(kSettingsSection, kCompressValue, 0) != 0);
  request.dryRun = options.dryRun;
  request.expectedSha256 = options.ExpectedSha256();
  MachineOutput machine(options, "download", console, CommandLine(argc, argv));
  if (options.dryRun) machine.BeginDryRun();
  request.merquonMode = settings.GetProfileInt(kSettingsSection, kMerquonValue, 0) != 0;
  request.imageFile = ImageFileOf(image);
  if (const std::optional<int> status = ReadTrust(options, args, settings, request.trust))
    return *status;
  request.baseAddress = options.baseAddress
                            ? QString::fromLocal8Bit(options.baseAddress->c_str())
                            : settings.GetProfileString(kSettingsSection, kBaseAddressValue);
  const RunFiles files =
      DownloadFiles(image, options, request.compress && !request.merquonMode, console);
  if (const std::optional<int> status = machine.OpenReport(options, args, files)) return *status;
  request.imageDigest = machine.WantsImageDigest();
  std::optional<RerunPlan> rerun;
  if (const std::optional<int> status =
          ReadRerun(options, args, "download", image, IsSRecordFirmwareName(image), machine,
                    console, rerun)) {
    return *status;
  }
  // A rerun sends nothing but the image of the run it finishes.
  if (rerun) {
    request.expectedSha256 = rerun->sha256;
    request.expectedSha256Report = *options.rerunReport;
  }
  const auto routers = RoutersOf(options, request.port, rerun, console, !options.dryRun);
  if (const auto* problem = std::get_if<std::string>(&routers)) return args.Wrong(*problem);
  const auto& routerList = std::get<std::vector<RouterAddress>>(routers);
  if (!options.dryRun && NoOneCanConfirm(options, console)) {
    return args.Wrong(FormatText(UsageText::NoOneToConfirm));
  }
  if (!routerList.empty()) {
    request.host = routerList.front().host;
    request.port = routerList.front().port;
  }

  const CliAnswers answers = AnswersFrom(options);
  const auto download = [&request](TransferCommands& commands) {
    return commands.Download(request);
  };
  // A dry run may name no router: the window's host and port stand in.
  std::vector<RouterAddress> written = routerList;
  if (written.empty()) written.push_back(RouterAddress{request.host, request.port, {}});
  RouterRun run(options, answers, std::move(written), console, machine);
  CommandResult result = run.Prepare(download);
  if (!options.dryRun || !result.image) return run.Write(std::move(result));
  const std::string line =
      FormatText(result.image->verified ? CliText::WouldSendCompressed : CliText::WouldSend,
                 {ShownName(result.image->path).toStdString(), std::to_string(result.image->length),
                  result.image->versionText.toStdString()});
  if (machine.Events() == nullptr) std::fprintf(console.out, "%s\n", line.c_str());
  return machine.FinishDryRun(result.image) ? 0 : 1;
}

int RunModuleCommand(int argc, char* argv[], const Console& given) {
  CommandArguments args(given, "module", HelpPair(kModuleUsage, HelpText::Module), "MODULE",
                        CommandArguments::Count::AtMostOne);
  DeclareOptions(args, ModuleOptionTable());
  if (const std::optional<int> status = args.Parse(argc, argv)) return *status;
  const ModuleOptions options = ReadOptions(args, ModuleOptionTable());
  const Console console = Quieted(given, options.quiet);
  const std::vector<std::string>& files = args.Positionals();
  if (!options.NamesRouters()) return args.Wrong(FormatText(UsageText::HostNeeded));

  const ApplicationScope application(argc, argv);
  const SettingsStore settings = WindowSettings();
  ModuleRequest request;
  request.moduleName =
      files.empty()
          ? QFile::encodeName(settings.GetProfileString(kSettingsSection, kUserModuleNameValue))
                .toStdString()
          : files.front();
  if (const std::optional<int> status = ReadTrust(options, args, settings, request.trust))
    return *status;
  MachineOutput machine(options, "module", console, CommandLine(argc, argv));
  if (const std::optional<int> status =
          machine.OpenReport(options, args,
                             ModuleFiles(request.moduleName, options,
                                         ModuleIsConverted(request.moduleName), console))) {
    return *status;
  }
  request.imageDigest = machine.WantsImageDigest();
  request.expectedSha256 = options.ExpectedSha256();
  std::optional<RerunPlan> rerun;
  if (const std::optional<int> status = ReadRerun(
          options, args, "module", request.moduleName,
          options.rerunReport && ModuleIsConverted(request.moduleName), machine, console, rerun)) {
    return *status;
  }
  if (rerun) {
    request.expectedSha256 = rerun->sha256;
    request.expectedSha256Report = *options.rerunReport;
  }
  const int port = static_cast<int>(options.PortNumber().value_or(settings.DefaultPort()));
  const auto routers = RoutersOf(options, port, rerun, console, true);
  if (const auto* problem = std::get_if<std::string>(&routers)) return args.Wrong(*problem);
  const auto& routerList = std::get<std::vector<RouterAddress>>(routers);
  if (NoOneCanConfirm(options, console)) return args.Wrong(FormatText(UsageText::NoOneToConfirm));
  request.host = routerList.front().host;
  request.port = routerList.front().port;
  request.baseAddress = options.address
                            ? QString::fromLocal8Bit(options.address->c_str())
                            : settings.GetProfileString(kSettingsSection, kUserBaseAddressValue);
  if (!request.IsComplete()) {
    std::fprintf(console.err, "%s\n", FormatText(CliText::NoUserModule).c_str());
    return 1;
  }

  const CliAnswers answers = AnswersFrom(options);
  const auto download = [&request](TransferCommands& commands) {
    return commands.DownloadUserModule(request);
  };
  RouterRun run(options, answers, routerList, console, machine);
  return run.Write(run.Prepare(download));
}

CommandDescription DescribeDownloadCommand() {
  return {"download", HelpPair(kDownloadUsage, HelpText::Download), "IMAGE",
          DescribeOptions(DownloadOptionTable())};
}

CommandDescription DescribeModuleCommand() {
  return {"module", HelpPair(kModuleUsage, HelpText::Module), "MODULE",
          DescribeOptions(ModuleOptionTable())};
}

}  // namespace zentrova
