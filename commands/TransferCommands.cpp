#include "commands/TransferCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "image/AtomicFile.h"
#include "image/HexToUInt.h"
#include "lzh/CompressImage.h"
#include "lzh/Decoder.h"
#include "res/Texts.h"

namespace zentrova {

namespace {

// Only the first 15 characters of an address text are read.
constexpr qsizetype kAddressTextLimit = 15;
// The start frame announces the length in 32 bits.
constexpr std::uint64_t kLargestImage = 0xFFFFFFFFull;

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }
QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
QString Text(Integrity text, const std::string& path) {
  return Text(IntegrityText(text, DisplayPath(path).toStdString()));
}

std::uint32_t AddressFromText(const QString& text) {
  return HexToUInt(text.left(kAddressTextLimit).toStdString());
}

// The extension as the file dialog reports it: the text after the last
// period of the file name, empty when there is none.
QString Extension(const std::string& path) {
  const QString name = QFileInfo(DisplayPath(path)).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot + 1);
}

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

QString DisplayPath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

TransferCommands::TransferCommands(Operator& op, SettingsStore& settings, CTransfer& transfer,
                                   WindowValues& values, ReadControls readControls)
    : m_operator(op),
      m_settings(settings),
      m_transfer(transfer),
      m_values(values),
      m_readControls(std::move(readControls)) {}

void TransferCommands::Stop(const QString& message) {
  if (!message.isEmpty()) m_operator.ShowWarning(message);
  m_operator.EnableDownload(true);
}

void TransferCommands::StopWithFileError(const std::string& path, int error) {
  if (error == kErrorNotRegularFile) {
    Stop(Text(Integrity::NotRegularFile, path));
    return;
  }
  m_operator.ShowFileError(Text(FileErrorText(static_cast<int>(FileErrorCauseFromErrno(error)))));
  m_operator.EnableDownload(true);
}

bool TransferCommands::CheckHostAndPort() {
  if (m_dryRun) return true;
  if (m_values.m_strHost.isEmpty()) {
    Stop(Text(LoadString(IDS_HOST_NAME_ERROR)));
    return false;
  }
  if (m_values.m_nPort == 0) {
    Stop(Text(LoadString(IDS_BAD_PORT)));
    return false;
  }
  return true;
}

std::string TransferCommands::OutputPath(const std::string& path) {
  if (!m_scratch) return path;
  return QFile::encodeName(m_scratch->path()).toStdString() + "/" + FileName(path);
}

// ---------------------------------------------------------------------------
// Download

void TransferCommands::OnDownload() {
  m_dryRunResult.reset();
  if (!m_readControls()) return;
  m_operator.ClearLog();

  const bool merquonMode = m_settings.GetProfileInt(kSettingsSection, kMerquonValue, 0) != 0;
  if (merquonMode) {
    m_operator.AppendLog(Text(kMerquonModeLine));
  } else if (m_values.m_bCompress) {
    m_operator.AppendLog(Text(kNormalModeLine));
  }
  m_operator.EnableDownload(false);

  if (!CheckHostAndPort()) return;
  if (m_dryRun) m_scratch = std::make_unique<QTemporaryDir>();
  std::optional<PreparedImage> image = PrepareFirmware(merquonMode);
  if (m_dryRun) {
    if (image) {
      m_dryRunResult = DryRunReport{DisplayPath(image->path), image->length, image->versionText,
                                    image->compressed, image->verified};
      m_operator.EnableDownload(true);
    }
    m_scratch.reset();  // removes everything the dry run wrote
    return;
  }
  if (image) StartTransfer(std::move(*image), false);
}

