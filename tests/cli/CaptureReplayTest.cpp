// A router's behaviour brought home: zentrova-cli --record captures the
// exchange with a simulated router, zentrova-router-sim --replay plays the
// capture, and the tool meets the same router again: the same ending, the
// same lines, the same frames.

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "sim/CaptureReader.h"
#include "tests/cli/CliFixture.h"

namespace zentrova::test {
namespace {

// What a capture says happened, without its times: each connection's
// frames, replies and batches, and who closed it.
QStringList Exchange(const QByteArray& json) {
  QStringList lines;
  const auto capture = CaptureFromJson(json);
  // An unreadable capture becomes a list of one line, its reason. Two captures refused for the
  // same reason therefore compare equal, so a caller that compares exchanges must also check that
  // there is more than this one line.
  if (const auto* problem = std::get_if<std::string>(&capture)) {
    return {QString::fromStdString(*problem)};
  }
  for (const CaptureRouter& router : std::get<Capture>(capture).routers) {
    for (const CaptureConnection& connection : router.connections) {
      lines << QStringLiteral("connection");
      for (const CaptureEvent& event : connection.events) {
        // A batch is known by its length and digest alone, while any other event has its bytes,
        // written as plain lower-case hex: a sent frame 51 22 gives "sent 5122". Times are left
        // out because they differ from run to run.
        lines << (event.kind == CaptureEvent::Kind::Batch
                      ? QStringLiteral("batch %1 %2").arg(event.length).arg(event.sha256)
                      : QStringLiteral("%1 %2")
                            .arg(event.kind == CaptureEvent::Kind::Sent ? "sent" : "received")
                            .arg(QString::fromLatin1(event.bytes.toHex())));
      }
      // Each connection ends with this line, so one without events still gives two lines. An end
      // other than Router is told as the tool's.
      lines << (connection.end == CaptureConnection::End::Router ? QStringLiteral("router closed")
                                                                 : QStringLiteral("tool closed"));
    }
  }
  return lines;
}

// Adds the two steps the replay tests share: StartReplay puts a recorded router on a port, and
// Download runs the tool against that port while recording a capture of its own. The result of the
// first is an argument of the second.
class CaptureReplayTest : public CliTest {
 protected:
  // Starts the simulator replaying `capture`; gives its port.
  QString StartReplay(QProcess& replay, const QString& capture) {
    // Port 0 means that the simulator did not come up. The check is an EXPECT because a gtest
    // ASSERT returns nothing and so cannot stand in a function that returns a value; after a
    // failure the caller goes on with port "0".
    const quint16 port = StartRouterProgram(
        replay, {"--replay", m_dir.filePath(capture), "--replay-speed", "4"}, m_dir.path());
    EXPECT_NE(port, 0);
    return QString::number(port);
  }

