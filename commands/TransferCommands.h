#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/SettingsStore.h"
#include "image/ImageHeader.h"
#include "image/SRecordConverter.h"
#include "transfer/CTransfer.h"
#include "transfer/Operator.h"

namespace zentrova {

// Command ids of the three user-module commands.
inline constexpr int ID_USER_MODULE = 32771;
inline constexpr int ID_MODULE_ADDRESS = 32772;
inline constexpr int ID_USER_MODULE_DOWNLOAD = 32773;

// The main window's values that the commands read and write. The window
// fills them from its controls (the exchange) and from the settings when it
// opens; the command line fills them from its flags.
struct WindowValues {
  QString m_strHost;
  int m_nPort = 0;
  bool m_bCompress = false;
  QString m_strUserModuleName;
  QString m_strUserModuleExt;
  QString m_strUserBaseAddress;
};

// The Download command and the three user-module commands. They prepare the
// image, hand it to the transfer and start it; from then on the router's
// replies drive the transfer. Everything the person at the screen sees or
// answers goes through the operator.
class TransferCommands {
 public:
  // Reads the window's controls into the values; false when an entry was
  // refused (the exchange has shown its own message).
  using ReadControls = std::function<bool()>;

  TransferCommands(Operator& op, SettingsStore& settings, CTransfer& transfer,
                   WindowValues& values, ReadControls readControls);

  void OnDownload();
  void OnUserModuleCommand(int id);

  // What a download would send: the prepared image, its length and, for
  // firmware, the version text shown to the operator.
  struct PreparedImage {
    QString path;
    std::uint32_t length = 0;
    QString versionText;
  };

  // In a dry run the Download command prepares the image exactly as it
  // would (conversion, compression, header test, version) and stops before
  // connecting; host and port are not needed. The command line offers it.
  void SetDryRun(bool dryRun) { m_dryRun = dryRun; }
  // The image the last dry run prepared, if it got that far.
  const std::optional<PreparedImage>& DryRunResult() const { return m_dryRunResult; }

 private:
  bool CheckHostAndPort();
  std::optional<PreparedImage> PrepareFirmware(bool merquonMode);
  std::optional<QString> ConvertFirmware(const QString& chosenPath);
  std::optional<std::uint32_t> ProbePreparedImage(const QString& path, FileShare share);
  void StartTransfer(const PreparedImage& image, bool userModule);
  void Stop(const QString& message = QString());

  void ChooseUserModule();
  void SetModuleAddress();
  void DownloadUserModule();
  std::optional<PreparedImage> PrepareUserModule();

  Operator& m_operator;
  SettingsStore& m_settings;
  CTransfer& m_transfer;
  WindowValues& m_values;
  ReadControls m_readControls;
  SRecordConverter m_converter;
  ImageHeader m_header;
  bool m_dryRun = false;
  std::optional<PreparedImage> m_dryRunResult;
};

}  // namespace zentrova
