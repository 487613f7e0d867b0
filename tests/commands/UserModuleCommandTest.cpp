/*
 * Runs the user module commands through the fixture, with an operator whose dialog answers are
 * queued beforehand and a module path and base address taken from m_values. A test queues its
 * answers, gives the command and then reads back the boxes, the logs, the settings or the image
 * the router received. Downloads that are sent to a router finish in the event loop, so WaitForEnd
 * has to succeed before their results are read. Downloads that stop early are checked straight
 * after the call.
 */
#include <QFile>

#include "tests/commands/CommandsFixture.h"

namespace zentrova::test {
namespace {

class UserModuleCommandTest : public CommandsTest {
 protected:
  // Takes the module and the address from m_values, so a test sets them before the call.
  void Download() { m_commands.OnUserModuleCommand(ID_USER_MODULE_DOWNLOAD); }
};

// The extension is what follows the last dot, with its case kept: net.v2.MOT gives MOT, not
// v2.MOT.
TEST_F(UserModuleCommandTest, UserModuleAndModuleAddressKeepTheirChoicesInTheSettings) {
  m_operator.QueueFile(QStringLiteral("/modules/net.v2.MOT"));
  m_commands.OnUserModuleCommand(ID_USER_MODULE);
  EXPECT_EQ(m_values.m_strUserModuleName, "/modules/net.v2.MOT");
  EXPECT_EQ(m_values.m_strUserModuleExt, QStringLiteral("MOT"));
  EXPECT_EQ(m_settings.GetProfileString(kSettingsSection, kUserModuleNameValue),
            QStringLiteral("/modules/net.v2.MOT"));
  EXPECT_EQ(m_settings.GetProfileString(kSettingsSection, kUserModuleExtValue),
            QStringLiteral("MOT"));

  m_values.m_strUserBaseAddress = QStringLiteral("8000");
  // The dialog is offered the current address, 8000, and its answer is stored as typed, without a
  // check that it is hex.
  m_operator.QueueBaseAddress(QStringLiteral("not hex"));
  m_commands.OnUserModuleCommand(ID_MODULE_ADDRESS);
  EXPECT_TRUE(m_operator.Calls().contains(QStringLiteral("base-address: 8000")));
  EXPECT_EQ(m_values.m_strUserBaseAddress, QStringLiteral("not hex"));
  EXPECT_EQ(m_settings.GetProfileString(kSettingsSection, kUserBaseAddressValue),
            QStringLiteral("not hex"));

  // Cancelled dialogs change nothing.
  m_operator.QueueFile(std::nullopt);
  // An empty optional stands for a cancelled dialog, so the values from the first half must still
  // be there afterwards.
  m_operator.QueueBaseAddress(std::nullopt);
  m_commands.OnUserModuleCommand(ID_USER_MODULE);
  m_commands.OnUserModuleCommand(ID_MODULE_ADDRESS);
  EXPECT_EQ(m_values.m_strUserModuleName, "/modules/net.v2.MOT");
  EXPECT_EQ(m_values.m_strUserBaseAddress, QStringLiteral("not hex"));
}

TEST_F(UserModuleCommandTest, WithoutModuleOrAddressNothingHappens) {
  m_values.m_strUserBaseAddress = QStringLiteral("8000");
  Download();
  // The first download had an address but no module chosen; this one has a real module and an
  // empty address.
  m_values.m_strUserModuleName = Native(WriteFile("m.img", TaggedImage(100)));
  m_values.m_strUserBaseAddress.clear();
  Download();
  EXPECT_TRUE(m_operator.Calls().isEmpty());
}

// The records start at 0x8000 and the address asks for 0x4000, so nothing is sent and no box tells
// of it.
TEST_F(UserModuleCommandTest, SRecordModuleAtAnotherAddressStopsSilently) {
  m_values.m_strUserModuleName = Native(WriteFile("m.mot", SRecordsOf(TaggedImage(300), 0x8000)));
  m_values.m_strUserBaseAddress = QStringLiteral("4000");
  Download();
  Download();  // converts again, stops again
  EXPECT_TRUE(m_operator.Boxes().isEmpty());
  EXPECT_TRUE(m_operator.DownloadEnabled());
  EXPECT_FALSE(m_transfer.IsConnected());
  // Each of the two runs ends by enabling the download again, which makes two calls.
  EXPECT_EQ(m_operator.Calls().count(QStringLiteral("enable: 1")), 2);
}

TEST_F(UserModuleCommandTest, SRecordModuleAtItsAddressIsConvertedAndSentAfterTheSector) {
  StartRouter(QStringLiteral("module"));
  const QByteArray module = TaggedImage(3000, {9, 9, 9});
  m_values.m_strUserModuleName = Native(WriteFile("m.mot", SRecordsOf(module, 0x8000)));
  // Reading stops at the z, which leaves 0x8000, the address the records were made for.
  m_values.m_strUserBaseAddress = QStringLiteral("8000z");  // hex digits up to the first other
  m_operator.QueueAnswer(true);
  Download();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_TRUE(m_finished);
  EXPECT_EQ(m_router->ReceivedImage(), module);
  // The converted binary stays in inter.img and must equal the bytes the records were made from.
  EXPECT_EQ(ReadFile(m_dir.filePath(QStringLiteral("inter.img"))), module);
  EXPECT_TRUE(
      m_operator.Logs().contains(QStringLiteral("Specifying special sector for user module\r\n")));
  EXPECT_FALSE(m_transfer.IsUserModule());
}

// The address zz holds no hex digit at all, yet the binary file goes out unchanged: only S-records
// are held to the address.
TEST_F(UserModuleCommandTest, BinaryModuleIsSentWhateverTheAddress) {
  StartRouter(QStringLiteral("module"));
  const QByteArray module = TaggedImage(1500);
  m_values.m_strUserModuleName = Native(WriteFile("m.bin", module));
  m_values.m_strUserBaseAddress = QStringLiteral("zz");
  m_operator.QueueAnswer(true);
  Download();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_TRUE(m_finished);
  EXPECT_EQ(m_router->ReceivedImage(), module);
  // No version, no mode line, no "Downloading" line.
  EXPECT_FALSE(m_operator.Logs().join(QString()).contains(QStringLiteral("Downloading")));
  EXPECT_FALSE(m_operator.Boxes().join(QString()).contains(QStringLiteral("Firmware version")));
}

TEST_F(UserModuleCommandTest, ModuleWithoutTagStopsSilently) {
  // The address is usable here, so the lacking tag is what stops the download.
  m_values.m_strUserModuleName = Native(WriteFile("m.bin", QByteArray(500, 'x')));
  m_values.m_strUserBaseAddress = QStringLiteral("8000");
  Download();
  EXPECT_TRUE(m_operator.Boxes().isEmpty());
  EXPECT_TRUE(m_operator.DownloadEnabled());
}

TEST_F(UserModuleCommandTest, FailedConnectionClearsTheUserModuleFlag) {
  StartRouter();
  // With the router gone again nobody answers the connection, and the queued no declines the one
  // retry.
  m_router.reset();
  m_values.m_strUserModuleName = Native(WriteFile("m.bin", TaggedImage(1500)));
  m_values.m_strUserBaseAddress = QStringLiteral("8000");
  m_operator.QueueAnswer(false);
  Download();
  EXPECT_EQ(m_operator.Boxes(), (QStringList{"yes-no: Retry?", "warning: Connect error"}));
  EXPECT_FALSE(m_transfer.IsUserModule());
  EXPECT_TRUE(m_operator.DownloadEnabled());
}

TEST_F(UserModuleCommandTest, FirmwareAfterAModuleSendsNoSectorFrame) {
  StartRouter(QStringLiteral("module"));
  m_values.m_strUserModuleName = Native(WriteFile("m.bin", TaggedImage(1500)));
  m_values.m_strUserBaseAddress = QStringLiteral("8000");
  m_operator.QueueAnswer(true);
  Download();
  ASSERT_TRUE(WaitForEnd());

  StartRouter(QStringLiteral("ready"));
  // Cleared so that the second wait is for the end of the firmware transfer, not the module's.
  m_ended = false;
  m_operator.QueueFile(WriteFile("fw.bin", TaggedImage(2000)));
  m_operator.QueueAnswer(true);
  m_commands.OnDownload();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_TRUE(m_finished);
  for (const QByteArray& frame : m_router->CommandFrames()) EXPECT_NE(frame.left(2), "Q#");
}

}  // namespace
}  // namespace zentrova::test
