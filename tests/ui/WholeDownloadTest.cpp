#include <QFileDialog>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "sim/RouterSimulator.h"
#include "sim/SimScenario.h"
#include "tests/support/SRecordText.h"
#include "tests/support/TestImages.h"
#include "tests/ui/WindowFixture.h"

namespace zentrova::test {
namespace {

// A binary image with version 3.0.12.
QByteArray TaggedImage(int size) { return test::TaggedImage(size, {3, 0, 12}); }

// The window against a simulated router on loopback, with an image on disk.
class WholeDownloadTest : public WindowFixture {
 protected:
  // Starts the router, writes the image and opens the window with host and
  // port typed in, the choice of the image (by default the file dialog's) and
  // the version box answered.
  void Start(const QString& scenario, const QByteArray& content,
             const std::function<void()>& chooseImage = {}) {
    const std::optional<SimScenario> parsed = SimScenario::Parse(scenario);
    ASSERT_TRUE(parsed.has_value());
    router = std::make_unique<RouterSimulator>(*parsed);
    ASSERT_TRUE(router->Listen(QHostAddress::LocalHost, 0));
    path = folder.filePath(QStringLiteral("firmware.img"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    Open();
    ASSERT_NE(window->Transfer(), nullptr);
    ended = std::make_unique<QSignalSpy>(window->Transfer(), &CTransfer::transferEnded);
    QTest::keyClicks(Host(), QStringLiteral("127.0.0.1"));
    Port()->selectAll();
    QTest::keyClicks(Port(), QString::number(router->Port()));
    if (chooseImage) {
      chooseImage();
    } else {
      answers.Next<QFileDialog>([this](QFileDialog* dialog) {
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
      });
    }
    answers.NextBox(QMessageBox::Ok, &version);
  }

  QTemporaryDir folder;
  QString path;
  std::unique_ptr<RouterSimulator> router;
  std::unique_ptr<QSignalSpy> ended;
  SeenBox version;
};

// Typing host and port, Enter, choosing the image and confirming the boxes
// flashes the image into the simulated router (with its switch to download
// mode and the reconnect), and the log pane shows every stage in order.
TEST_F(WholeDownloadTest, EnterChooseAndConfirmFlashesTheImage) {
  const QByteArray image = TaggedImage(140000);  // two full batches and a short one
  Start(QStringLiteral("normal"), image);
  SeenBox confirm;
  SeenBox finished;
  answers.NextBox(QMessageBox::Ok, &confirm);
  answers.NextBox(QMessageBox::Ok, &finished);
  QTest::keyClick(Host(), Qt::Key_Return);
  EXPECT_FALSE(Download()->isEnabled());  // the transfer has started

  ASSERT_TRUE(ended->count() > 0 || ended->wait(30000));
  EXPECT_TRUE(ended->first().first().value<TransferReport>().outcome.Succeeded());
  EXPECT_EQ(version.text, QStringLiteral("Firmware version 3.0.12 ."));
  EXPECT_EQ(confirm.text, QStringLiteral("Permanent write! Continue?"));
  EXPECT_EQ(confirm.buttons, QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(finished.text, QStringLiteral("Download finished"));
  EXPECT_EQ(router->ReceivedImage(), image);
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

// A refusal of the router shows its specified box; the box's details say
// why, in the window's language, from the ending the transfer reports.
TEST_F(WholeDownloadTest, ARefusalShowsItsCauseInTheBoxDetails) {
  Start(QStringLiteral("nak:start:0x0040"), TaggedImage(4000));
  SeenBox confirm;
  SeenBox refused;
  answers.NextBox(QMessageBox::Ok, &confirm);
  answers.NextBox(QMessageBox::Ok, &refused);
  QTest::keyClick(Host(), Qt::Key_Return);

  ASSERT_TRUE(ended->count() > 0 || ended->wait(30000));
  const Outcome outcome = ended->first().first().value<TransferReport>().outcome;
  EXPECT_EQ(outcome.ending, Ending::Nak);
  EXPECT_EQ(outcome.nakCode, 0x0040);
  EXPECT_EQ(refused.text, QStringLiteral("Invalid firmware"));
  EXPECT_TRUE(refused.details.contains(QStringLiteral("NAK code 0x0040")))
      << refused.details.toStdString();
  EXPECT_TRUE(confirm.details.isEmpty());
  EXPECT_TRUE(version.details.isEmpty());
}

// Escape while the transfer waits for the router closes the connection in
// an orderly way, ends the transfer unfinished and closes the window.
TEST_F(WholeDownloadTest, EscapeDuringTransferClosesTheConnectionAndTheWindow) {
  Start(QStringLiteral("silent"), TaggedImage(4000));
  QSignalSpy routerEnded(router.get(), &RouterSimulator::downloadEnded);
  QTest::keyClick(Host(), Qt::Key_Return);
  ASSERT_TRUE(window->Transfer()->IsConnected());

  QTest::keyClick(Host(), Qt::Key_Escape);

  ASSERT_EQ(ended->count(), 1);
  EXPECT_EQ(ended->first().first().value<TransferReport>().outcome.ending, Ending::Closed);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->Transfer(), nullptr);  // gone with the window
  ASSERT_TRUE(routerEnded.count() > 0 || routerEnded.wait(5000));
  EXPECT_FALSE(routerEnded.first().first().toBool());
}

}  // namespace
}  // namespace zentrova::test

namespace zentrova::test {
namespace {

TEST_F(WholeDownloadTest, TheProgressBarMovesThroughTheTransferAndHidesAtItsEnd) {
  const QByteArray image = TaggedImage(200000);  // three full batches and a short one
  Start(QStringLiteral("ready"), image);
  const QSize templateSize = window->size();
  auto* bar = Find<QProgressBar>("progress");
  ASSERT_FALSE(bar->isVisible());
  struct Seen {
    int value;
    bool visible;
    int windowHeight;
    QString text;
  };
  std::vector<Seen> seen;
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
    seen.push_back({value, bar->isVisible(), window->height(), bar->text()});
  });
  answers.NextBox(QMessageBox::Ok);  // Permanent write
  answers.NextBox(QMessageBox::Ok);  // Download finished
  QTest::keyClick(Host(), Qt::Key_Return);
  ASSERT_TRUE(ended->count() > 0 || ended->wait(30000));

