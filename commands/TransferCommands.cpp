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
#include "lzh/CompressImage.h"
#include "res/Texts.h"

namespace zentrova {

namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }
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
  const QString name = QFileInfo(DisplayPath(path)).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot + 1);
}

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

TransferCommands::TransferCommands(Operator& op, SettingsStore& settings)
    : m_operator(op), m_settings(settings) {}

void TransferCommands::Stop(const Outcome& outcome, const QString& message) {
  m_lastOutcome = outcome;
  if (message.isEmpty()) {
    m_operator.SetCause(outcome);
  } else {
    m_operator.ShowFailure(message, outcome);
  }
  m_operator.EnableDownload(true);
}

void TransferCommands::Stop(Ending ending, const std::string& path, const QString& message) {
  Outcome outcome = MakeOutcome(ending);
  outcome.path = DisplayPath(path);
  Stop(outcome, message);
}

void TransferCommands::StopWithFileError(const std::string& path, int error) {
  if (error == kErrorNotRegularFile) {
    Stop(Ending::NotRegularFile, path, Text(Notice::NotRegularFile, path));
    return;
  }
  Outcome outcome = MakeOutcome(Ending::FileUnreadable);
  outcome.path = DisplayPath(path);
  outcome.error = error;
  m_lastOutcome = outcome;
  m_operator.ShowFileFailure(Text(FileErrorText(static_cast<int>(FileErrorCauseFromErrno(error)))),
                             outcome);
  m_operator.EnableDownload(true);
}

bool TransferCommands::CheckHostAndPort(const QString& host, int port) {
  if (host.isEmpty()) {
    Stop(MakeOutcome(Ending::HostMissing), Text(LoadString(IDS_HOST_NAME_ERROR)));
    return false;
  }
  if (port == 0) {
    Stop(MakeOutcome(Ending::PortInvalid), Text(LoadString(IDS_BAD_PORT)));
    return false;
  }
  return true;
}

std::string TransferCommands::OutputPath(const std::string& path) {
  if (!m_scratch) return path;
  return m_scratch->Path() + "/" + FileName(path);
}

// ---------------------------------------------------------------------------
// Download

CommandResult TransferCommands::Download(const DownloadRequest& request) {
  m_lastOutcome = MakeOutcome(Ending::Stopped);
  m_operator.ClearLog();

  const bool merquonMode = m_settings.GetProfileInt(kSettingsSection, kMerquonValue, 0) != 0;
  if (merquonMode) {
    m_operator.AppendLog(Text(kMerquonModeLine));
  } else if (request.compress) {
    m_operator.AppendLog(Text(kNormalModeLine));
  }
  m_operator.EnableDownload(false);

  if (!request.dryRun && !CheckHostAndPort(request.host, request.port))
    return {{}, {}, m_lastOutcome};
  if (!request.dryRun) {
    std::optional<PreparedImage> image = PrepareFirmware(merquonMode, request.compress);
    if (!image) return {{}, {}, m_lastOutcome};
    return Prepared(std::move(*image), false, QString(), request.imageDigest,
                    request.expectedSha256, request.expectedSha256Report);
  }
  m_scratch = std::make_unique<ScratchFolder>();
  if (!m_scratch->IsValid()) {
    Outcome outcome = MakeOutcome(Ending::OutputUnwritable);
    outcome.path = QDir::tempPath();
    outcome.error = errno;
    m_scratch.reset();
    Stop(outcome);
    return {{}, {}, m_lastOutcome};
  }
  std::optional<PreparedImage> image = PrepareFirmware(merquonMode, request.compress);
  CommandResult result{{}, {}, m_lastOutcome};
  if (image) {
    // Checked as the real run checks it: a digest other than the one asked
    // for stops the dry run too.
    result = Prepared(std::move(*image), false, QString(), request.imageDigest,
                      request.expectedSha256, request.expectedSha256Report);
    if (result.transfer) {
      result.transfer.reset();
      m_operator.EnableDownload(true);
    } else {
      result.image.reset();
    }
  }
  m_scratch.reset();  // removes everything the dry run wrote
  return result;
}

