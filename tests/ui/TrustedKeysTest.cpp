// The window's "Trusted Keys Folder": with a key in it, an image or a user
// module goes only when the real minisign program signed it with that key;
// each refusal is one box whose details say why, and no router is
// connected. A folder or key that cannot be read is a box naming it, before
// any file is chosen.

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <variant>

#include "sim/RouterSimulator.h"
#include "sim/SimScenario.h"
#include "tests/support/TestImages.h"
#include "tests/ui/WindowFixture.h"
#include "trust/PublicKey.h"

namespace zentrova::test {
namespace {

constexpr char kNotTrusted[] = "The image is not signed by a trusted key; nothing was sent.";

class TrustedKeysTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    ASSERT_TRUE(folder.isValid());
    minisign = QStandardPaths::findExecutable(QStringLiteral("minisign"));
    if (minisign.isEmpty()) GTEST_SKIP() << "minisign is not installed";
    ASSERT_TRUE(Minisign({"-G", "-W", "-p", "release.pub", "-s", "release.key"}));
    ASSERT_TRUE(Minisign({"-G", "-W", "-p", "other.pub", "-s", "other.key"}));
    releaseId = KeyIdOf("release.pub");
    otherId = KeyIdOf("other.pub");
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("keys")));
    ASSERT_TRUE(QFile::copy(folder.filePath("release.pub"), folder.filePath("keys/release.pub")));
    settings->WriteProfileString(kSettingsSection, kTrustedKeysFolderValue,
                                 folder.filePath("keys"));

    const std::optional<SimScenario> scenario = SimScenario::Parse(QStringLiteral("ready"));
    ASSERT_TRUE(scenario.has_value());
    router = std::make_unique<RouterSimulator>(*scenario);
    ASSERT_TRUE(router->Listen(QHostAddress::LocalHost, 0));
    routerLines = std::make_unique<QSignalSpy>(router.get(), &RouterSimulator::stage);
    transferSettings.reconnectPauseMs = 10;
    Open();
    ended = std::make_unique<QSignalSpy>(window->Transfer(), &CTransfer::transferEnded);
    QTest::keyClicks(Host(), QStringLiteral("127.0.0.1"));
    Port()->setText(QString::number(router->Port()));
  }

  bool Minisign(const QStringList& arguments) const {
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(minisign, arguments);
    process.closeWriteChannel();
    const bool done = process.waitForFinished(60000) && process.exitCode() == 0;
    EXPECT_TRUE(done) << process.readAllStandardError().toStdString();
    return done;
  }
  void Sign(const QString& file, const QString& key = QStringLiteral("release")) const {
    ASSERT_TRUE(Minisign({"-S", "-s", key + ".key", "-m", file, "-t", "release 3.0.1"}));
  }
  QString KeyIdOf(const QString& key) const {
    const auto read = ReadPublicKeyFile(QFile::encodeName(folder.filePath(key)).toStdString());
    EXPECT_TRUE(std::holds_alternative<PublicKey>(read));
    return std::holds_alternative<PublicKey>(read)
               ? QString::fromStdString(std::get<PublicKey>(read).keyId.Text())
               : QString();
  }
  QString Write(const QString& name, const QByteArray& content) const {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return file.fileName();
  }

  // No transfer started and the router saw no connection.
  void ExpectNothingSent() {
    QTest::qWait(50);  // a connection would have arrived by now
    EXPECT_EQ(ended->count(), 0);
    EXPECT_EQ(routerLines->count(), 0);
    EXPECT_TRUE(router->CommandFrames().isEmpty());
    EXPECT_FALSE(window->m_strLog.contains(QStringLiteral("Connecting")))
        << window->m_strLog.toStdString();
    EXPECT_TRUE(Download()->isEnabled());
  }

  QTemporaryDir folder;
  QString minisign;
  QString releaseId;
  QString otherId;
  std::unique_ptr<RouterSimulator> router;
  std::unique_ptr<QSignalSpy> routerLines;
  std::unique_ptr<QSignalSpy> ended;
};

