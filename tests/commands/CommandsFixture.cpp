/*
 * Drives the transfer commands in tests the way a window would, with the folder, the stored
 * settings and the router under the test's control. The driver builds a request from the shared
 * values, hands it to the command core and passes a prepared transfer on to the transfer object,
 * whose end signal fills the flags that WaitForEnd and the tests read. StartRouter has to run
 * before the command, because it sets the port the request copies.
 */
#include "tests/commands/CommandsFixture.h"

#include <QFile>
#include <QSettings>

#include "tests/support/SRecordText.h"

namespace zentrova::test {

void CommandsTest::SetUp() {
  ASSERT_TRUE(m_dir.isValid());
  m_previousDir = QDir::currentPath();
  QDir::setCurrent(m_dir.path());
  // The store lives in the user's settings, outside the temporary folder, so a base address
  // written by one test would otherwise still be there for the next.
  QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantrosk"),
            m_settings.ApplicationName())
      .clear();
  m_values.m_strHost = QStringLiteral("127.0.0.1");
  m_values.m_nPort = 2222;
  QObject::connect(&m_transfer, &CTransfer::transferEnded, [this](const TransferReport& report) {
    m_ended = true;
    m_finished = report.outcome.Succeeded();
    m_outcome = report.outcome;
  });
}

// Runs before the members are destroyed, so the process has left the temporary folder by the time
// QTemporaryDir deletes it.
void CommandsTest::TearDown() { QDir::setCurrent(m_previousDir); }

void CommandsTest::WindowDriver::OnDownload(std::optional<std::string> imageFile,
                                            std::optional<QString> baseAddress) {
  // Cleared first, so that a command that stops early does not show the previous run's outcome or
  // image.
  m_result = {};
  if (!m_test.m_readControlsAnswer) return;
  const Values& v = m_test.m_values;
  DownloadRequest request;
  request.host = v.m_strHost;
  request.port = v.m_nPort;
  request.compress = v.m_bCompress;
  request.imageFile = std::move(imageFile);
  request.baseAddress = std::move(baseAddress);
  request.merquonMode = m_test.m_settings.GetProfileInt(kSettingsSection, kMerquonValue, 0) != 0;
  request.dryRun = m_dryRun;
  Start(m_test.m_core.Download(request));
}

void CommandsTest::WindowDriver::OnUserModuleCommand(int id) {
  Values& v = m_test.m_values;
  switch (id) {
    case ID_USER_MODULE:
      if (const auto choice = m_test.m_core.ChooseUserModule()) {
        v.m_strUserModuleName = choice->name;
        v.m_strUserModuleExt = choice->extension;
      }
      return;
    case ID_MODULE_ADDRESS:
      if (const auto address = m_test.m_core.SetModuleAddress(v.m_strUserBaseAddress)) {
        v.m_strUserBaseAddress = *address;
      }
      return;
    case ID_USER_MODULE_DOWNLOAD: {
      m_result = {};
      const ModuleRequest request{v.m_strHost,
                                  v.m_nPort,
                                  v.m_strUserModuleName,
                                  v.m_strUserBaseAddress,
                                  false,
                                  std::nullopt,
                                  {},
                                  {}};
      if (!request.IsComplete() || !m_test.m_readControlsAnswer) return;
      Start(m_test.m_core.DownloadUserModule(request));
      return;
    }
    default:
      return;
  }
}

void CommandsTest::WindowDriver::Start(CommandResult result) {
  m_result = std::move(result);
  if (!m_result.transfer) return;
  const Values& v = m_test.m_values;
  // Cleared before the call, because a connection that fails at once emits the end signal inside
  // Start; clearing it afterwards would wipe out that end.
  m_test.m_ended = false;
  m_test.m_transfer.Start(std::move(*m_result.transfer), v.m_strHost, v.m_nPort);
  // A moved-from optional still counts as holding a value, so it is emptied by hand.
  m_result.transfer.reset();
  // A connection that could not be made has ended the command already.
  if (m_test.m_ended) m_result.outcome = m_test.m_outcome;
}

void CommandsTest::StartRouter(const QString& scenario) {
  const std::optional<SimScenario> parsed = SimScenario::Parse(scenario);
  ASSERT_TRUE(parsed.has_value()) << scenario.toStdString();
  m_router = std::make_unique<RouterSimulator>(*parsed);
  ASSERT_TRUE(m_router->Listen(QHostAddress::LocalHost, 0))
      << m_router->ErrorString().toStdString();
  m_values.m_nPort = m_router->Port();
}

bool CommandsTest::WaitForEnd() {
  return SpinUntil([this] { return m_ended; });
}

QString CommandsTest::WriteFile(const QString& name, const QByteArray& content) const {
  const QString path = m_dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
  return path;
}

QByteArray CommandsTest::ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Cuts the image into records of 32 bytes: 100 bytes become records at offsets 0, 32, 64 and 96,
// the last holding 4 bytes. An empty image gives just the header and end records.
QByteArray CommandsTest::SRecordsOf(const QByteArray& image, std::uint32_t address) {
  QByteArray text = "S00600004844521B\r\n";
  for (qsizetype offset = 0; offset < image.size(); offset += 32) {
    const QByteArray piece = image.mid(offset, 32);
    const std::vector<std::uint8_t> data(piece.begin(), piece.end());
    text += QByteArray::fromStdString(
        DataRecordLine(3, address + static_cast<std::uint32_t>(offset), data));
    text += "\r\n";
  }
  // The count 05 covers four address bytes and the checksum, and FA is the ones' complement of the
  // sum 05.
  return text + "S70500000000FA\r\n";
}

}  // namespace zentrova::test