  // The recorded run and the replayed run must use the same options, or their lines could differ
  // for reasons that have nothing to do with the router. Only the port, the image and the
  // capture's name vary. The timeout of one second keeps the scenarios with a silent router short.
  Result Download(const QString& port, const QString& image, const QString& capture) {
    return Cli({"download", "--host", "127.0.0.1", "--port", port, "--yes", "--timeout", "1",
                "--record", capture, image});
  }
};

// The parameter is the name of a simulator scenario, handed unchanged to StartRouter.
class EveryScenario : public CaptureReplayTest, public testing::WithParamInterface<const char*> {};

TEST_P(EveryScenario, ARecordedRouterReplaysWithTheSameEndingLinesAndFrames) {
  // 150000 bytes make two batches of 65536 and a last one of 18928, so a scenario that breaks off
  // within the image has several batches to do it in.
  Write("fw.img", TaggedImage(150000));
  const Result recorded = Download(StartRouter(GetParam()), "fw.img", "field.json");
  Finish(m_router, 10000);
  // An ASSERT, since everything below replays this file.
  ASSERT_TRUE(QFile::exists(m_dir.filePath("field.json"))) << recorded.err.toStdString();

  QProcess replay;
  // StartReplay runs first, as an argument, so the player is listening when the tool starts. The
  // tool records again, into desk.json, which gives a second capture to hold against the first.
  const Result replayed = Download(StartReplay(replay, "field.json"), "fw.img", "desk.json");
  const Result player = Finish(replay, 10000);
  // The player's exit status tells how the replay went: 0 when the tool followed the recording, 1
  // when it left it, and 2 when the capture could not be read.
  EXPECT_EQ(player.exitCode, 0) << player.out.toStdString();
  EXPECT_TRUE(player.out.contains(QStringLiteral("the tool followed the recording")));
  // The status is compared with the first run's and not with 0, because several scenarios end in a
  // failure that the replay has to reproduce. The output is compared whole, so a port or a time
  // printed in it would break the test.
  EXPECT_EQ(replayed.exitCode, recorded.exitCode);
  EXPECT_EQ(replayed.out, recorded.out);
  EXPECT_EQ(replayed.err, recorded.err);
  EXPECT_EQ(Exchange(Read("desk.json")), Exchange(Read("field.json")));
  // Without this, two captures that are unreadable for the same reason (one line each) or that
  // hold one connection without events (two lines each) would pass as equal.
  EXPECT_GT(Exchange(Read("field.json")).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EveryScenario,
                         testing::Values("normal", "ready", "switch-twice", "nak:batch2:0x0040",
                                         "short", "bad-status", "silent-after-switch",
                                         "close-mid-image"),
                         [](const testing::TestParamInfo<const char*>& scenario) {
                           // gtest allows only letters, digits and underscores in a test name, so
                           // "nak:batch2:0x0040" becomes "nak_batch2_0x0040". Two scenarios that
                           // differ only in punctuation would get the same name, which gtest
                           // rejects.
                           std::string name = scenario.param;
                           for (char& c : name) {
                             // std::isalnum is undefined for a negative char, hence the cast.
                             if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
                           }
                           return name;
                         });

TEST_F(CaptureReplayTest, AnotherImageLeavesTheRecordingAndTheReplaySaysWhere) {
  const QByteArray image = TaggedImage(150000);
  Write("fw.img", image);
  Download(StartRouter("ready"), "fw.img", "field.json");
  Finish(m_router, 10000);

  // No byte of the image is in the capture: only its length and digests.
  const QByteArray capture = Read("field.json");
  // Sixteen bytes from inside the image are looked for raw, as spaced hex and as plain hex. Both
  // sides are put in upper case, so the case of the hex digits does not matter.
  const QByteArray piece = image.mid(4096, 16);
  EXPECT_FALSE(capture.contains(piece));
  EXPECT_FALSE(capture.toUpper().contains(piece.toHex(' ').toUpper()));
  EXPECT_FALSE(capture.toUpper().contains(piece.toHex().toUpper()));
  // The size covers encodings not searched for above: 150000 bytes of image do not fit below 8192
  // in a plain text encoding.
  EXPECT_LT(capture.size(), 8192);

  // The two images leave the recording at different places. One byte more already changes a frame
  // that is sent before the image, at event 3. An image of the same length passes that point and
  // differs only when its first batch is compared.
  const struct {
    const char* name;
    QByteArray image;
    const char* where;
  } cases[] = {
      {"another length", TaggedImage(150001), "event 3: the tool sent the frame 51 22"},
      {"the same length", TaggedImage(150000, {}, 1), "the tool sent another image batch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("other.img", c.image);
    QProcess replay;
    const Result run = Download(StartReplay(replay, "field.json"), "other.img", "desk.json");
    const Result player = Finish(replay, 10000);
    EXPECT_EQ(player.exitCode, 1);
    EXPECT_TRUE(player.out.contains(QStringLiteral("the tool left the recording: connection 1, ")))
        << player.out.toStdString();
    EXPECT_TRUE(player.out.contains(QString::fromUtf8(c.where))) << player.out.toStdString();
    EXPECT_EQ(run.exitCode, 1);
  }
}

QString Sha256(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The batches of a capture's routers, each as "LENGTH SHA256".
QStringList Batches(const QJsonObject& capture) {
  QStringList batches;
  for (const QJsonValue router : capture["routers"].toArray()) {
    for (const QJsonValue connection : router["connections"].toArray()) {
      for (const QJsonValue event : connection["events"].toArray()) {
        // Events without a "batch" key are frames and replies. A missing or mistyped member reads
        // as an empty array in Qt's JSON classes, so a malformed capture gives a short list and
        // not a crash.
        if (event.toObject().contains("batch")) {
          batches << QStringLiteral("%1 %2")
                         .arg(event["batch"].toInt())
                         .arg(event["sha256"].toString());
        }
      }
    }
  }
  return batches;
}

TEST_F(CaptureReplayTest,
       EachBatchIsRecordedByTheDigestOfEveryByteUpToItsEndAndBothVersionsReplay) {
  // A last batch of 3 bytes would be found from its own digest in 2^24 tries.
  const QByteArray image = TaggedImage(131075);
  Write("fw.img", image);
  Download(StartRouter("normal"), "fw.img", "field.json");
  Finish(m_router, 10000);
  QJsonObject capture = QJsonDocument::fromJson(Read("field.json")).object();
  EXPECT_EQ(capture["version"].toInt(), 2);
  // 131075 is 65536 + 65536 + 3. Each digest covers the image from its first byte to the end of
  // the batch: the first 65536 bytes, the first 131072, then all of them.
  EXPECT_EQ(Batches(capture),
            (QStringList{"65536 " + Sha256(image.left(65536)),
                         "65536 " + Sha256(image.left(131072)), "3 " + Sha256(image)}));
  EXPECT_FALSE(Read("field.json").contains(Sha256(image.right(3)).toLatin1()));

  // The same exchange as version 1 wrote it, each batch by its own digest.
  const QString own[] = {Sha256(image.left(65536)), Sha256(image.mid(65536, 65536)),
                         Sha256(image.right(3))};
  QByteArray older = QJsonDocument(capture).toJson().replace("\"version\": 2", "\"version\": 1");
  // The loop starts at 1 because the first batch begins at the image's start, so its digest is the
  // same in both versions. section() drops the length: "3 abcd" gives "abcd". The replacement
  // above it relies on the indented form of toJson(), which puts a space after the colon.
  for (int i = 1; i < 3; ++i) {
    older.replace(Batches(capture)[i].section(u' ', 1).toLatin1(), own[i].toLatin1());
  }
  for (const auto& [name, text] :
       {std::pair{"version 1", older}, {"version 2", Read("field.json")}}) {
    SCOPED_TRACE(name);
    Write("recorded.json", text);
    QProcess replay;
    const Result run = Download(StartReplay(replay, "recorded.json"), "fw.img", "desk.json");
    const Result player = Finish(replay, 10000);
    EXPECT_EQ(player.exitCode, 0) << player.out.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  }
}

TEST_F(CaptureReplayTest, FileNamesLoseTheirFoldersAndKeepTheirBytesEscaped) {
  ASSERT_TRUE(QDir(m_dir.path()).mkdir("secret"));
  const std::string secret = QFile::encodeName(m_dir.filePath("secret")).toStdString();
  // A byte that is no UTF-8, and a backslash, which the escaping doubles.
  const std::string image = secret + "/fw-\xff\\.img";
  {
    // The file is opened by its bytes through fopen, because a QString name may not carry the byte
    // 0xFF to the disk unchanged. AutoCloseHandle makes QFile close the handle at the end of this
    // block, so the image is complete before the tool reads it.
    QFile file;
    ASSERT_TRUE(file.open(std::fopen(image.c_str(), "wb"), QIODevice::WriteOnly,
                          QFileDevice::AutoCloseHandle));
    file.write(TaggedImage(3000));
  }
  const QString port = StartRouter("normal");
  Write("secret/hosts.txt", "127.0.0.1:" + port.toLatin1() + "\n");
  // Paths are given both as "--hosts=PATH" and as "--report PATH", so the folder has to be removed
  // in either form. CliBytes takes the arguments as bytes, which the image's name needs.
  const Result run =
      CliBytes({"download", "--hosts=" + secret + "/hosts.txt", "--yes",
                "--record=" + secret + "/field.json", "--report", secret + "/report.json", image});
  Finish(m_router, 10000);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

  const QByteArray text = Read("secret/field.json");
  EXPECT_FALSE(text.contains(QFile::encodeName(m_dir.path()))) << text.toStdString();
  const QJsonObject capture = QJsonDocument::fromJson(text).object();
  // The byte 0xFF is written as the four characters \xFF and the one backslash as two, so the
  // recorded name can be turned back into the exact bytes.
  EXPECT_EQ(capture["options"].toVariant().toStringList(),
            (QStringList{"--hosts=hosts.txt", "--yes", "--record=field.json", "--report",
                         "report.json", "fw-\\xFF\\\\.img"}));
  EXPECT_EQ(capture["image"]["name"].toString(), QStringLiteral("fw-\\xFF\\\\.img"));
  const QJsonObject report = QJsonDocument::fromJson(Read("secret/report.json")).object();
  // The report, unlike the capture, keeps the folder; only the escaping is the same.
  EXPECT_EQ(report["image"]["path"].toString(),
            QString::fromStdString(secret) + QStringLiteral("/fw-\\xFF\\\\.img"));
}

TEST_F(CaptureReplayTest, ACaptureThatCannotBeReadIsRefusedWithItsReason) {
  Write("broken.json", "{\"format\": \"zentrova-capture\", \"version\": 7}");
  QProcess replay;
  // StartReplay is not used here, as it expects a port and a refused capture never gets that far.
  StartProgram(replay, "zentrova-router-sim", {"--replay", m_dir.filePath("broken.json")});
  const Result player = Finish(replay, 5000);
  EXPECT_EQ(player.exitCode, 2);
  EXPECT_TRUE(player.err.contains(QStringLiteral("a capture of version 7")))
      << player.err.toStdString();
}

}  // namespace
}  // namespace zentrova::test