std::optional<TransferCommands::PreparedImage> TransferCommands::PrepareFirmware(
    bool merquonMode) {
  const std::optional<std::string> chosen = m_operator.ChooseFile();
  if (!chosen) {
    Stop();
    return std::nullopt;
  }

  PreparedImage image;
  image.path = *chosen;
  // The header is read from the image before compression.
  std::span<const std::uint8_t> uncompressed;
  if (Extension(*chosen).toLower() == u"mot") {
    std::optional<ConvertedImage> converted = ConvertFirmware(*chosen);
    if (!converted) return std::nullopt;
    uncompressed = m_converter.LastImage();
    image.path = converted->path;
    image.file = ImageFile(std::move(converted->file), FileShare::Exclusive);

    if (m_values.m_bCompress) {
      m_header.ReadImageHeader(uncompressed);
      if (!m_header.HasImageTag()) {
        Stop();
        return std::nullopt;
      }
      if (!merquonMode) {
        std::optional<ImageFile> compressed = CompressConverted(uncompressed, image.verified);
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
  m_operator.AppendLog(Text(LogLine(FormatString1(IDS_DOWNLOADING, image.path))));

  if (image.compressed) {
    m_header.ReadImageHeader(uncompressed);
  } else if (!m_header.ReadImageHeader(image.file)) {
    StopWithFileError(image.path, m_header.ReadError());
    return std::nullopt;
  }
  if (!m_header.HasImageTag()) {
    Stop(Text(LoadString(IDS_FILE_FORMAT_ERROR)));
    return std::nullopt;
  }
  image.versionText = Text(m_header.FormatVersionText());
  m_operator.ShowWarning(image.versionText);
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
    Stop();
    return std::nullopt;
  }
  const std::uint32_t baseAddress = AddressFromText(*entered);
  m_settings.WriteProfileString(kSettingsSection, kBaseAddressValue, *entered);

  ConvertedImage converted{ConvertedImagePath(chosenPath), {}};
  if (m_converter.ConvertSRecordFile(chosenPath, OutputPath(converted.path), baseAddress,
                                     &converted.file)
          .empty()) {
    using Failure = SRecordConverter::FileFailure;
    if (m_converter.LastFailure() == Failure::OutputIsSource) {
      Stop(Text(Integrity::OutputIsSource, converted.path));
    } else if (m_converter.LastFailure() == Failure::SourceUnreadable &&
               m_converter.LastError() == kErrorNotRegularFile) {
      Stop(Text(Integrity::NotRegularFile, chosenPath));
    } else {
      Stop(Text(kCouldNotConvertFile));
    }
    return std::nullopt;
  }
  return converted;
}

// Compresses the converted image into "Inter.img", reads the written file
// back through the descriptor that will be sent, decodes it and compares it
// with the converted image. Gives the held file, or nothing after a stop.
std::optional<ImageFile> TransferCommands::CompressConverted(
    std::span<const std::uint8_t> image, bool& verified) {
  const std::optional<std::vector<std::uint8_t>> compressed = CompressImageBytes(image);
  if (!compressed) {
    Stop();
    return std::nullopt;
  }
  AtomicFile output(OutputPath(kCompressedImageName));
  if (!output.Write(*compressed) || !output.Commit()) {
    Stop();  // the compression step stops without a message of its own
    return std::nullopt;
  }
  ImageFile written(output.TakeDescriptor(), FileShare::Exclusive);
  const std::optional<std::vector<std::uint8_t>> readBack = written.ReadAll(compressed->size());
  if (!readBack) {
    Stop(Text(Integrity::CannotVerify, kCompressedImageName));
    return std::nullopt;
  }
  const DecodeResult decoded = DecompressImage(*readBack, image.size());
  if (!decoded.Ok() ||
      !std::equal(decoded.bytes.begin(), decoded.bytes.end(), image.begin(), image.end())) {
    Stop(Text(Integrity::VerifyFailed, kCompressedImageName));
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
    Stop(Text(Integrity::ImageTooLarge, image.path));
    return false;
  }
  image.length = static_cast<std::uint32_t>(image.file.Size());
  return true;
}

void TransferCommands::StartTransfer(PreparedImage image, bool userModule) {
  TransferRequest request{std::move(image.file), DisplayPath(image.path), image.length,
                          userModule, m_values.m_strUserBaseAddress};
  if (!m_transfer.Start(std::move(request), m_values.m_strHost, m_values.m_nPort)) {
    Stop(Text(LoadString(IDS_CONNECT_ERROR)));
  }
}

// ---------------------------------------------------------------------------
// User module

void TransferCommands::OnUserModuleCommand(int id) {
  switch (id) {
    case ID_USER_MODULE:
      ChooseUserModule();
      break;
    case ID_MODULE_ADDRESS:
      SetModuleAddress();
      break;
    case ID_USER_MODULE_DOWNLOAD:
      DownloadUserModule();
      break;
    default:
      break;
  }
}

void TransferCommands::ChooseUserModule() {
  const std::optional<std::string> chosen = m_operator.ChooseFile();
  if (!chosen) return;
  m_values.m_strUserModuleName = *chosen;
  m_values.m_strUserModuleExt = Extension(*chosen);
  m_settings.WriteProfileString(kSettingsSection, kUserModuleNameValue,
                                DisplayPath(m_values.m_strUserModuleName));
  m_settings.WriteProfileString(kSettingsSection, kUserModuleExtValue,
                                m_values.m_strUserModuleExt);
}

void TransferCommands::SetModuleAddress() {
  const std::optional<QString> entered = m_operator.AskBaseAddress(m_values.m_strUserBaseAddress);
  if (!entered) return;
  m_settings.WriteProfileString(kSettingsSection, kUserBaseAddressValue, *entered);
  m_values.m_strUserBaseAddress = *entered;
}

void TransferCommands::DownloadUserModule() {
  if (m_values.m_strUserModuleName.empty() || m_values.m_strUserBaseAddress.isEmpty()) return;
  if (!m_readControls()) return;
  m_operator.ClearLog();
  m_operator.EnableDownload(false);
  if (!CheckHostAndPort()) return;

  std::optional<PreparedImage> image = PrepareUserModule();
  if (!image) return;
  StartTransfer(std::move(*image), true);
}

std::optional<TransferCommands::PreparedImage> TransferCommands::PrepareUserModule() {
  PreparedImage image;
  image.path = m_values.m_strUserModuleName;
  image.file = ImageFile(image.path, FileShare::Shared);
  // A module that cannot be opened stops with its file error text rather
  // than being judged by an empty header.
  if (!ProbePreparedImage(image)) return std::nullopt;
  m_header.ReadImageHeader(image.file);

  if (m_header.Buffer()[0] == 'S') {
    FileDescriptor converted;
    const std::optional<std::uint32_t> lowAddress =
        m_converter.ConvertUserModuleFile(image.path, kModuleImageName, &converted);
    if (!lowAddress || *lowAddress != AddressFromText(m_values.m_strUserBaseAddress)) {
      Stop();
      return std::nullopt;
    }
    image.path = kModuleImageName;
    image.file = ImageFile(std::move(converted), FileShare::Shared);
    if (!ProbePreparedImage(image)) return std::nullopt;
    m_header.ReadImageHeader(image.file);
  }
  if (!m_header.HasImageTag()) {
    Stop();
    return std::nullopt;
  }
  return image;
}

}  // namespace zentrova
