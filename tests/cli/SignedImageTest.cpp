// Signed images on the command line: the chosen file (the .img, the .mot
// before its conversion, the module file) goes only when its minisign
// signature, made here by the real minisign program, verifies against a
// trusted key; every other case sends nothing and makes no connection.

#include <sys/stat.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <functional>

#include "settings/SettingsStore.h"
#include "tests/cli/CliFixture.h"
#include "tests/support/SRecordText.h"
#include "trust/PublicKey.h"

namespace zentrova::test {
namespace {

// A folder with two key pairs minisign made: "release" (trusted) and
// "other" (not), and a firmware image.
class SignedImageTest : public CliTest {
 protected:
  // Runs before each test, so every test has new key pairs and an unsigned fw.img; tests sign it
  // themselves.
  void SetUp() override {
    CliTest::SetUp();
    m_minisign = QStandardPaths::findExecutable(QStringLiteral("minisign"));
    // GTEST_SKIP returns from this function only, so a derived SetUp has to ask IsSkipped before
    // it uses the keys.
    if (m_minisign.isEmpty()) GTEST_SKIP() << "minisign is not installed";
    // `-W` makes a key without a password, so neither this call nor a later signing has to ask for
    // one.
    ASSERT_TRUE(Minisign({"-G", "-W", "-p", "release.pub", "-s", "release.key"}));
    ASSERT_TRUE(Minisign({"-G", "-W", "-p", "other.pub", "-s", "other.key"}));
    m_image = TaggedImage(70000, {3, 0, 1});
    Write("fw.img", m_image);
    const auto key = ReadPublicKeyFile(m_dir.filePath("release.pub").toStdString());
    // Stops here if the reader returned an error instead of a key, as std::get below would throw.
    ASSERT_TRUE(std::holds_alternative<PublicKey>(key));
    m_keyId = QString::fromStdString(std::get<PublicKey>(key).keyId.Text());
  }

  // Runs minisign in the test's folder, so file names in the arguments are relative to it. A
  // failure is reported here with minisign's error output, and also returned, so that a caller can
  // stop on it.
  bool Minisign(const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(m_minisign, arguments);
    // With its input closed, minisign would read end of file at a prompt instead of waiting for an
    // answer.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(60000);
    if (!finished) process.kill();
    EXPECT_TRUE(finished && process.exitCode() == 0)
        << "minisign " << arguments.join(u' ').toStdString() << ": "
        << process.readAllStandardError().toStdString();
    return finished && process.exitCode() == 0;
  }

  // Signs `file` into `file`.minisig with `key` (legacy: -l).
  void Sign(const QString& file, const QString& key = QStringLiteral("release"),
            bool legacy = false) {
    QStringList arguments{"-S", "-s", key + ".key", "-m", file, "-t", "release 3.0.1"};
    // Index 1 puts `-l` directly after `-S`, ahead of the options that carry values.
    if (legacy) arguments.insert(1, QStringLiteral("-l"));
    // A failed ASSERT leaves only Sign; the test that called it goes on, already marked as failed.
    ASSERT_TRUE(Minisign(arguments));
  }

  // A port nothing listens on: a connection to it would be refused.
  static QString ClosedPort() {
    // No port is given to listen, so the system picks a free one, which is released again before
    // the number is returned.
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString port = QString::number(server.serverPort());
    server.close();
    return port;
  }