std::optional<TransferCommands::PreparedImage> TransferCommands::PrepareFirmware(bool merquonMode,
                                                                                 bool compress) {
  const std::optional<std::string> chosen = m_operator.ChooseFile();
  if (!chosen) {
    Stop(MakeOutcome(Ending::Stopped));
    return std::nullopt;
  }

  PreparedImage image;
  image.path = *chosen;
  // The header is read from the image before compression.
  std::span<const std::uint8_t> uncompressed;
  if (IsSRecordFirmwareName(*chosen)) {
    std::optional<ConvertedImage> converted = ConvertFirmware(*chosen);
    if (!converted) return std::nullopt;
    uncompressed = m_converter.LastImage();
    image.path = converted->path;
    image.file = ImageFile(std::move(converted->file), FileShare::Exclusive);

    if (compress) {
      m_header.ReadImageHeader(uncompressed);
      if (!m_header.HasImageTag()) {
        Stop(Ending::NoImageTag, image.path);  // the compression step stops without a box
        return std::nullopt;
      }
      if (!merquonMode) {
        std::optional<ImageFile> compressed =
            CompressConverted(uncompressed, image.verified, *chosen, OutputPath(image.path));
        if (!compressed) return std::nullopt;
        image.path = kCompressedImageName;
        image.file = std::move(*compressed);
        image.compressed = true;
      }
    }
  } else {
    image.file = ImageFile(image.path, FileShare::Exclusive);
  }

  if (!ProbePreparedImage(image)) return std::nullopt;
  m_operator.AppendLog(
      Text(LogLine(FormatString1(IDS_DOWNLOADING, ShownName(image.path).toStdString()))));
  if (!TakePrivateCopy(image)) return std::nullopt;
  if (image.compressed) m_header.ReadImageHeader(uncompressed);
  if (!m_header.HasImageTag()) {
    Stop(Ending::NoImageTag, image.path, Text(LoadString(IDS_FILE_FORMAT_ERROR)));
    return std::nullopt;
  }
  image.versionText = Text(m_header.FormatVersionText());
  m_operator.ShowNotice(image.versionText);
  m_operator.AppendLog(image.versionText + QStringLiteral("\r\n"));
  return image;
}

// Asks for the base address and converts the chosen S-record file beside
// itself. Gives the converted image, held open, or nothing after a stop.
std::optional<TransferCommands::ConvertedImage> TransferCommands::ConvertFirmware(
    const std::string& chosenPath) {
  const QString preset = m_settings.GetProfileString(kSettingsSection, kBaseAddressValue);
  const std::optional<QString> entered = m_operator.AskBaseAddress(preset);
  if (!entered) {
    Stop(MakeOutcome(Ending::Stopped));
    return std::nullopt;
  }
  const std::uint32_t baseAddress = AddressFromText(*entered);
  m_settings.WriteProfileString(kSettingsSection, kBaseAddressValue, *entered);

  ConvertedImage converted{ConvertedImagePath(chosenPath), {}};
  if (m_converter
          .ConvertSRecordFile(chosenPath, OutputPath(converted.path), baseAddress, &converted.file)
          .empty()) {
    StopAfterConversion(chosenPath, converted.path, Text(kCouldNotConvertFile));
    return std::nullopt;
  }
  return converted;
}

