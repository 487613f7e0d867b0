#pragma once

#include <QString>
#include <cstdint>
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

// What the Download command works from: the window's fields after the
// exchange, or the command line's options.
struct DownloadRequest {
  QString host;
  int port = 0;
  bool compress = false;  // compress a converted image (the compression setting)
  // Prepare the image exactly as a download would (conversion, compression,
  // verification, header test, version) and stop before connecting; host and
  // port are not needed, and only a scratch folder of its own is written
  // (removed before the command returns), so no file the user keeps is
  // touched.
  bool dryRun = false;
  bool imageDigest = false;  // the image report carries the SHA-256 of the bytes to send
  // When given (lower-case hex): nothing is sent unless the bytes to send
  // have this SHA-256 (a release's published digest).
  std::optional<QByteArray> expectedSha256;
  // The report of the run whose image `expectedSha256` is (a rerun); empty
  // when the operator gave the digest.
  std::string expectedSha256Report;
};

// What User Module Download works from: the window's module and address
// (kept in the settings), or the command line's.
struct ModuleRequest {
  QString host;
  int port = 0;
  std::string moduleName;  // as the file system spells it (bytes)
  QString baseAddress;     // hexadecimal text
  bool imageDigest = false;
  std::optional<QByteArray> expectedSha256;  // as for a download
  std::string expectedSha256Report;

  // Both are needed; without them the command does nothing at all.
  bool IsComplete() const { return !moduleName.empty() && !baseAddress.isEmpty(); }
};

// The image a command prepared: what a dry run found, and what a report of
// a download names.
struct ImageReport {
  QString path;  // where the image is (its real place, not a dry run's scratch folder)
  std::uint32_t length = 0;
  QString versionText;
  bool compressed = false;
  bool verified = false;   // a compressed image decoded back to the converted one
  QString versionNumbers;  // "3.0.1"
  QByteArray sha256;       // of the bytes to send; only when the request asked for it
  QString recordedPath;    // `path` as reports and captures keep it (RecordedPath)
};

// How a command ended: the image ready to be sent, or the stop. Every stop
// has already been shown to the operator (its box, its cause) and has given
// the Download button back.
struct CommandResult {
  std::optional<TransferRequest> transfer;  // ready to send; never in a dry run
  std::optional<ImageReport> image;         // the image prepared, also in a dry run
  Outcome outcome;                          // why it stopped, when there is no transfer

  bool Prepared() const { return transfer.has_value(); }
};

// The module file and address the user-module commands keep.
struct UserModuleChoice {
  std::string name;  // bytes
  QString extension;
};

// The Download command and the three user-module commands: each is a
// function of its request. They prepare the image and give it back ready to
// be sent; the caller hands it to a transfer (StartPreparedTransfer), one
// per router. Everything the person at the screen sees or answers goes
// through the operator.
//
// The image that is sent is the image that was checked: the prepared file is
// opened once and its length probed; a private copy of exactly that length is
// taken from the open file, its header is read from the copy, and the
// transfer sends the copy, so nothing done to the file afterwards reaches the
// router. A compressed image is decoded again and compared with the
// converted image before anything is sent.
class TransferCommands {
 public:
  TransferCommands(Operator& op, SettingsStore& settings);

  CommandResult Download(const DownloadRequest& request);
  CommandResult DownloadUserModule(const ModuleRequest& request);
  // User Module: the file chosen (remembered in the settings), or nothing
  // when the dialog was cancelled.
  std::optional<UserModuleChoice> ChooseUserModule();
  // Module Address: the address entered (remembered in the settings), or
  // nothing when the dialog was cancelled.
  std::optional<QString> SetModuleAddress(const QString& current);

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
  // `sha256` of the copy, or empty when the report needs none.
  ImageReport ReportOf(const PreparedImage& image, QByteArray sha256) const;
  // A converted image: written beside its source and held open.
  struct ConvertedImage {
    std::string path;
    FileDescriptor file;
  };

  bool CheckHostAndPort(const QString& host, int port);
  std::optional<PreparedImage> PrepareFirmware(bool merquonMode, bool compress);
  std::optional<ConvertedImage> ConvertFirmware(const std::string& chosenPath);
  // `chosen` and `converted` are the files Inter.img may not be.
  std::optional<ImageFile> CompressConverted(std::span<const std::uint8_t> image, bool& verified,
                                             const std::string& chosen,
                                             const std::string& converted);
  // Takes the length of the opened image; stops with the reason when the
  // file could not be opened or is too large to announce.
  bool ProbePreparedImage(PreparedImage& image);
  // Takes the private copy that is sent and reads the image header from it;
  // stops with the reason when the file cannot be read or changed meanwhile.
  bool TakePrivateCopy(PreparedImage& image);
  CommandResult Prepared(PreparedImage image, bool userModule, const QString& userBaseAddress,
                         bool digest, const std::optional<QByteArray>& expectedSha256,
                         const std::string& expectedSha256Report);
  // Ends the command before any transfer: the failure box with its cause,
  // or the cause alone when the stop shows no box; then the Download button
  // comes back.
  void Stop(const Outcome& outcome, const QString& message = QString());
  void Stop(Ending ending, const std::string& path, const QString& message = QString());
  void StopAfterConversion(const std::string& source, const std::string& output,
                           const QString& message);

  void StopWithFileError(const std::string& path, int error);
  // Where a file the command writes goes: `path` itself, or in a dry run the
  // same name in the scratch folder.
  std::string OutputPath(const std::string& path);

  std::optional<PreparedImage> PrepareUserModule(const ModuleRequest& request);

  Operator& m_operator;
  SettingsStore& m_settings;
  SRecordConverter m_converter;
  ImageHeader m_header;
  std::unique_ptr<ScratchFolder> m_scratch;  // a dry run's outputs, while it runs
  Outcome m_lastOutcome;                     // of the stop in the command now running
};

// Hands a prepared image to `transfer`, which connects to the router and
// sends it. When the connection fails the stop is shown as the commands show
// theirs ("Connect error", the Download button back) and returned.
std::optional<Outcome> StartPreparedTransfer(CTransfer& transfer, Operator& op,
                                             TransferRequest request, const QString& host, int port,
                                             const QString& address = {});

}  // namespace zentrova
