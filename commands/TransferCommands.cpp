#include "commands/TransferCommands.h"

#include <QFile>
#include <QFileInfo>

#include "image/HexToUInt.h"
#include "image/ImageFile.h"
#include "lzh/CompressImage.h"
#include "res/Texts.h"

namespace zentrova {

namespace {

// Only the first 15 characters of an address text are read.
constexpr qsizetype kAddressTextLimit = 15;

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }
QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::uint32_t AddressFromText(const QString& text) {
  return HexToUInt(text.left(kAddressTextLimit).toStdString());
}

// The extension as the file dialog reports it: the text after the last
// period of the file name, empty when there is none.
QString Extension(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot + 1);
}

QString TooLargeMessage(const QString& path) {
  return QStringLiteral("%1 is 4 GiB or larger: such an image cannot be sent.").arg(path);
}

}  // namespace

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
  const std::optional<PreparedImage> image = PrepareFirmware(merquonMode);
  if (!image) return;  // stopped, with its message shown
  if (m_dryRun) {
    m_dryRunResult = image;
    m_operator.EnableDownload(true);
    return;
  }
  StartTransfer(*image, false);
}

std::optional<TransferCommands::PreparedImage> TransferCommands::PrepareFirmware(
    bool merquonMode) {
  const std::optional<QString> chosen = m_operator.ChooseFile();
  if (!chosen) {
    Stop();
    return std::nullopt;
  }

  PreparedImage image;
  QString uncompressedPath = *chosen;
  image.path = *chosen;
  if (Extension(*chosen).toLower() == u"mot") {
    const std::optional<QString> converted = ConvertFirmware(*chosen);
    if (!converted) return std::nullopt;
    uncompressedPath = image.path = *converted;

    if (m_values.m_bCompress) {
      m_header.ReadImageHeader(LocalPath(*converted), FileShare::Exclusive);
      if (!m_header.HasImageTag()) {
        Stop();
        return std::nullopt;
      }
      if (!merquonMode) {
        if (!CompressImage(LocalPath(*converted), kCompressedImageName)) {
          Stop();
          return std::nullopt;
        }
        image.path = QString::fromLatin1(kCompressedImageName);
      }
    }
  }

  const std::optional<std::uint32_t> length = ProbePreparedImage(image.path, FileShare::Exclusive);
  if (!length) return std::nullopt;
  image.length = *length;
  m_operator.AppendLog(Text(LogLine(FormatString1(IDS_DOWNLOADING, LocalPath(image.path)))));

  m_header.ReadImageHeader(LocalPath(uncompressedPath), FileShare::Exclusive);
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
// itself. Gives the converted image's path, or nothing after a stop.
std::optional<QString> TransferCommands::ConvertFirmware(const QString& chosenPath) {
  const QString preset = m_settings.GetProfileString(kSettingsSection, kBaseAddressValue);
  const std::optional<QString> entered = m_operator.AskBaseAddress(preset);
  if (!entered) {
    Stop();
    return std::nullopt;
  }
  const std::uint32_t baseAddress = AddressFromText(*entered);
  m_settings.WriteProfileString(kSettingsSection, kBaseAddressValue, *entered);

  const std::string output = ConvertedImagePath(LocalPath(chosenPath));
  if (m_converter.ConvertSRecordFile(LocalPath(chosenPath), output, baseAddress).empty()) {
    Stop(Text(kCouldNotConvertFile));
    return std::nullopt;
  }
  return QFile::decodeName(QByteArray::fromStdString(output));
}

// Opens the image that will be sent and takes its length. A file that cannot
// be opened stops the command with its file error text; one too large for
// the 32-bit length of the start frame with a message of its own.
std::optional<std::uint32_t> TransferCommands::ProbePreparedImage(const QString& path,
                                                                  FileShare share) {
  const OpenResult probe = ProbeImageFile(LocalPath(path), share);
  if (!probe.ok) {
    m_operator.ShowFileError(
        Text(FileErrorText(static_cast<int>(FileErrorCauseFromErrno(probe.error)))));
    m_operator.EnableDownload(true);
    return std::nullopt;
  }
  if (probe.size > 0xFFFFFFFFull) {
    Stop(TooLargeMessage(path));
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(probe.size);
}

void TransferCommands::StartTransfer(const PreparedImage& image, bool userModule) {
  m_transfer.m_strImagePath = image.path;
  m_transfer.m_dwImageLength = image.length;
  m_transfer.m_bUserModule = userModule;
  m_transfer.m_strUserBaseAddress = m_values.m_strUserBaseAddress;
  if (!m_transfer.ConnectToRouter(m_values.m_strHost, m_values.m_nPort)) {
    m_transfer.m_bUserModule = false;
    Stop(Text(LoadString(IDS_CONNECT_ERROR)));
    return;
  }
  m_transfer.SendQuery();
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
  const std::optional<QString> chosen = m_operator.ChooseFile();
  if (!chosen) return;
  m_values.m_strUserModuleName = *chosen;
  m_values.m_strUserModuleExt = Extension(*chosen);
  m_settings.WriteProfileString(kSettingsSection, kUserModuleNameValue,
                                m_values.m_strUserModuleName);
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
  if (m_values.m_strUserModuleName.isEmpty() || m_values.m_strUserBaseAddress.isEmpty()) return;
  if (!m_readControls()) return;
  m_operator.ClearLog();
  m_operator.EnableDownload(false);
  if (!CheckHostAndPort()) return;

  const std::optional<PreparedImage> image = PrepareUserModule();
  if (!image) return;
  StartTransfer(*image, true);
}

std::optional<TransferCommands::PreparedImage> TransferCommands::PrepareUserModule() {
  const QString& moduleName = m_values.m_strUserModuleName;
  // A module that cannot be opened stops with its file error text rather
  // than being judged by an empty header.
  if (!ProbePreparedImage(moduleName, FileShare::Shared)) return std::nullopt;
  m_header.ReadImageHeader(LocalPath(moduleName), FileShare::Shared);

  PreparedImage image;
  image.path = moduleName;
  if (m_header.Buffer()[0] == 'S') {
    const std::optional<std::uint32_t> lowAddress =
        m_converter.ConvertUserModuleFile(LocalPath(moduleName), kModuleImageName);
    if (!lowAddress || *lowAddress != AddressFromText(m_values.m_strUserBaseAddress)) {
      Stop();
      return std::nullopt;
    }
    image.path = QString::fromLatin1(kModuleImageName);
  }

  const std::optional<std::uint32_t> length = ProbePreparedImage(image.path, FileShare::Shared);
  if (!length) return std::nullopt;
  image.length = *length;
  m_header.ReadImageHeader(LocalPath(image.path), FileShare::Shared);
  if (!m_header.HasImageTag()) {
    Stop();
    return std::nullopt;
  }
  return image;
}

}  // namespace zentrova