// Compresses the converted image into "Inter.img", reads the written file
// back through the descriptor that will be sent, decodes it and compares it
// with the converted image. Gives the held file, or nothing after a stop.
std::optional<ImageFile> TransferCommands::CompressConverted(std::span<const std::uint8_t> image,
                                                             bool& verified,
                                                             const std::string& chosen,
                                                             const std::string& converted) {
  // Inter.img may be neither the chosen S-record file nor the image just
  // converted from it, through whatever link (DESIGN 18).
  RunFiles files;
  files.AddInput(chosen);
  files.AddInput(converted);
  files.AddOutput(OutputPath(kCompressedImageName));
  if (const auto collision = files.FirstCollision()) {
    Outcome outcome = MakeOutcome(Ending::OutputIsInput);
    outcome.path = QString::fromLatin1(kCompressedImageName);
    outcome.otherPath = DisplayPath(collision->other);
    Stop(outcome);
    return std::nullopt;
  }
  // The compression step stops without a box of its own, except where the
  // image could not be checked.
  const std::optional<std::vector<std::uint8_t>> compressed = CompressImageBytes(image);
  if (!compressed) {
    Stop(MakeOutcome(Ending::CompressionFailed));
    return std::nullopt;
  }
  OutputFile output(OutputPath(kCompressedImageName));
  if (!output.Write(*compressed) || !output.Commit()) {
    Outcome outcome = MakeOutcome(Ending::OutputUnwritable);
    outcome.path = QString::fromLatin1(kCompressedImageName);
    outcome.error = output.Error();
    Stop(outcome);
    return std::nullopt;
  }
  ImageFile written(output.TakeDescriptor(), FileShare::Exclusive);
  const std::optional<std::vector<std::uint8_t>> readBack = written.ReadAll(compressed->size());
  if (!readBack) {
    Outcome outcome = MakeOutcome(Ending::FileUnreadable);
    outcome.path = QString::fromLatin1(kCompressedImageName);
    outcome.error = written.Error();
    Stop(outcome, Text(Notice::CannotVerify, kCompressedImageName));
    return std::nullopt;
  }
  if (!DecodesToImage(*readBack, image)) {
    Stop(Ending::VerifyFailed, kCompressedImageName,
         Text(Notice::VerifyFailed, kCompressedImageName));
    return std::nullopt;
  }
  verified = true;
  return written;
}

bool TransferCommands::ProbePreparedImage(PreparedImage& image) {
  if (!image.file.IsOpen()) {
    StopWithFileError(image.path, image.file.Error());
    return false;
  }
  if (image.file.Size() > kLargestImage) {
    Stop(Ending::ImageTooLarge, image.path, Text(Notice::ImageTooLarge, image.path));
    return false;
  }
  image.length = static_cast<std::uint32_t>(image.file.Size());
  return true;
}

bool TransferCommands::TakePrivateCopy(PreparedImage& image) {
  image.copy = PrivateImage::Take(image.file, image.length);
  if (!image.copy.Ok()) {
    if (image.copy.GetFailure().changed) {
      Stop(Ending::ImageChanged, image.path, Text(FormatText(Notice::ImageChangedSize)));
    } else {
      StopWithFileError(image.path, image.copy.GetFailure().error);
    }
    return false;
  }
  if (!image.copy.ReadHeader(m_header)) {
    StopWithFileError(image.path, m_header.ReadError());
    return false;
  }
  return true;
}

ImageReport TransferCommands::ReportOf(const PreparedImage& image, QByteArray sha256) const {
  return ImageReport{DisplayPath(image.path), image.length,
                     image.versionText,       image.compressed,
                     image.verified,          QString::fromStdString(m_header.VersionNumbers()),
                     std::move(sha256),       RecordedPath(image.path)};
}

CommandResult TransferCommands::Prepared(PreparedImage image, bool userModule,
                                         const QString& userBaseAddress, bool digest,
                                         const std::optional<QByteArray>& expectedSha256,
                                         const std::string& expectedSha256Report) {
  const QByteArray sha256 = digest || expectedSha256 ? image.copy.Sha256Hex() : QByteArray();
  CommandResult result;
  result.image = ReportOf(image, digest ? sha256 : QByteArray());
  if (expectedSha256 && sha256 != *expectedSha256) {
    Outcome outcome = MakeOutcome(Ending::DigestMismatch);
    outcome.path = DisplayPath(image.path);
    outcome.systemText = QString::fromLatin1(sha256);
    if (!expectedSha256Report.empty()) outcome.otherPath = DisplayPath(expectedSha256Report);
    Stop(outcome, Text(FormatText(Notice::DigestMismatch)));
    result.outcome = m_lastOutcome;
    return result;
  }
  result.transfer = TransferRequest{ImageFile(), DisplayPath(image.path), image.length,
                                    userModule,  userBaseAddress,         std::nullopt};
  image.copy.MoveInto(*result.transfer);
  return result;
}

