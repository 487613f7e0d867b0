#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "image/ImageFile.h"
#include "image/ImageHeader.h"
#include "image/SRecordConverter.h"
#include "image/ScratchFolder.h"
#include "settings/SettingsStore.h"
#include "transfer/CTransfer.h"
#include "transfer/Operator.h"
#include "transfer/PrivateImage.h"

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
  std::string m_strUserModuleName;  // as the file system spells it (bytes)
  QString m_strUserModuleExt;
  QString m_strUserBaseAddress;
};

// The Download command and the three user-module commands. They prepare the
// image, hand it to the transfer and start it; from then on the router's
// replies drive the transfer. Everything the person at the screen sees or
// answers goes through the operator.
//
// The image that is sent is the image that was checked: the prepared file is
// opened once and its length probed; a private copy of exactly that length is
// taken from the open file, its header is read from the copy, and the
// transfer sends the copy, so nothing done to the file afterwards reaches the
// router. A compressed image is decoded again and compared with the
// converted image before anything is sent.
class TransferCommands {
 public:
  // Reads the window's controls into the values; false when an entry was
  // refused (the exchange has shown its own message).
  using ReadControls = std::function<bool()>;

  TransferCommands(Operator& op, SettingsStore& settings, CTransfer& transfer, WindowValues& values,
                   ReadControls readControls);

  void OnDownload();
  void OnUserModuleCommand(int id);

  // The image a command prepared: what a dry run found, and what a report
  // of a download names.
  struct ImageReport {
    QString path;  // where the image is (its real place, not a dry run's scratch folder)
    std::uint32_t length = 0;
    QString versionText;
    bool compressed = false;
    bool verified = false;   // a compressed image decoded back to the converted one
    QString versionNumbers;  // "3.0.1"
    QByteArray sha256;       // of the bytes sent; only when SetImageDigest(true)
  };
  using DryRunReport = ImageReport;

  // In a dry run the Download command prepares the image exactly as it
  // would (conversion, compression, verification, header test, version) and
  // stops before connecting; host and port are not needed. It writes only
  // into a scratch folder of its own, removed when the command ends, so no
  // file the user keeps is touched. The command line offers it.
  void SetDryRun(bool dryRun) { m_dryRun = dryRun; }
  const std::optional<DryRunReport>& DryRunResult() const { return m_dryRunResult; }
  // The image handed to the transfer by the last command, once it was.
  const std::optional<ImageReport>& SentImageReport() const { return m_sentImage; }
  // Whether that report carries the SHA-256 of the image (read once more).
  void SetImageDigest(bool digest) { m_imageDigest = digest; }

  // Where a prepared image goes. By default the commands start the transfer
  // they were given; a command that writes into many routers takes the
  // request here instead and starts transfers of its own.
  using Launch = std::function<void(TransferRequest request)>;
  void SetLaunch(Launch launch) { m_launch = std::move(launch); }

  // How the last command ended when it stopped before a transfer started.
  const Outcome& LastOutcome() const { return m_lastOutcome; }

 private:
  // An image ready to be sent: open, probed, its header tested.
  struct PreparedImage {
    ImageFile file;
    std::string path;
    std::uint32_t length = 0;
    QString versionText;
    bool compressed = false;
    bool verified = false;
    PrivateImage copy;  // what is sent, taken once from `file`
  };
  ImageReport ReportOf(const PreparedImage& image) const;
  // A converted image: written beside its source and held open.
  struct ConvertedImage {
    std::string path;
    FileDescriptor file;
  };

  bool CheckHostAndPort();
  std::optional<PreparedImage> PrepareFirmware(bool merquonMode);
  std::optional<ConvertedImage> ConvertFirmware(const std::string& chosenPath);
  std::optional<ImageFile> CompressConverted(std::span<const std::uint8_t> image, bool& verified);
  // Takes the length of the opened image; stops with the reason when the
  // file could not be opened or is too large to announce.
  bool ProbePreparedImage(PreparedImage& image);
  // Takes the private copy that is sent and reads the image header from it;
  // stops with the reason when the file cannot be read or changed meanwhile.
  bool TakePrivateCopy(PreparedImage& image);
  void StartTransfer(PreparedImage image, bool userModule);
  // Ends the command before any transfer: the cause goes to the operator,
  // then the box (when there is one), then the Download button comes back.
  void Stop(const Outcome& outcome, const QString& message = QString());
  void Stop(Ending ending, const std::string& path, const QString& message = QString());
  void StopAfterConversion(const std::string& source, const std::string& output,
                           const QString& message);

  void StopWithFileError(const std::string& path, int error);
  // Where a file the command writes goes: `path` itself, or in a dry run the
  // same name in the scratch folder.
  std::string OutputPath(const std::string& path);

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
  std::unique_ptr<ScratchFolder> m_scratch;  // a dry run's outputs, while it runs
  std::optional<DryRunReport> m_dryRunResult;
  Outcome m_lastOutcome;
  Launch m_launch;
  std::optional<ImageReport> m_sentImage;
  bool m_imageDigest = false;
};

}  // namespace zentrova