  QString m_minisign;
  QByteArray m_image;
  // Key id of release.pub as text, the form in which the log and the reports are expected to show
  // it.
  QString m_keyId;
};

// Each case signs its file with the release key, sends it to a router of its own, and then looks
// at three results: the bytes received, the log line and the report.
TEST_F(SignedImageTest, ASignedFileGoesThroughAndItsSignerIsLoggedAndReported) {
  // Both files hold the same image as fw.img, at the addresses the cases pass as `10000` and
  // `20000`, so one comparison with m_image serves every case.
  Write("fw.mot", SRecords(m_image, 0x10000));
  Write("mod.mot", SRecords(m_image, 0x20000));
  struct Case {
    const char* name;
    QStringList command;  // before the file
    QString file;
    bool legacy = false;
    QString signatureName = {};  // empty: FILE.minisig beside the file
  };
  const Case cases[] = {
      {"binary image", {"download", "--no-compress"}, "fw.img"},
      {"S-record file, checked before it is converted",
       {"download", "--no-compress", "--base-address", "10000"},
       "fw.mot"},
      {"legacy signature", {"download", "--no-compress"}, "fw.img", true},
      {"--signature elsewhere", {"download", "--no-compress"}, "fw.img", false, "elsewhere.sig"},
      {"S-record module", {"module", "--address", "20000"}, "mod.mot"},
      {"binary module", {"module", "--address", "20000"}, "fw.img"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases use fw.img, so what an earlier one left behind is removed; a stale
    // received.img could otherwise make a failed transfer look complete.
    QFile::remove(m_dir.filePath(c.file + ".minisig"));
    QFile::remove(m_dir.filePath("received.img"));
    Sign(c.file, QStringLiteral("release"), c.legacy);
    QStringList signature;
    if (!c.signatureName.isEmpty()) {
      // The signature is moved, not copied: nothing is left beside the file, so the run can
      // succeed only by reading the path given with `--signature`.
      ASSERT_TRUE(
          QFile::rename(m_dir.filePath(c.file + ".minisig"), m_dir.filePath(c.signatureName)));
      signature = {"--signature", c.signatureName};
    }
    QProcess router;
    const QString port = StartRouterIn(router, "ready");
    // The signer's key is named second, after one that does not fit, so the run has to look past
    // the first trusted key.
    const Result result =
        Cli(c.command +
            QStringList{"--host", "127.0.0.1", "--port", port, "--yes", "--trusted-key",
                        "other.pub", "--trusted-key", "release.pub", "--report", "report.json"} +
            signature + QStringList{c.file});
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    EXPECT_EQ(Finish(router).exitCode, 0);
    // For an S-record file the signature covers the text, while the router receives the binary
    // image converted from it.
    EXPECT_EQ(Read("received.img"), m_image);
    const QString line = QStringLiteral("Signed by %1: release 3.0.1").arg(m_keyId);
    EXPECT_TRUE(result.out.contains(line)) << result.out.toStdString();
    // A missing member turns into an empty object on the way down, so a report without a signature
    // fails the comparisons below rather than crashing.
    const QJsonObject signer = QJsonDocument::fromJson(Read("report.json"))
                                   .object()["image"]
                                   .toObject()["signature"]
                                   .toObject();
    EXPECT_EQ(signer["keyId"].toString(), m_keyId);
    EXPECT_EQ(signer["trustedComment"].toString(), QStringLiteral("release 3.0.1"));
  }
}

TEST_F(SignedImageTest, TheSignedByLineFollowsTheVersionLine) {
  Sign("fw.img");
  // A dry run connects to nothing, so no host is given and no router started.
  const Result result =
      Cli({"download", "--dry-run", "--no-compress", "--trusted-key", "release.pub", "fw.img"});
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
  const QStringList lines = result.out.split(u'\n');
  // The pattern has to fit the whole line; the optional `\r` allows for output whose lines end in
  // CR LF.
  const qsizetype signedBy = lines.indexOf(QRegularExpression(QStringLiteral("^Signed by .*\r?$")));
  // Not found is -1, and 0 would leave no line before it for the next check to read.
  ASSERT_GT(signedBy, 0) << result.out.toStdString();
  EXPECT_TRUE(lines[signedBy - 1].contains(QStringLiteral("3.0.1")) ||
              lines[signedBy - 1].trimmed().isEmpty())
      << result.out.toStdString();
  // The signer's line itself holds `3.0.1` behind the words `Signed by`, so this is true only if
  // an earlier `3.0.1` was printed above it.
  EXPECT_GT(result.out.indexOf(QStringLiteral("Signed by")),
            result.out.indexOf(QStringLiteral("3.0.1")));
}

// The --json summary and a capture name the signer as the report does; the
// log line speaks the operator's language.
TEST_F(SignedImageTest, TheSummaryTheCaptureAndTheJapaneseLogNameTheSigner) {
  Sign("fw.img");
  // Takes each line of output as a JSON document of its own. A line that is not JSON parses to an
  // empty object and is passed over; with no summary at all the result is empty and the checks on
  // it fail.
  const auto summaryOf = [](const Result& result) {
    QJsonObject summary;
    for (const QString& line : result.out.split(u'\n', Qt::SkipEmptyParts)) {
      const QJsonObject event = QJsonDocument::fromJson(line.toUtf8()).object();
      if (event["event"].toString() == QStringLiteral("summary")) summary = event;
    }
    return summary;
  };
  // A dry run's summary carries the image it would send, a real run's the
  // image it sent.
  const Result dryRun = Cli({"download", "--dry-run", "--no-compress", "--json", "--trusted-key",
                             "release.pub", "fw.img"});
  ASSERT_EQ(dryRun.exitCode, 0) << dryRun.err.toStdString();
  const Result recorded = Cli({"download", "--host", "127.0.0.1", "--port", StartRouter("ready"),
                               "--yes", "--no-compress", "--json", "--record", "capture.json",
                               "--trusted-key", "release.pub", "fw.img"});
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err.toStdString();
  const QJsonObject captured = QJsonDocument::fromJson(Read("capture.json")).object();
  for (const QJsonObject& image :
       {summaryOf(dryRun)["image"].toObject(), summaryOf(recorded)["image"].toObject(),
        captured["image"].toObject()}) {
    EXPECT_EQ(image["signature"].toObject()["keyId"].toString(), m_keyId);
    EXPECT_EQ(image["signature"].toObject()["trustedComment"].toString(),
              QStringLiteral("release 3.0.1"));
  }
  // A SHA-256 is 32 bytes, thus 64 hexadecimal digits.
  EXPECT_EQ(summaryOf(recorded)["image"].toObject()["sha256"].toString().size(), 64);
  const Result japanese = RunInJapanese("zentrova-cli", {"download", "--dry-run", "--no-compress",
                                                         "--trusted-key", "release.pub", "fw.img"});
  EXPECT_EQ(japanese.exitCode, 0) << japanese.err.toStdString();
  // Only the label is translated; the key id and the signer's comment stay as they are.
  EXPECT_TRUE(japanese.out.contains(QStringLiteral("署名 %1: release 3.0.1").arg(m_keyId)))
      << japanese.out.toStdString();
}

// A trusted comment is the signer's text: a control character in it reaches
// the log as U+FFFD, and the report as it was signed.
TEST_F(SignedImageTest, AControlCharacterInTheTrustedCommentIsNotObeyed) {
  // Calls minisign directly, since Sign has a fixed comment. ESC followed by `[2J` is the sequence
  // that clears a terminal screen.
  ASSERT_TRUE(Minisign({"-S", "-s", "release.key", "-m", "fw.img", "-t", "release \x1b[2J3.0.1"}));
  const Result result = Cli({"download", "--dry-run", "--no-compress", "--report", "report.json",
                             "--trusted-key", "release.pub", "fw.img"});
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_FALSE(result.out.contains(QChar(0x1b))) << result.out.toStdString();
  // Only the ESC character is replaced; the `[2J` behind it stays and is printed as plain text.
  EXPECT_TRUE(result.out.contains(QStringLiteral("release \uFFFD[2J3.0.1")))
      << result.out.toStdString();
  const QJsonObject signer = QJsonDocument::fromJson(Read("report.json"))
                                 .object()["image"]
                                 .toObject()["signature"]
                                 .toObject();
  // JSON can carry the control character in escaped form, so the comment comes back from the
  // report unchanged.
  EXPECT_EQ(signer["trustedComment"].toString(), QStringLiteral("release \x1b[2J3.0.1"));
}

// Each way a file is not signed by a trusted key: exit 1, its own cause, and
// no connection (the port is closed: a connection's cause would say so).
TEST_F(SignedImageTest, EachRefusalSendsNothingWithItsOwnCause) {
  struct Case {
    const char* name;
    QString file;
    // Run once the files are back in their first state, to sign, damage or create what the case
    // needs.
    std::function<void()> prepare;
    QStringList signature;  // --signature FILE, or nothing
    QString cause;
  };
  // Flips the lowest bit of the middle byte, for fw.img byte 35000 of 70000, and writes the file
  // back in place, so its length stays the same.
  const auto changeByte = [](const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
    file.seek(0);
    file.write(bytes);
  };
  const Case cases[] = {
      {"a changed byte",
       "fw.img",
       [&] {
         Sign("fw.img");
         changeByte(m_dir.filePath("fw.img"));
       },
       {},
       "is not what key"},
      {"a changed byte of an S-record file",
       "fw.mot",
       [&] {
         Sign("fw.mot");
         QByteArray text = Read("fw.mot");
         // Swaps one character for `0` or `1` after signing. The cause expected is the signature's
         // and not one about the records, so the text has to be checked before it is parsed.
         text[20] = text[20] == '0' ? '1' : '0';
         Write("fw.mot", text);
       },
       {},
       "is not what key"},
      {"another key",
       "fw.img",
       [this] { Sign("fw.img", "other"); },
       {},
       "which is none of the trusted keys"},
      {"no signature", "fw.img", [] {}, {}, "has no signature"},
      {"a changed trusted comment",
       "fw.img",
       [this] {
         // minisign covers the trusted comment with a second signature of its own. The image still
         // fits the first one, so the cause has to name the comment.
         Sign("fw.img");
         QByteArray signature = Read("fw.img.minisig");
         signature.replace("release 3.0.1", "release 3.0.2");
         Write("fw.img.minisig", signature);
       },
       {},
       "trusted comment of the signature"},
      {"a FIFO as signature",
       "fw.img",
       [this] {
         // Opening a FIFO for reading normally blocks until a writer comes, and here none does, so
         // the program has to notice the kind of file without waiting on it.
         ASSERT_EQ(::mkfifo(QFile::encodeName(m_dir.filePath("fifo.sig")).constData(), 0600), 0);
       },
       {"--signature", "fifo.sig"},
       "not a regular file"},
      {"10 MB of noise as signature",
       "fw.img",
       [this] {
         QByteArray noise(10 * 1024 * 1024, '\0');
         // Gives the bytes 7, 138, 13 and so on (2 * 131 + 7 = 269, less 256), a pattern that runs
         // through all 256 values before it repeats.
         for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 131 + 7);
         Write("noise.sig", noise);
       },
       {"--signature", "noise.sig"},
       "is no minisign signature file"},
  };
  const QString port = ClosedPort();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the "no signature" case would find the one made for the case before it, and
    // mkfifo fails on a path that already exists.
    for (const char* name : {"fw.img.minisig", "fw.mot.minisig", "fifo.sig", "noise.sig"}) {
      QFile::remove(m_dir.filePath(name));
    }
    // Earlier cases changed these files, so both are written anew, and before prepare(), which
    // signs them.
    Write("fw.img", m_image);
    Write("fw.mot", SRecords(m_image, 0x10000));
    c.prepare();
    const Result result =
        Cli(QStringList{"download", "--host", "127.0.0.1", "--port", port, "--yes", "--no-compress",
                        "--base-address", "10000", "--trusted-key", "release.pub"} +
            c.signature + QStringList{c.file});
    // 1 is the exit code of a refused image; a wrong usage, such as an unreadable key, ends with
    // 2.
    EXPECT_EQ(result.exitCode, 1);
    const QString output = result.out + result.err;
    EXPECT_TRUE(output.contains(c.cause)) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("refused the connection"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Signed by"))) << output.toStdString();
  }
}

// A module's signature is checked before it is converted: a refused
// S-record module leaves no inter.img.
TEST_F(SignedImageTest, ARefusedModuleIsNeitherConvertedNorSent) {
  Write("mod.mot", SRecords(m_image, 0x20000));
  // The signature itself is valid, so the refusal can rest only on the key not being trusted.
  Sign("mod.mot", "other");
  const Result result = Cli({"module", "--host", "127.0.0.1", "--port", ClosedPort(), "--yes",
                             "--address", "20000", "--trusted-key", "release.pub", "mod.mot"});
  EXPECT_EQ(result.exitCode, 1);
  const QString output = result.out + result.err;
  EXPECT_TRUE(output.contains(QStringLiteral("which is none of the trusted keys")))
      << output.toStdString();
  EXPECT_FALSE(output.contains(QStringLiteral("refused the connection"))) << output.toStdString();
  EXPECT_FALSE(QFile::exists(m_dir.filePath("inter.img")));
}

TEST_F(SignedImageTest, AFleetIsAllOrNothing) {
  // Signed once, from the untouched image. The first pass overwrites the image but not the
  // signature, and the second puts the image back, so the same signature fits again.
  Sign("fw.img");
  for (const bool tampered : {true, false}) {
    SCOPED_TRACE(tampered ? "tampered image" : "signed image");
    QByteArray image = m_image;
    // Flips the top bit of one byte well inside the image.
    if (tampered) image[40000] = static_cast<char>(image[40000] ^ 0x80);
    Write("fw.img", image);
    QProcess routers[3];
    QStringList hosts;
    for (int i = 0; i < 3; ++i) {
      QFile::remove(m_dir.filePath(QStringLiteral("r%1.img").arg(i)));
      // Each router has its own port, given with its host, and its own file for what it receives,
      // r0.img to r2.img.
      hosts << "--host"
            << "127.0.0.1:" + StartRouterIn(routers[i], "ready", QStringLiteral("r%1.img").arg(i));
    }
    const Result result =
        Cli(QStringList{"download", "--yes", "--no-compress", "--trusted-key", "release.pub"} +
            hosts + QStringList{"fw.img"});
    EXPECT_EQ(result.exitCode, tampered ? 1 : 0) << result.out.toStdString();
    for (int i = 0; i < 3; ++i) {
      // No transfer reaches the routers in this pass, so they are killed rather than waited for.
      if (tampered) {
        routers[i].kill();
        routers[i].waitForFinished();
        EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("r%1.img").arg(i))));
      } else {
        EXPECT_EQ(Finish(routers[i]).exitCode, 0);
        EXPECT_EQ(Read(QStringLiteral("r%1.img").arg(i)), m_image);
      }
    }
  }
}