std::optional<Outcome> StartPreparedTransfer(CTransfer& transfer, Operator& op,
                                             TransferRequest request, const QString& host, int port,
                                             const QString& address) {
  if (transfer.Start(std::move(request), host, port, address)) return std::nullopt;
  Outcome outcome = MakeOutcome(Ending::ConnectFailed);
  const ConnectFailure failure = transfer.LastConnectError();
  outcome.systemText = failure.text;
  outcome.error = failure.error;
  outcome.number = static_cast<std::uint64_t>(failure.seconds);
  op.ShowFailure(Text(LoadString(IDS_CONNECT_ERROR)), outcome);
  op.EnableDownload(true);
  return outcome;
}

// ---------------------------------------------------------------------------
// User module

std::optional<UserModuleChoice> TransferCommands::ChooseUserModule() {
  const std::optional<std::string> chosen = m_operator.ChooseFile();
  if (!chosen) return std::nullopt;
  UserModuleChoice choice{*chosen, Extension(*chosen)};
  m_settings.WriteProfileString(kSettingsSection, kUserModuleNameValue, DisplayPath(choice.name));
  m_settings.WriteProfileString(kSettingsSection, kUserModuleExtValue, choice.extension);
  return choice;
}

std::optional<QString> TransferCommands::SetModuleAddress(const QString& current) {
  std::optional<QString> entered = m_operator.AskBaseAddress(current);
  if (!entered) return std::nullopt;
  m_settings.WriteProfileString(kSettingsSection, kUserBaseAddressValue, *entered);
  return entered;
}

CommandResult TransferCommands::DownloadUserModule(const ModuleRequest& request) {
  m_lastOutcome = MakeOutcome(Ending::Stopped);
  if (!request.IsComplete()) return {{}, {}, m_lastOutcome};
  m_operator.ClearLog();
  m_operator.EnableDownload(false);
  if (!CheckHostAndPort(request.host, request.port)) return {{}, {}, m_lastOutcome};

  std::optional<PreparedImage> image = PrepareUserModule(request);
  if (!image) return {{}, {}, m_lastOutcome};
  return Prepared(std::move(*image), true, request.baseAddress, request.imageDigest,
                  request.expectedSha256, request.expectedSha256Report);
}

std::optional<TransferCommands::PreparedImage> TransferCommands::PrepareUserModule(
    const ModuleRequest& request) {
  PreparedImage image;
  image.path = request.moduleName;
  image.file = ImageFile(image.path, FileShare::Shared);
  // A module that cannot be opened stops with its file error text rather
  // than being judged by an empty header.
  if (!ProbePreparedImage(image)) return std::nullopt;
  m_header.ReadImageHeader(image.file);

  if (m_header.Buffer()[0] == 'S') {
    FileDescriptor converted;
    const std::optional<std::uint32_t> lowAddress =
        m_converter.ConvertUserModuleFile(image.path, kModuleImageName, &converted);
    if (!lowAddress) {
      StopAfterConversion(image.path, kModuleImageName, QString());
      return std::nullopt;
    }
    const std::uint32_t expected = AddressFromText(request.baseAddress);
    if (*lowAddress != expected) {
      Outcome outcome = MakeOutcome(Ending::ModuleAddressMismatch);
      outcome.path = DisplayPath(image.path);
      outcome.number = *lowAddress;
      outcome.expected = expected;
      Stop(outcome);
      return std::nullopt;
    }
    image.path = kModuleImageName;
    image.file = ImageFile(std::move(converted), FileShare::Shared);
    if (!ProbePreparedImage(image)) return std::nullopt;
  }
  if (!TakePrivateCopy(image)) return std::nullopt;
  if (!m_header.HasImageTag()) {
    Stop(Ending::NoImageTag, image.path);  // no box: the module is simply not sent
    return std::nullopt;
  }
  return image;
}

// A conversion from file to file failed: its box (which may be none) and
// its cause.
void TransferCommands::StopAfterConversion(const std::string& source, const std::string& output,
                                           const QString& message) {
  const Outcome outcome = ConversionOutcome(m_converter, source, output);
  Stop(outcome, StepMessage(outcome, message));
}

}  // namespace zentrova
