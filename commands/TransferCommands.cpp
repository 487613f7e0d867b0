/*
 * Prepares firmware images and user modules for sending: each command validates its request,
 * obtains the file, checks its signature when keys are trusted, converts or compresses it if
 * needed, and ends in Prepared, which builds the report and the transfer request. The steps pass a
 * PreparedImage along and give either a value or a Stopped, which the caller returns at once. They
 * share m_converter and m_header, which hold the latest conversion and the latest header read, so
 * the order of steps matters. Stops met while preparing go through the Stop functions, which turn
 * the download control back on.
 */
#include "commands/TransferCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "commands/StepOutcomes.h"
#include "explain/FileNames.h"
#include "image/FileErrorCause.h"
#include "image/HexToUInt.h"
#include "image/OutputFile.h"
#include "image/RunFiles.h"
#include "image/ScratchFolder.h"
#include "lzh/CompressImage.h"
#include "res/Texts.h"

namespace zentrova {

namespace {

// A digest the run will need is taken in the same pass as the private copy.
template <typename Request>
PrivateImage::Digest DigestFor(const Request& request) {
  // The condition must match the one in Prepared that asks for the digest; otherwise the hash
  // costs another pass over the copy.
  return request.imageDigest || request.expectedSha256 ? PrivateImage::Digest::WhileCopying
                                                       : PrivateImage::Digest::Later;
}

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }
// The size is passed explicitly because a string_view need not end in a null character.
QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
QString Text(Notice text, const std::string& path) {
  return Text(FormatText(text, {ShownName(path).toStdString()}));
}

std::uint32_t AddressFromText(const QString& text) { return AddressTextToUInt(text.toStdString()); }

// The extension as the file dialog reports it: the text after the last
// period of the file name, empty when there is none.
QString Extension(const std::string& path) {
  // Examples: "a/fw.tar.gz" gives "gz", ".s19" gives "s19", and "fw." gives an empty text just as
  // "fw" does.
  const QString name = QFileInfo(DisplayPath(path)).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot + 1);
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is returned;
// "dir/fw.s19" gives "fw.s19".
std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

// `dialogs` may be null, for a front end without dialogs; each use tests it first and treats null
// like a cancelled dialog.
TransferCommands::TransferCommands(Operator& op, SettingsStore& settings, ImageDialogs* dialogs)
    : m_operator(op), m_settings(settings), m_dialogs(dialogs) {}

// An empty message means no box: the cause is still recorded. Both ways turn the download control
// back on, which the commands turned off at their start, so a stop that bypassed this would leave
// it off.
Stopped TransferCommands::Stop(const Outcome& outcome, const QString& message) {
  if (message.isEmpty()) {
    m_operator.SetCause(outcome);
  } else {
    m_operator.ShowFailure(message, outcome);
  }
  m_operator.EnableDownload(true);
  return {outcome};
}

Stopped TransferCommands::Stop(Ending ending, const std::string& path, const QString& message) {
  Outcome outcome = MakeOutcome(ending);
  outcome.path = DisplayPath(path);
  return Stop(outcome, message);
}

// Does not go through Stop for ordinary errors, because they are shown with ShowFileFailure; it
// therefore has to turn the download control back on itself.
Stopped TransferCommands::StopWithFileError(const std::string& path, int error) {
  if (error == kErrorNotRegularFile) {
    return Stop(Ending::NotRegularFile, path, Text(Notice::NotRegularFile, path));
  }
  Outcome outcome = MakeOutcome(Ending::FileUnreadable);
  outcome.path = DisplayPath(path);
  outcome.error = error;
  m_operator.ShowFileFailure(Text(FileErrorText(static_cast<int>(FileErrorCauseFromErrno(error)))),
                             outcome);
  m_operator.EnableDownload(true);
  return {outcome};
}

// Nothing returned means both passed. The host comes first, so a request lacking both is stopped
// for the host alone.
std::optional<Stopped> TransferCommands::CheckHostAndPort(const QString& host, int port) {
  if (host.isEmpty())
    return Stop(MakeOutcome(Ending::HostMissing), Text(LoadString(IDS_HOST_NAME_ERROR)));
  if (port == 0) return Stop(MakeOutcome(Ending::PortInvalid), Text(LoadString(IDS_BAD_PORT)));
  return std::nullopt;
}

// Without a scratch folder the path is unchanged. With "/tmp/a" as the folder, "dir/fw.bin"
// becomes "/tmp/a/fw.bin", so the output leaves the directory of the source alone.
std::string TransferCommands::Outputs::PathOf(const std::string& path) const {
  if (scratchFolder.empty()) return path;
  return scratchFolder + "/" + FileName(path);
}

// ---------------------------------------------------------------------------
// Download

CommandResult TransferCommands::Download(const DownloadRequest& request) {
  m_operator.ClearLog();
  // Merquon mode takes precedence: with both flags set, its line alone is logged, and
  // PrepareFirmware skips the compression as well.
  if (request.merquonMode) {
    m_operator.AppendLog(Text(kMerquonModeLine));
  } else if (request.compress) {
    m_operator.AppendLog(Text(kNormalModeLine));
  }
  // Stays off when a transfer is returned; the stops and a completed dry run turn it on again.
  m_operator.EnableDownload(false);
  // Branches off before the host and port check, so a dry run needs neither.
  if (request.dryRun) return DryRun(request);

  if (const std::optional<Stopped> stopped = CheckHostAndPort(request.host, request.port)) {
    return {{}, {}, stopped->outcome};
  }
  OrStopped<PreparedImage> image = PrepareFirmware(request, Outputs{});
  if (!image) return {{}, {}, image.HowStopped().outcome};
  return Prepared(std::move(*image), false, QString(), request.imageDigest, request.expectedSha256,
                  request.expectedSha256Report);
}

CommandResult TransferCommands::DryRun(const DownloadRequest& request) {
  // Everything the dry run writes goes with the folder, when this returns.
  const ScratchFolder scratch;
  if (!scratch.IsValid()) {
    Outcome outcome = MakeOutcome(Ending::OutputUnwritable);
    outcome.path = QDir::tempPath();
    outcome.error = errno;
    return {{}, {}, Stop(outcome).outcome};
  }
  OrStopped<PreparedImage> image = PrepareFirmware(request, Outputs{scratch.Path()});
  if (!image) return {{}, {}, image.HowStopped().outcome};
  // Checked as the real run checks it: a digest other than the one asked
  // for stops the dry run too.
  CommandResult result = Prepared(std::move(*image), false, QString(), request.imageDigest,
                                  request.expectedSha256, request.expectedSha256Report);
  // A transfer in the result means that all checks passed. It is dropped so that nothing is sent,
  // the report is kept, and the control is turned on here because no Stop did it. After a digest
  // mismatch the report goes instead, which Prepared had already filled in.
  if (result.transfer) {
    result.transfer.reset();
    m_operator.EnableDownload(true);
  } else {
    result.image.reset();
  }
  return result;
}

// Gives an image whose private copy is taken, whose header has the image tag and whose signature,
// if keys are trusted, has passed. An S-record file is checked before its conversion, on the text;
// a binary file after its private copy is taken.
OrStopped<TransferCommands::PreparedImage> TransferCommands::PrepareFirmware(
    const DownloadRequest& request, const Outputs& outputs) {
  std::optional<std::string> chosen = request.imageFile;
  if (!chosen && m_dialogs != nullptr) chosen = m_dialogs->ChooseFile();
  // A cancelled dialog, or no dialog to ask, ends as Stopped without a box.
  if (!chosen) return Stop(MakeOutcome(Ending::Stopped));

  PreparedImage image;
  image.path = *chosen;
  // The header is read from the image before compression.
  std::span<const std::uint8_t> uncompressed;
  if (IsSRecordFirmwareName(*chosen)) {
    // The text converted is the text checked, taken once from the file.
    std::optional<PrivateImage> signedText;
    if (request.trust.Checks()) {
      OrStopped<PrivateImage> copy =
          TakeSignedCopy(request.trust, *chosen, FileShare::Exclusive, image.signer);
      if (!copy) return copy.HowStopped();
      signedText = std::move(*copy);
    }
    // A null text makes ConvertFirmware read the file itself; this is the case when no keys are
    // trusted.
    OrStopped<ConvertedImage> converted = ConvertFirmware(
        *chosen, request.baseAddress, outputs, signedText ? &signedText->Image() : nullptr);
    if (!converted) return converted.HowStopped();
    // This is a view, not a copy: m_converter must not convert again before the last use of
    // `uncompressed`, which is the header read near the end.
    uncompressed = m_converter.LastImage();
    image.path = converted->path;
    // Takes over the descriptor the conversion left open, so the path is not opened a second time
    // and cannot lead to another file.
    image.file = ImageFile(std::move(converted->file), FileShare::Exclusive);

    if (request.compress) {
      // The tag must be looked for now, in the plain image, because the compressed bytes do not
      // show it in its place.
      m_header.ReadImageHeader(uncompressed);
      if (!m_header.HasImageTag()) {
        return Stop(Ending::NoImageTag, image.path);  // the compression step stops without a box
      }
      // In Merquon mode the tag is still required when compression was asked for, but the
      // converted image goes on uncompressed.
      if (!request.merquonMode) {
        OrStopped<ImageFile> compressed = CompressConverted(uncompressed, image.verified, *chosen,
                                                            outputs.PathOf(image.path), outputs);
        if (!compressed) return compressed.HowStopped();
        // The bare name, even in a dry run where the file lies in the scratch folder: from here on
        // the path is for messages and the report, while the data comes from the held file.
        image.path = kCompressedImageName;
        image.file = std::move(*compressed);
        image.compressed = true;
      }
    }
  } else {
    image.file = ImageFile(image.path, FileShare::Exclusive);
  }

  // Must come before the private copy, which needs the length set here.
  if (std::optional<Stopped> stopped = ProbePreparedImage(image)) return *stopped;
  m_operator.AppendLog(
      Text(LogLine(FormatString1(IDS_DOWNLOADING, ShownName(image.path).toStdString()))));
  if (std::optional<Stopped> stopped = TakePrivateCopy(image, DigestFor(request))) return *stopped;
  // A binary image is sent as chosen: its copy is what was signed.
  if (!IsSRecordFirmwareName(*chosen)) {
    // Must not run for an S-record file: its signature covers the text, already checked in
    // TakeSignedCopy, not the converted bytes held in this copy.
    if (std::optional<Stopped> stopped =
            CheckSignature(request.trust, *chosen, image.copy.Image(), image.signer)) {
      return *stopped;
    }
  }
  // TakePrivateCopy has just filled m_header from the compressed bytes; reading the plain image
  // again restores the tag and version for the test and texts below.
  if (image.compressed) m_header.ReadImageHeader(uncompressed);
  if (!m_header.HasImageTag()) {
    return Stop(Ending::NoImageTag, image.path, Text(LoadString(IDS_FILE_FORMAT_ERROR)));
  }
  image.versionText = Text(m_header.FormatVersionText());
  m_operator.ShowNotice(image.versionText);
  m_operator.AppendLog(image.versionText + QStringLiteral("\r\n"));
  AppendSignerLine(image.signer);
  return image;
}

// Converts the chosen S-record file beside itself, at the base address of
// the request or, without one, the address entered in the Base Address
// dialog. Gives the converted image, held open, or the stop.
OrStopped<TransferCommands::ConvertedImage> TransferCommands::ConvertFirmware(
    const std::string& chosenPath, const std::optional<QString>& baseAddress,
    const Outputs& outputs, const SharedImage* signedText) {
  // An address from the request is used as it is and not saved. One entered in the dialog is saved
  // before the conversion starts, so it prefills the next dialog even if the conversion fails.
  std::optional<QString> address = baseAddress;
  if (!address) {
    if (m_dialogs != nullptr) {
      address = m_dialogs->AskBaseAddress(
          m_settings.GetProfileString(kSettingsSection, kBaseAddressValue));
    }
    if (!address) return Stop(MakeOutcome(Ending::Stopped));
    m_settings.WriteProfileString(kSettingsSection, kBaseAddressValue, *address);
  }

  // `path` stays the name beside the source, even when outputs.PathOf sends the real file to the
  // scratch folder; messages and the report use this name.
  ConvertedImage converted{ConvertedImagePath(chosenPath), {}};
  // With a checked text the conversion runs from memory and the result is written separately.
  // Reading the file again here could convert bytes that were not the ones checked.
  if (signedText != nullptr) {
    const QByteArray& text = signedText->Bytes();
    if (!m_converter.ConvertSRecordText(
            std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
            AddressFromText(*address))) {
      return StopAfterConversion(chosenPath, converted.path, Text(kCouldNotConvertFile));
    }
    OrStopped<FileDescriptor> written =
        WriteConverted(chosenPath, outputs.PathOf(converted.path), m_converter.LastImage());
    if (!written) return written.HowStopped();
    converted.file = std::move(*written);
    return converted;
  }
  // An empty result means failure; on success the written file is left open in `converted.file`.
  if (m_converter
          .ConvertSRecordFile(chosenPath, outputs.PathOf(converted.path), AddressFromText(*address),
                              &converted.file)
          .empty()) {
    return StopAfterConversion(chosenPath, converted.path, Text(kCouldNotConvertFile));
  }
  return converted;
}

// ConvertSRecordText is given no paths, so the test that the output is not the source has to be
// made here, before OutputFile is created for that path.
OrStopped<FileDescriptor> TransferCommands::WriteConverted(
    const std::string& chosen, const std::string& output, std::span<const std::uint8_t> converted) {
  RunFiles files;
  files.AddInput(chosen);
  files.AddOutput(output);
  if (files.FirstCollision()) return Stop(Ending::OutputIsSource, output);
  OutputFile file(output);
  // Commit runs only after a complete write; if either fails, Error() supplies the cause.
  if (!file.Write(converted) || !file.Commit()) {
    Outcome outcome = MakeOutcome(Ending::OutputUnwritable);
    outcome.path = DisplayPath(output);
    outcome.error = file.Error();
    return Stop(outcome);
  }
  // Hands on the descriptor just written, so that later steps read this very file whatever happens
  // to its path.
  return file.TakeDescriptor();
}

// Fills `signer` as a side effect when the check passes. The file is not looked at again for its
// content: the conversion, or the sending of a binary module, works from the returned copy.
OrStopped<PrivateImage> TransferCommands::TakeSignedCopy(const ImageTrust& trust,
                                                         const std::string& chosen, FileShare share,
                                                         std::optional<ImageSigner>& signer) {
  // A temporary holder, there so that ProbePreparedImage can apply its open and size checks. The
  // in-memory limit passed below is the same kLargestImage the probe enforces, so a file that
  // passes it is held whole and Bytes() can be used.
  PreparedImage source;
  source.path = chosen;
  source.file = ImageFile(chosen, share);
  if (std::optional<Stopped> stopped = ProbePreparedImage(source)) return *stopped;
  // Converted from memory: the whole text is held.
  PrivateImage copy = PrivateImage::Take(source.file, source.length, kLargestImage);
  if (!copy.Ok()) {
    if (copy.GetFailure().changed) {
      return Stop(Ending::ImageChanged, chosen, Text(FormatText(Notice::ImageChangedSize)));
    }
    return StopWithFileError(chosen, copy.GetFailure().error);
  }
  if (std::optional<Stopped> stopped = CheckSignature(trust, chosen, copy.Image(), signer)) {
    return *stopped;
  }
  return copy;
}

std::optional<Stopped> TransferCommands::CheckSignature(const ImageTrust& trust,
                                                        const std::string& chosen,
                                                        const SharedImage& copy,
                                                        std::optional<ImageSigner>& signer) {
  // Without trusted keys the image passes unchecked and `signer` stays empty, which later
  // suppresses the log line.
  if (!trust.Checks()) return std::nullopt;
  auto checked = CheckImageSignature(trust, chosen, copy);
  // One box for every refusal; its cause says which key, which file, why.
  if (auto* outcome = std::get_if<Outcome>(&checked)) {
    return Stop(*outcome, Text(FormatText(Notice::ImageNotTrusted)));
  }
  signer = std::get<ImageSigner>(std::move(checked));
  return std::nullopt;
}

void TransferCommands::AppendSignerLine(const std::optional<ImageSigner>& signer) {
  if (!signer) return;
  // The signer's comment may hold any byte but LF: a control character
  // (an escape sequence, a CR) is shown as U+FFFD, never obeyed.
  QString comment = signer->trustedComment;
  // The control category includes the tab, so a tab is replaced too.
  for (QChar& c : comment) {
    if (c.category() == QChar::Other_Control) c = QChar::ReplacementCharacter;
  }
  m_operator.AppendLog(Text(
      LogLine(FormatText(Notice::SignedBy, {signer->keyId.toStdString(), comment.toStdString()}))));
}

// Compresses the converted image into "Inter.img", reads the written file
// back through the descriptor that will be sent, decodes it and compares it
// with the converted image. Gives the held file, or the stop.
OrStopped<ImageFile> TransferCommands::CompressConverted(std::span<const std::uint8_t> image,
                                                         bool& verified, const std::string& chosen,
                                                         const std::string& converted,
                                                         const Outputs& outputs) {
  // The real place of the file, in the scratch folder during a dry run; the messages below name
  // the plain kCompressedImageName.
  const std::string output = outputs.PathOf(kCompressedImageName);
  // Inter.img may be neither the chosen S-record file nor the image just
  // converted from it, through whatever link (DESIGN 18).
  RunFiles files;
  files.AddInput(chosen);
  files.AddInput(converted);
  files.AddOutput(output);
  if (const auto collision = files.FirstCollision()) {
    Outcome outcome = MakeOutcome(Ending::OutputIsInput);
    outcome.path = QString::fromLatin1(kCompressedImageName);
    outcome.otherPath = DisplayPath(collision->other);
    return Stop(outcome);
  }
  // The compression step stops without a box of its own, except where the
  // image could not be checked.
  const std::optional<std::vector<std::uint8_t>> compressed = CompressImageBytes(image);
  if (!compressed) return Stop(MakeOutcome(Ending::CompressionFailed));
  OutputFile file(output);
  if (!file.Write(*compressed) || !file.Commit()) {
    Outcome outcome = MakeOutcome(Ending::OutputUnwritable);
    outcome.path = QString::fromLatin1(kCompressedImageName);
    outcome.error = file.Error();
    return Stop(outcome);
  }
  // Read back through the descriptor that was written, so the comparison covers what is in the
  // file and not just the buffer in memory.
  ImageFile written(file.TakeDescriptor(), FileShare::Exclusive);
  const std::optional<std::vector<std::uint8_t>> readBack = written.ReadAll(compressed->size());
  if (!readBack) {
    Outcome outcome = MakeOutcome(Ending::FileUnreadable);
    outcome.path = QString::fromLatin1(kCompressedImageName);
    outcome.error = written.Error();
    return Stop(outcome, Text(Notice::CannotVerify, kCompressedImageName));
  }
  // Decoding must give back the converted image exactly; a fault in encoding or storing stops
  // here, before anything is sent.
  if (!DecodesToImage(*readBack, image)) {
    return Stop(Ending::VerifyFailed, kCompressedImageName,
                Text(Notice::VerifyFailed, kCompressedImageName));
  }
  // Reached after the read and the comparison both passed; the flag belongs to the caller's
  // PreparedImage and ends up in its report.
  verified = true;
  return written;
}

// Run again whenever `image.file` is replaced, since `length` describes the file held at the time
// of the call.
std::optional<Stopped> TransferCommands::ProbePreparedImage(PreparedImage& image) {
  if (!image.file.IsOpen()) return StopWithFileError(image.path, image.file.Error());
  // The limit is tested on the full size, before the cast to 32 bits below.
  if (image.file.Size() > kLargestImage) {
    return Stop(Ending::ImageTooLarge, image.path, Text(Notice::ImageTooLarge, image.path));
  }
  image.length = static_cast<std::uint32_t>(image.file.Size());
  return std::nullopt;
}

// Needs the length from ProbePreparedImage; a file that no longer matches it is stopped as
// changed. It also overwrites m_header with the header of the copy, so the tag tested afterwards
// belongs to the bytes that will be sent.
std::optional<Stopped> TransferCommands::TakePrivateCopy(PreparedImage& image,
                                                         PrivateImage::Digest digest) {
  image.copy = PrivateImage::Take(image.file, image.length, PrivateImage::kLargestInMemory, digest);
  if (!image.copy.Ok()) {
    if (image.copy.GetFailure().changed) {
      return Stop(Ending::ImageChanged, image.path, Text(FormatText(Notice::ImageChangedSize)));
    }
    return StopWithFileError(image.path, image.copy.GetFailure().error);
  }
  int error = 0;
  if (!image.copy.ReadHeader(m_header, error)) return StopWithFileError(image.path, error);
  return std::nullopt;
}

// The version numbers come from m_header, so this must be called while it still describes `image`,
// before another header is read.
ImageReport TransferCommands::ReportOf(const PreparedImage& image, QByteArray sha256) const {
  return ImageReport{DisplayPath(image.path),
                     image.length,
                     image.versionText,
                     image.compressed,
                     image.verified,
                     QString::fromStdString(m_header.VersionNumbers()),
                     std::move(sha256),
                     RecordedPath(image.path),
                     image.signer};
}

CommandResult TransferCommands::Prepared(PreparedImage image, bool userModule,
                                         const QString& userBaseAddress, bool digest,
                                         const std::optional<QByteArray>& expectedSha256,
                                         const std::string& expectedSha256Report) {
  // Hashed when the report wants the digest or a comparison needs it; the report carries it only
  // in the first case.
  const QByteArray sha256 = digest || expectedSha256 ? image.copy.Sha256Hex() : QByteArray();
  CommandResult result;
  result.image = ReportOf(image, digest ? sha256 : QByteArray());
  // A comparison of bytes: the expected digest must be spelled as Sha256Hex spells it. On a
  // mismatch the digest found travels in `systemText`, and the result has a report but no
  // transfer.
  if (expectedSha256 && sha256 != *expectedSha256) {
    Outcome outcome = MakeOutcome(Ending::DigestMismatch);
    outcome.path = DisplayPath(image.path);
    outcome.systemText = QString::fromLatin1(sha256);
    if (!expectedSha256Report.empty()) outcome.otherPath = DisplayPath(expectedSha256Report);
    result.outcome = Stop(outcome, Text(FormatText(Notice::DigestMismatch))).outcome;
    return result;
  }
  result.transfer = TransferRequest{image.copy.Image(), DisplayPath(image.path), image.length,
                                    userModule, userBaseAddress};
  return result;
}

// ---------------------------------------------------------------------------
// User module

std::optional<UserModuleChoice> TransferCommands::ChooseUserModule() {
  if (m_dialogs == nullptr) return std::nullopt;
  const std::optional<std::string> chosen = m_dialogs->ChooseFile();
  if (!chosen) return std::nullopt;
  UserModuleChoice choice{*chosen, Extension(*chosen)};
  // The settings get the name as text for display, while the returned choice keeps the bytes of
  // the path, which are what can open the file.
  m_settings.WriteProfileString(kSettingsSection, kUserModuleNameValue, DisplayPath(choice.name));
  m_settings.WriteProfileString(kSettingsSection, kUserModuleExtValue, choice.extension);
  return choice;
}

std::optional<QString> TransferCommands::SetModuleAddress(const QString& current) {
  if (m_dialogs == nullptr) return std::nullopt;
  std::optional<QString> entered = m_dialogs->AskBaseAddress(current);
  if (!entered) return std::nullopt;
  // Saved as entered, without parsing; PrepareUserModule or PrepareSignedModule turns the address
  // text into a number when an S-record module is compared with it.
  m_settings.WriteProfileString(kSettingsSection, kUserBaseAddressValue, *entered);
  return entered;
}

CommandResult TransferCommands::DownloadUserModule(const ModuleRequest& request) {
  // Returns before the log is cleared and the control turned off, so it needs no Stop to undo
  // anything.
  if (!request.IsComplete()) return {{}, {}, MakeOutcome(Ending::Stopped)};
  m_operator.ClearLog();
  m_operator.EnableDownload(false);
  if (const std::optional<Stopped> stopped = CheckHostAndPort(request.host, request.port)) {
    return {{}, {}, stopped->outcome};
  }

  OrStopped<PreparedImage> image = PrepareUserModule(request);
  if (!image) return {{}, {}, image.HowStopped().outcome};
  return Prepared(std::move(*image), true, request.baseAddress, request.imageDigest,
                  request.expectedSha256, request.expectedSha256Report);
}

OrStopped<TransferCommands::PreparedImage> TransferCommands::PrepareUserModule(
    const ModuleRequest& request) {
  // With trusted keys the check must come before the conversion, on a copy held in memory, so that
  // case has its own path.
  if (request.trust.Checks()) return PrepareSignedModule(request);
  PreparedImage image;
  image.path = request.moduleName;
  image.file = ImageFile(image.path, FileShare::Shared);
  // A module that cannot be opened stops with its file error text rather
  // than being judged by an empty header.
  if (std::optional<Stopped> stopped = ProbePreparedImage(image)) return *stopped;
  // Read from the file to see its first byte; TakePrivateCopy reads the header again from the
  // copy.
  m_header.ReadImageHeader(image.file);

  // A module is recognised as S-record text by its first byte, not by its name as firmware is.
  if (m_header.Buffer()[0] == 'S') {
    FileDescriptor converted;
    const std::optional<std::uint32_t> lowAddress =
        m_converter.ConvertUserModuleFile(image.path, kModuleImageName, &converted);
    if (!lowAddress) return StopAfterConversion(image.path, kModuleImageName, QString());
    const std::uint32_t expected = AddressFromText(request.baseAddress);
    // A module built for another address than the one requested is not sent. `number` carries the
    // address found and `expected` the one asked for.
    if (*lowAddress != expected) {
      Outcome outcome = MakeOutcome(Ending::ModuleAddressMismatch);
      outcome.path = DisplayPath(image.path);
      outcome.number = *lowAddress;
      outcome.expected = expected;
      return Stop(outcome);
    }
    image.path = kModuleImageName;
    // From here the converted file stands in for the text. It is probed again because the length
    // still is that of the text.
    image.file = ImageFile(std::move(converted), FileShare::Shared);
    if (std::optional<Stopped> stopped = ProbePreparedImage(image)) return *stopped;
  }
  if (std::optional<Stopped> stopped = TakePrivateCopy(image, DigestFor(request))) return *stopped;
  // Must follow TakePrivateCopy: for an S-record module m_header held the start of the text until
  // then.
  if (!m_header.HasImageTag()) {
    return Stop(Ending::NoImageTag, image.path);  // no box: the module is simply not sent
  }
  return image;
}

// The module checked on its private copy; an S-record module is converted
// from that copy, a binary one is sent as it.
OrStopped<TransferCommands::PreparedImage> TransferCommands::PrepareSignedModule(
    const ModuleRequest& request) {
  PreparedImage image;
  image.path = request.moduleName;
  OrStopped<PrivateImage> copy =
      TakeSignedCopy(request.trust, image.path, FileShare::Shared, image.signer);
  if (!copy) return copy.HowStopped();
  // Refers into `copy`, so it must not be used after the copy is moved away below.
  const QByteArray& text = copy->Image().Bytes();
  if (!text.startsWith('S')) {
    // Set by hand because the probe in TakeSignedCopy worked on its own holder. The checked copy
    // itself becomes the one sent, without a second read of the file.
    image.length = static_cast<std::uint32_t>(copy->Length());
    image.copy = std::move(*copy);
    int error = 0;
    if (!image.copy.ReadHeader(m_header, error)) return StopWithFileError(image.path, error);
  } else {
    const std::optional<ModuleImage> module = m_converter.ConvertUserModuleText(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (!module) return StopAfterConversion(image.path, kModuleImageName, QString());
    const std::uint32_t expected = AddressFromText(request.baseAddress);
    if (module->lowAddress != expected) {
      Outcome outcome = MakeOutcome(Ending::ModuleAddressMismatch);
      outcome.path = DisplayPath(image.path);
      outcome.number = module->lowAddress;
      outcome.expected = expected;
      return Stop(outcome);
    }
    OrStopped<FileDescriptor> written = WriteConverted(image.path, kModuleImageName, module->bytes);
    if (!written) return written.HowStopped();
    // The converted module is a new file: it needs its own probe and private copy, and the latter
    // also loads m_header for the tag test.
    image.path = kModuleImageName;
    image.file = ImageFile(std::move(*written), FileShare::Shared);
    if (std::optional<Stopped> stopped = ProbePreparedImage(image)) return *stopped;
    if (std::optional<Stopped> stopped = TakePrivateCopy(image, DigestFor(request)))
      return *stopped;
  }
  if (!m_header.HasImageTag()) return Stop(Ending::NoImageTag, image.path);
  // Logged after the tag test, so a module that is not sent leaves no signer line.
  AppendSignerLine(image.signer);
  return image;
}

// A conversion from file to file failed: its box (which may be none) and
// its cause.
Stopped TransferCommands::StopAfterConversion(const std::string& source, const std::string& output,
                                              const QString& message) {
  // Reads the last failure kept in m_converter, so it must be called before another conversion
  // starts. An empty `message` still gives a box for an output that is its source or a file that
  // is not regular.
  const Outcome outcome = ConversionOutcome(m_converter, source, output);
  return Stop(outcome, StepMessage(outcome, message));
}

}  // namespace zentrova