  ASSERT_GE(seen.size(), 4u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(seen[i].visible);
    EXPECT_GT(seen[i].windowHeight, templateSize.height()) << "the window grew below the log pane";
    if (i > 0) {
      EXPECT_GE(seen[i].value, seen[i - 1].value);
    }
  }
  EXPECT_EQ(seen.back().value, bar->maximum());
  EXPECT_TRUE(seen.back().text.startsWith(QStringLiteral("200000 of 200000 bytes (100%), ")))
      << seen.back().text.toStdString();
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(window->size(), templateSize);
  EXPECT_EQ(router->ReceivedImage(), image);
}

TEST_F(WholeDownloadTest, ADroppedFileIsDownloadedInPlaceOfTheFileDialogsChoice) {
  const QByteArray image = TaggedImage(70000);
  Start(QStringLiteral("ready"), image, [] {});  // nothing to choose: the file is dropped
  SeenBox finished;
  answers.NextBox(QMessageBox::Ok);  // Permanent write
  answers.NextBox(QMessageBox::Ok, &finished);
  Drop(path);

  ASSERT_TRUE(ended->count() > 0 || ended->wait(30000));
  EXPECT_EQ(finished.text, QStringLiteral("Download finished"));
  EXPECT_EQ(router->ReceivedImage(), image);
  EXPECT_TRUE(Log()->toPlainText().startsWith(QStringLiteral("Downloading %1 \n").arg(path)));
}

// With nothing dropped, Download asks for the image in the file dialog and,
// for an S-record file, for its base address in the Base Address dialog,
// prefilled from the "Base Address" setting, which then keeps the address
// entered.
TEST_F(WholeDownloadTest, WithoutADropTheFileDialogThenTheBaseAddressDialogChooseTheImage) {
  settings->WriteProfileString(kSettingsSection, kBaseAddressValue, QStringLiteral("8000"));
  const QByteArray image = TaggedImage(3000);
  const QString sRecords = folder.filePath(QStringLiteral("fw.mot"));
  {
    QFile file(sRecords);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("S00600004844521B\r\n");
    for (qsizetype at = 0; at < image.size(); at += 32) {
      const QByteArray piece = image.mid(at, 32);
      file.write(DataRecordLine(3, 0x10000 + static_cast<std::uint32_t>(at),
                                std::vector<std::uint8_t>(piece.begin(), piece.end()))
                     .c_str());
      file.write("\r\n");
    }
    file.write("S70500000000FA\r\n");
  }
  QStringList asked;
  QString prefilled;
  Start(QStringLiteral("ready"), image, [&] {
    answers.Next<QFileDialog>([&](QFileDialog* dialog) {
      asked << QStringLiteral("file");
      dialog->selectFile(sRecords);
      QMetaObject::invokeMethod(dialog, "accept");
    });
    answers.Next<QDialog>([&](QDialog* dialog) {
      asked << QStringLiteral("base address");
      auto* address = dialog->findChild<QLineEdit*>(QStringLiteral("IDC_ADDRESS"));
      prefilled = address->text();
      address->setText(QStringLiteral("10000"));
      QTest::keyClick(dialog, Qt::Key_Return);
    });
  });
  answers.NextBox(QMessageBox::Ok);  // Permanent write
  answers.NextBox(QMessageBox::Ok);  // Download finished
  QTest::keyClick(Host(), Qt::Key_Return);

  ASSERT_TRUE(ended->count() > 0 || ended->wait(30000));
  EXPECT_TRUE(ended->first().first().value<TransferReport>().outcome.Succeeded());
  EXPECT_EQ(asked, (QStringList{"file", "base address"}));
  EXPECT_EQ(prefilled, QStringLiteral("8000"));
  EXPECT_EQ(settings->GetProfileString(kSettingsSection, kBaseAddressValue),
            QStringLiteral("10000"));
  EXPECT_EQ(router->ReceivedImage(), image);
}

}  // namespace
}  // namespace zentrova::test

namespace zentrova::test {
namespace {

// A peer that streams junk keeps sending while the failure box is open (a
// box runs the event loop): the transfer has ended, nothing more is read,
// and no second box opens inside the first.
TEST_F(WholeDownloadTest, APeerStreamingJunkEndsTheTransferWithOneBox) {
  Start(QStringLiteral("junk"), TaggedImage(4000));
  SeenBox failure;
  answers.Next<QMessageBox>([&failure](QMessageBox* box) {
    QTest::qWait(500);  // the peer's bytes arrive while the box is open
    failure = Describe(*box);
    box->done(QMessageBox::Ok);
  });
  QTest::keyClick(Host(), Qt::Key_Return);

  ASSERT_TRUE(ended->count() > 0 || ended->wait(30000));
  QTest::qWait(200);  // a late reply would have opened its box by now
  EXPECT_EQ(failure.text, QStringLiteral("127:IDS_ERROR_CMD_CODE"));
  EXPECT_FALSE(failure.details.isEmpty());
  EXPECT_EQ(ended->count(), 1);
  EXPECT_EQ(answers.Unexpected(), 0) << "a box opened for a transfer that had ended";
  EXPECT_FALSE(window->Transfer()->IsConnected());
  EXPECT_TRUE(Download()->isEnabled());
}

}  // namespace
}  // namespace zentrova::test
