#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "commands/ImageDialogs.h"
#include "commands/SignedImage.h"
#include "image/ImageFile.h"
#include "image/ImageHeader.h"
#include "image/SRecordConverter.h"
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
  // What the front end already knows; the command asks the image dialogs
  // only for what is missing. The image file, absolute, as the file system
  // spells it (bytes): without it, the file dialog. The base address of an
  // S-record file (hexadecimal text): without it, the Base Address dialog,
  // prefilled from the "Base Address" setting and remembered there.
  std::optional<std::string> imageFile;
  std::optional<QString> baseAddress;
  // The "Merquon" setting: the mode line says so, and a converted image is
  // sent as it is, never compressed.
  bool merquonMode = false;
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
  // The keys the chosen file must be signed by (none: no check), checked on
  // the private copy of the chosen file before anything else is done with it.
  ImageTrust trust;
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
  ImageTrust trust;  // as for a download: the module file is what is signed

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
  bool verified = false;              // a compressed image decoded back to the converted one
  QString versionNumbers;             // "3.0.1"
  QByteArray sha256;                  // of the bytes to send; only when the request asked for it
  QString recordedPath;               // `path` as reports and captures keep it (RecordedPath)
  std::optional<ImageSigner> signer;  // who signed the chosen file, when it was checked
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

// How a step of a command stopped: already shown to the operator (its box,
// its cause), and the Download button given back.
struct Stopped {
  Outcome outcome;
};

// What a step of a command gives: its value, or how it stopped. Made
// implicitly from either, so that a step returns what it has.
template <typename T>
class OrStopped {
 public:
  OrStopped(T value) : m_value(std::move(value)) {}
  OrStopped(Stopped stopped) : m_stopped(std::move(stopped)) {}

  explicit operator bool() const { return m_value.has_value(); }
  T& operator*() { return *m_value; }
  T* operator->() { return &*m_value; }
  const Stopped& HowStopped() const { return m_stopped; }

 private:
  std::optional<T> m_value;
  Stopped m_stopped;
};

// The Download command and the three user-module commands: each is a
// function of its request. They prepare the image and give it back ready to
// be sent; the caller hands it to a transfer (CTransfer::Start), one per
// router. Everything the person at the screen sees or answers goes through
// the operator, and the choice of a file or a base address that the request
// leaves out through the image dialogs.
//
// The image that is sent is the image that was checked: the prepared file is
// opened once and its length probed; a private copy of exactly that length is
// taken from the open file, its header is read from the copy, and the
// transfer sends the copy, so nothing done to the file afterwards reaches the
// router. A compressed image is decoded again and compared with the
// converted image before anything is sent.
class TransferCommands {
 public:
  // `dialogs` may be null: a front end without them fills its requests
  // whole, and what is still missing stops the command.
  TransferCommands(Operator& op, SettingsStore& settings, ImageDialogs* dialogs = nullptr);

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
    std::optional<ImageSigner> signer;
  };
  // `sha256` of the copy, or empty when the report needs none.
  ImageReport ReportOf(const PreparedImage& image, QByteArray sha256) const;
  // A converted image: written beside its source and held open.
  struct ConvertedImage {
    std::string path;
    FileDescriptor file;
  };
  // Where the files a command writes go: in place, or (a dry run) under the
  // same names into a scratch folder of its own.
  struct Outputs {
    std::string scratchFolder;  // empty: in place
    std::string PathOf(const std::string& path) const;
  };

  CommandResult DryRun(const DownloadRequest& request);
  std::optional<Stopped> CheckHostAndPort(const QString& host, int port);
  OrStopped<PreparedImage> PrepareFirmware(const DownloadRequest& request, const Outputs& outputs);
  // `signedText`, when given, is the checked copy of the chosen file, which
  // is converted in place of the file.
  OrStopped<ConvertedImage> ConvertFirmware(const std::string& chosenPath,
                                            const std::optional<QString>& baseAddress,
                                            const Outputs& outputs, const SharedImage* signedText);
  // Writes the image just converted from text into `output`, held open.
  OrStopped<FileDescriptor> WriteConverted(const std::string& chosen, const std::string& output,
                                           std::span<const std::uint8_t> converted);
  // The private copy of the chosen file, whole in memory, once its
  // signature is checked (`signer` then says who signed it).
  OrStopped<PrivateImage> TakeSignedCopy(const ImageTrust& trust, const std::string& chosen,
                                         FileShare share, std::optional<ImageSigner>& signer);
  // Checks the signature of `chosen` over `copy`, when the trust asks for it.
  std::optional<Stopped> CheckSignature(const ImageTrust& trust, const std::string& chosen,
                                        const SharedImage& copy,
                                        std::optional<ImageSigner>& signer);
  OrStopped<PreparedImage> PrepareSignedModule(const ModuleRequest& request);
  // "Signed by KEY: COMMENT", after the version line.
  void AppendSignerLine(const std::optional<ImageSigner>& signer);
  // `chosen` and `converted` are the files Inter.img may not be.
  OrStopped<ImageFile> CompressConverted(std::span<const std::uint8_t> image, bool& verified,
                                         const std::string& chosen, const std::string& converted,
                                         const Outputs& outputs);
  // Takes the length of the opened image; stops with the reason when the
  // file could not be opened or is too large to announce.
  std::optional<Stopped> ProbePreparedImage(PreparedImage& image);
  // Takes the private copy that is sent, with its digest when `digest` says
  // so, and reads the image header from it; stops with the reason when the
  // file cannot be read or changed meanwhile.
  std::optional<Stopped> TakePrivateCopy(PreparedImage& image, PrivateImage::Digest digest);
  CommandResult Prepared(PreparedImage image, bool userModule, const QString& userBaseAddress,
                         bool digest, const std::optional<QByteArray>& expectedSha256,
                         const std::string& expectedSha256Report);
  // Ends the command before any transfer: the failure box with its cause,
  // or the cause alone when the stop shows no box; then the Download button
  // comes back.
  Stopped Stop(const Outcome& outcome, const QString& message = QString());
  Stopped Stop(Ending ending, const std::string& path, const QString& message = QString());
  Stopped StopAfterConversion(const std::string& source, const std::string& output,
                              const QString& message);
  Stopped StopWithFileError(const std::string& path, int error);

  OrStopped<PreparedImage> PrepareUserModule(const ModuleRequest& request);

  Operator& m_operator;
  SettingsStore& m_settings;
  ImageDialogs* m_dialogs;
  SRecordConverter m_converter;
  ImageHeader m_header;
};

}  // namespace zentrova