TEST_F(TrustedKeysTest, AnImageSignedByAKeyOfTheFolderGoesThrough) {
  const QByteArray image = TaggedImage(70000, {3, 0, 12});
  const QString path = Write("firmware.img", image);
  Sign("firmware.img");
  SeenBox version;
  answers.NextBox(QMessageBox::Ok, &version);
  answers.NextBox(QMessageBox::Ok);  // Permanent write
  answers.NextBox(QMessageBox::Ok);  // Download finished
  Drop(path);
  ASSERT_TRUE(ended->count() > 0 || ended->wait(30000));
  EXPECT_TRUE(ended->first().first().value<TransferReport>().outcome.Succeeded());
  EXPECT_EQ(router->ReceivedImage(), image);
  EXPECT_EQ(version.text, QStringLiteral("Firmware version 3.0.12 ."));
  EXPECT_TRUE(window->m_strLog.contains(
      QStringLiteral("Firmware version 3.0.12 .\r\nSigned by %1: release 3.0.1\r\n")
          .arg(releaseId)))
      << window->m_strLog.toStdString();
}

// Every refusal is the same box; its details name the file, the key and why.
TEST_F(TrustedKeysTest, EachRefusalIsOneBoxWithItsCauseAndConnectsNowhere) {
  const QByteArray image = TaggedImage(5000, {3, 0, 12});
  struct Case {
    const char* name;
    std::function<void()> run;  // starts the command
    QString cause;              // in the box's details
    QString key;                // the key id the details name, if any
  };
  const Case cases[] = {
      {"no signature",
       [&] { Drop(Write("unsigned.img", image)); },
       QStringLiteral("unsigned.img has no signature: there is no"),
       {}},
      {"a changed byte",
       [&] {
         Write("changed.img", image);
         Sign("changed.img");
         QByteArray changed = image;
         changed[3000] = static_cast<char>(changed[3000] ^ 1);
         Drop(Write("changed.img", changed));
       },
       QStringLiteral("changed.img is not what key"), releaseId},
      {"a key not in the folder",
       [&] {
         Write("other.img", image);
         Sign("other.img", QStringLiteral("other"));
         Drop(folder.filePath("other.img"));
       },
       QStringLiteral("which is none of the trusted keys"), otherId},
      {"a user module",
       [&] {
         window->m_values.m_strUserModuleName =
             QFile::encodeName(Write("module.img", image)).toStdString();
         window->m_values.m_strUserBaseAddress = QStringLiteral("8000");
         window->OnCommand(ID_USER_MODULE_DOWNLOAD);
       },
       QStringLiteral("module.img has no signature"),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeenBox refused;
    answers.NextBox(QMessageBox::Ok, &refused);
    c.run();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(refused.text, QLatin1String(kNotTrusted));
    EXPECT_EQ(refused.icon, QMessageBox::Warning);
    EXPECT_TRUE(refused.details.contains(c.cause)) << refused.details.toStdString();
    EXPECT_TRUE(refused.details.contains(c.key)) << refused.details.toStdString();
    EXPECT_EQ(refused.details.count(u'\n'), 1) << "a cause and a hint";
    ExpectNothingSent();
  }
}

// A folder named is a policy: when it or a key in it cannot be read, a box
// says which, and nothing is chosen or sent.
TEST_F(TrustedKeysTest, AFolderOrKeyThatCannotBeReadIsABoxNamingIt) {
  const QString image = Write("firmware.img", TaggedImage(5000, {3, 0, 12}));
  Sign("firmware.img");
  struct Case {
    const char* name;
    std::function<void()> prepare;
    QString text;
  };
  const Case cases[] = {
      {"a key file that is no key",
       [&] { Write("keys/broken.pub", "untrusted comment: no second line\n"); },
       folder.filePath("keys/broken.pub") +
           QStringLiteral(" in the Trusted Keys Folder is no readable minisign public key file; "
                          "nothing was sent.")},
      {"a folder that has gone",
       [&] { ASSERT_TRUE(QDir(folder.filePath("keys")).removeRecursively()); },
       QStringLiteral("Cannot read the Trusted Keys Folder %1: ").arg(folder.filePath("keys"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    SeenBox box;
    answers.NextBox(QMessageBox::Ok, &box);
    Drop(image);  // no file dialog either: an unexpected one would be counted
    EXPECT_TRUE(box.text.startsWith(c.text)) << box.text.toStdString();
    EXPECT_TRUE(box.details.isEmpty());
    ExpectNothingSent();
  }
}

}  // namespace
}  // namespace zentrova::test
