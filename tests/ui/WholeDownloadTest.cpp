#include <QFileDialog>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "sim/RouterSimulator.h"
#include "sim/SimScenario.h"
#include "tests/ui/WindowFixture.h"

namespace zentrova::test {
namespace {

// A binary image: the tag "REV-" at offset 8, version 3.0.12 behind it.
QByteArray TaggedImage(int size) {
  QByteArray image(size, '\0');
  for (int i = 15; i < size; ++i) image[i] = static_cast<char>((i * 13 + i / 509) & 0xFF);
  image.replace(8, 4, "REV-");
  image[12] = 3;
  image[13] = 0;
  image[14] = 12;
  return image;
}

using WholeDownloadTest = WindowFixture;

// Typing host and port, Enter, choosing the image and confirming the boxes
// flashes the image into the simulated router (with its switch to download
// mode and the reconnect), and the log pane shows every stage in order.
TEST_F(WholeDownloadTest, EnterChooseAndConfirmFlashesTheImage) {
  const std::optional<SimScenario> scenario = SimScenario::Parse(QStringLiteral("normal"));
  ASSERT_TRUE(scenario.has_value());
  RouterSimulator router(*scenario);
  ASSERT_TRUE(router.Listen(QHostAddress::LocalHost, 0));
  QTemporaryDir folder;
  const QByteArray image = TaggedImage(140000);  // two full batches and a short one
  const QString path = folder.filePath(QStringLiteral("firmware.img"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(image);
  }

  Open();
  ASSERT_NE(window->Transfer(), nullptr);
  QSignalSpy ended(window->Transfer(), &CTransfer::transferEnded);
  QTest::keyClicks(Host(), QStringLiteral("127.0.0.1"));
  Port()->selectAll();
  QTest::keyClicks(Port(), QString::number(router.Port()));

  answers.Next<QFileDialog>([&path](QFileDialog* dialog) {
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  SeenBox version;
  SeenBox confirm;
  SeenBox finished;
  answers.NextBox(QMessageBox::Ok, &version);
  answers.NextBox(QMessageBox::Ok, &confirm);
  answers.NextBox(QMessageBox::Ok, &finished);
  QTest::keyClick(Host(), Qt::Key_Return);
  EXPECT_FALSE(Download()->isEnabled());  // the transfer has started

  ASSERT_TRUE(ended.count() > 0 || ended.wait(30000));
  EXPECT_TRUE(ended.first().first().toBool());
  EXPECT_EQ(version.text, QStringLiteral("Firmware version 3.0.12 ."));
  EXPECT_EQ(confirm.text, QStringLiteral("Permanent write! Continue?"));
  EXPECT_EQ(confirm.buttons, QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(finished.text, QStringLiteral("Download finished"));
  EXPECT_EQ(router.ReceivedImage(), image);
  EXPECT_TRUE(Download()->isEnabled());
  const QString expectedLog = QStringLiteral(
                                  "Downloading %1 \r\n"
                                  "Firmware version 3.0.12 .\r\n"
                                  "127.0.0.1 Connecting...\r\n"
                                  "Download mode...\r\n"
                                  "127.0.0.1 Connecting...\r\n"
                                  "Download start\r\n"
                                  "64K bytes sent\r\n"
                                  "64K bytes sent\r\n"
                                  "137KBytes downloaded\r\n"
                                  "Download finished\r\n")
                                  .arg(path);
  EXPECT_EQ(window->m_strLog, expectedLog);
  EXPECT_EQ(Log()->toPlainText(), QString(expectedLog).replace("\r\n", "\n"));
}

}  // namespace
}  // namespace zentrova::test