TEST_F(SignedImageTest, AKeyFileThatIsNoPublicKeyIsAWrongUsage) {
  Sign("fw.img");
  // In turn an image, the secret half of a key pair, a signature and a file that does not exist.
  for (const char* key : {"fw.img", "release.key", "fw.img.minisig", "missing.pub"}) {
    SCOPED_TRACE(key);
    const Result result = Cli({"download", "--host", "127.0.0.1", "--port", ClosedPort(), "--yes",
                               "--trusted-key", key, "fw.img"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(QStringLiteral("--trusted-key"))) << result.err.toStdString();
  }
}

// Without --trusted-key the command line trusts the keys of the window's
// "Trusted Keys Folder" setting, read from the window's own settings store,
// which the test points at a folder of its own.
class KeysFolderSettingTest : public SignedImageTest {
 protected:
  void SetUp() override {
    SignedImageTest::SetUp();
    // After a skip in the base there are no keys to set up. m_userSettings stays empty, which
    // tells TearDown that there is no path to restore.
    if (IsSkipped()) return;
    // Has to be read before setPath, as the path to go back to.
    m_userSettings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // setPath holds for the whole process and for QSettings objects made after it, so it comes
    // before the store below and is undone in TearDown.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("config"));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("keys")));
    SettingsStore(QStringLiteral("zentrova"))
        .WriteProfileString(kSettingsSection, kTrustedKeysFolderValue, m_dir.filePath("keys"));
  }
  void TearDown() override {
    if (!m_userSettings.isEmpty()) {
      QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_userSettings);
    }
    SignedImageTest::TearDown();
  }
  // QFile::copy does not overwrite, so each key can be trusted only once in a test.
  void Trust(const QString& key) const {
    ASSERT_TRUE(QFile::copy(m_dir.filePath(key), m_dir.filePath("keys/" + key)));
  }

  QString m_userSettings;
};

