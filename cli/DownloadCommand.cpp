// zentrova-cli download / module: the window's Download and User Module
// Download commands, answered from the options, into one router or many.

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/Commands.h"
#include "cli/FleetRun.h"
#include "cli/MachineOutput.h"
#include "cli/RouterList.h"
#include "cli/RouterSession.h"
#include "cli/TransferOptions.h"
#include "image/RunFiles.h"
#include "image/SRecordConverter.h"
#include "lzh/CompressedImageFile.h"
#include "res/CliTexts.h"
#include "res/Texts.h"

namespace zentrova {

namespace {

// Every file a download reads or writes besides its report: the image, the
// hosts file, the image converted beside an S-record file and, when a
// converted image is compressed, Inter.img.
RunFiles DownloadFiles(const std::string& image, const TransferOptions& options,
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
RunFiles ModuleFiles(const std::string& module, const TransferOptions& options) {
  RunFiles files;
  if (!module.empty()) files.AddInput(module);
  if (options.hostsFile) files.AddInput(*options.hostsFile);
  files.AddInput(kModuleImageName);
  return files;
}

// The routers of --host and --hosts, in that order, or what is wrong with them.
std::variant<std::vector<RouterAddress>, std::string> RoutersOf(const TransferOptions& options,
                                                                int port) {
  std::vector<RouterAddress> routers;
  for (const std::string& host : options.hosts)
    routers.push_back({QString::fromLocal8Bit(host.c_str()), port});
  if (options.hostsFile) {
    auto listed = ReadRouterFile(*options.hostsFile, port);
    if (const auto* problem = std::get_if<std::string>(&listed)) return "--hosts " + *problem;
    const auto& more = std::get<std::vector<RouterAddress>>(listed);
    routers.insert(routers.end(), more.begin(), more.end());
  }
  return routers;
}

}  // namespace

int RunDownloadCommand(int argc, char* argv[], const Console& console) {
  CommandArguments args(console, "download", kDownloadUsage, "IMAGE",
                        CommandArguments::Count::ExactlyOne);
  DeclareOptions(args, DownloadOptionTable());
  if (const std::optional<int> status = args.Parse(argc, argv)) return *status;
  const DownloadOptions options = ReadOptions(args, DownloadOptionTable());
  const std::string& image = args.Positionals().front();
  if (options.compress && options.noCompress) {
    return args.Wrong("--compress or --no-compress, not both");
  }
  if (!options.NamesRouters() && !options.dryRun) {
    return args.Wrong("--host HOST is needed (or --dry-run)");
  }

  const ApplicationScope application(argc, argv);
  const SettingsStore settings = WindowSettings();
  WindowValues values = ConnectionValues(options, settings);
  values.m_bCompress =
      options.compress ||
      (!options.noCompress && settings.GetProfileInt(kSettingsSection, kCompressValue, 0) != 0);
  MachineOutput machine(options, "download", console);
  const bool merquonMode = settings.GetProfileInt(kSettingsSection, kMerquonValue, 0) != 0;
  const RunFiles files = DownloadFiles(image, options, values.m_bCompress && !merquonMode);
  if (const std::optional<int> status = machine.OpenReport(options, args, files)) return *status;
  const auto routers = RoutersOf(options, values.m_nPort);
  if (const auto* problem = std::get_if<std::string>(&routers)) return args.Wrong(*problem);
  const auto& routerList = std::get<std::vector<RouterAddress>>(routers);

  CliAnswers answers = AnswersFrom(options, image);
  if (options.baseAddress)
    answers.baseAddress = QString::fromLocal8Bit(options.baseAddress->c_str());

  if (routerList.size() > 1 && !options.dryRun) {
    return RunFleet(options, answers, values, routerList, console, machine,
                    [](TransferCommands& commands) { commands.OnDownload(); });
  }
  if (routerList.size() == 1) {
    values.m_strHost = routerList.front().host;
    values.m_nPort = routerList.front().port;
  }
  RouterSession session(options, answers, values, console, machine);
  session.Commands().SetDryRun(options.dryRun);
  session.Commands().OnDownload();
  if (!options.dryRun) return session.Finish();
  const auto& prepared = session.Commands().DryRunResult();
  if (!prepared) return session.Finish();
  const std::string line =
      FormatCliText(prepared->verified ? CliText::WouldSendCompressed : CliText::WouldSend,
                    {QFile::encodeName(prepared->path).toStdString(),
                     std::to_string(prepared->length), prepared->versionText.toStdString()});
  std::fprintf(console.out, "%s\n", line.c_str());
  return 0;
}

int RunModuleCommand(int argc, char* argv[], const Console& console) {
  CommandArguments args(console, "module", kModuleUsage, "MODULE",
                        CommandArguments::Count::AtMostOne);
  DeclareOptions(args, ModuleOptionTable());
  if (const std::optional<int> status = args.Parse(argc, argv)) return *status;
  const ModuleOptions options = ReadOptions(args, ModuleOptionTable());
  const std::vector<std::string>& files = args.Positionals();
  if (!options.NamesRouters()) return args.Wrong("--host HOST is needed");

  const ApplicationScope application(argc, argv);
  const SettingsStore settings = WindowSettings();
  const std::string moduleName =
      files.empty()
          ? QFile::encodeName(settings.GetProfileString(kSettingsSection, kUserModuleNameValue))
                .toStdString()
          : files.front();
  MachineOutput machine(options, "module", console);
  if (const std::optional<int> status =
          machine.OpenReport(options, args, ModuleFiles(moduleName, options))) {
    return *status;
  }
  WindowValues values = ConnectionValues(options, settings);
  const auto routers = RoutersOf(options, values.m_nPort);
  if (const auto* problem = std::get_if<std::string>(&routers)) return args.Wrong(*problem);
  const auto& routerList = std::get<std::vector<RouterAddress>>(routers);
  values.m_strHost = routerList.front().host;
  values.m_nPort = routerList.front().port;
  values.m_strUserModuleName = moduleName;
  values.m_strUserBaseAddress =
      options.address ? QString::fromLocal8Bit(options.address->c_str())
                      : settings.GetProfileString(kSettingsSection, kUserBaseAddressValue);
  if (values.m_strUserModuleName.empty() || values.m_strUserBaseAddress.isEmpty()) {
    std::fprintf(console.err, "%s\n", FormatCliText(CliText::NoUserModule).c_str());
    return 1;
  }

  const CliAnswers answers = AnswersFrom(options, values.m_strUserModuleName);
  if (routerList.size() > 1) {
    return RunFleet(
        options, answers, values, routerList, console, machine,
        [](TransferCommands& commands) { commands.OnUserModuleCommand(ID_USER_MODULE_DOWNLOAD); });
  }
  RouterSession session(options, answers, values, console, machine);
  session.Commands().OnUserModuleCommand(ID_USER_MODULE_DOWNLOAD);
  return session.Finish();
}

CommandDescription DescribeDownloadCommand() {
  return {"download", kDownloadUsage, "IMAGE", DescribeOptions(DownloadOptionTable())};
}

CommandDescription DescribeModuleCommand() {
  return {"module", kModuleUsage, "MODULE", DescribeOptions(ModuleOptionTable())};
}

}  // namespace zentrova