// First a run that the folder's release key lets through, then three that are refused, all without
// the folder itself changing.
TEST_F(KeysFolderSettingTest, WithoutTrustedKeyTheFoldersKeysDecide) {
  Trust("release.pub");
  Sign("fw.img");
  QProcess router;
  const Result sent = Cli({"download", "--host", "127.0.0.1", "--port",
                           StartRouterIn(router, "ready"), "--yes", "--no-compress", "fw.img"});
  EXPECT_EQ(sent.exitCode, 0) << sent.out.toStdString() << sent.err.toStdString();
  EXPECT_EQ(Finish(router).exitCode, 0);
  EXPECT_EQ(Read("received.img"), m_image);
  EXPECT_TRUE(sent.out.contains(QStringLiteral("Signed by %1: release 3.0.1").arg(m_keyId)))
      << sent.out.toStdString();

  struct Case {
    const char* name;
    QStringList command;  // before the file
    QString file;
    QString cause;
  };
  Write("mod.mot", SRecords(m_image, 0x20000));
  // Validly signed, but by a key that was not copied into the folder.
  Sign("mod.mot", "other");
  QByteArray tampered = m_image;
  tampered[40000] = static_cast<char>(tampered[40000] ^ 0x80);
  Write("tampered.img", tampered);
  // The copy carries the default name for tampered.img, so a signature is found and it is the
  // content that fails.
  ASSERT_TRUE(
      QFile::copy(m_dir.filePath("fw.img.minisig"), m_dir.filePath("tampered.img.minisig")));
  const QString port = ClosedPort();
  // The last case uses the very fw.img accepted above: `--trusted-key` replaces the folder's keys
  // instead of adding to them, so release.pub no longer counts.
  const Case cases[] = {
      {"a tampered image", {"download", "--no-compress"}, "tampered.img", "is not what key"},
      {"a module by a key not in the folder",
       {"module", "--address", "20000"},
       "mod.mot",
       "which is none of the trusted keys"},
      {"--trusted-key in place of the folder's keys",
       {"download", "--no-compress", "--trusted-key", "other.pub"},
       "fw.img",
       "which is none of the trusted keys"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result result =
        Cli(c.command + QStringList{"--host", "127.0.0.1", "--port", port, "--yes", c.file});
    EXPECT_EQ(result.exitCode, 1);
    const QString output = result.out + result.err;
    EXPECT_TRUE(output.contains(c.cause)) << output.toStdString();
    EXPECT_TRUE(result.err.contains(
        QStringLiteral("The image is not signed by a trusted key; nothing was sent.")))
        << result.err.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("refused the connection"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Signed by"))) << output.toStdString();
  }
  // The module case, given an S-record file, was refused before anything was converted.
  EXPECT_FALSE(QFile::exists(m_dir.filePath("inter.img")));
}

TEST_F(KeysFolderSettingTest, AFolderOrKeyThatCannotBeReadIsAWrongUsage) {
  Trust("release.pub");
  Sign("fw.img");
  Write("keys/notes.txt", "not a key, and not read");
  // Shows that notes.txt is passed over and the folder is good so far, so the failures below come
  // from broken.pub alone.
  ASSERT_EQ(Cli({"download", "--dry-run", "--no-compress", "fw.img"}).exitCode, 0);
  // A public key file has two lines, the comment and the key. One such file makes the whole folder
  // an error, even with a good release.pub beside it.
  Write("keys/broken.pub", "untrusted comment: a key that lost its second line\n");
  const QStringList download{"download",   "--host", "127.0.0.1", "--port",
                             ClosedPort(), "--yes",  "fw.img"};
  for (const QStringList& command :
       {download,
        QStringList{"module", "--host", "127.0.0.1", "--address", "20000", "--yes", "fw.img"}}) {
    SCOPED_TRACE(command.front().toStdString());
    const Result result = Cli(command);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Trusted Keys Folder")))
        << result.err.toStdString();
    // The message has to name the file at fault as well as the setting, as the folder may hold
    // several keys.
    EXPECT_TRUE(result.err.contains(m_dir.filePath("keys/broken.pub"))) << result.err.toStdString();
  }
  // The folder is not read when --trusted-key names the keys.
  EXPECT_EQ(
      Cli({"download", "--dry-run", "--no-compress", "--trusted-key", "release.pub", "fw.img"})
          .exitCode,
      0);
  // The setting still names the folder once it is gone; that is an error too, not an empty list of
  // keys.
  ASSERT_TRUE(QDir(m_dir.filePath("keys")).removeRecursively());
  const Result gone = Cli(download);
  EXPECT_EQ(gone.exitCode, 2);
  EXPECT_TRUE(gone.err.contains(QStringLiteral("cannot read the folder")))
      << gone.err.toStdString();
}

}  // namespace
}  // namespace zentrova::test
