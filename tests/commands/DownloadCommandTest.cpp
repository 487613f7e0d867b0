/*
 * Exercises the Download command from the request to the bytes the simulated router receives. Each
 * test queues the operator's answers first, since the dialogs take them while the command runs,
 * then starts the command and compares the recorded calls, boxes and log lines. Runs that reach
 * the router wait for the end signal before looking at the received image; early stops are checked
 * straight after the command returns. The table tests run several cases on one fixture, so each
 * pass has to reset what the previous one left behind.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <span>

#include "lzh/CompressImage.h"
#include "tests/commands/CommandsFixture.h"

namespace zentrova::test {
namespace {

// Builds the expected log from bare texts, adding the CR LF that each logged line ends with.
QStringList Lines(std::initializer_list<const char*> lines) {
  QStringList result;
  for (const char* line : lines) result << QString::fromUtf8(line) + QStringLiteral("\r\n");
  return result;
}

class DownloadCommandTest : public CommandsTest {
 public:
  // Chooses `image` as S-records at base 0 (fw.mot), confirms the write and
  // waits for the transfer's end.
  void DownloadSRecords(const QByteArray& image) {
    m_operator.QueueFile(WriteFile("fw.mot", SRecordsOf(image, 0)));
    m_operator.QueueBaseAddress(QStringLiteral("0"));
    m_operator.QueueAnswer(true);
    m_commands.OnDownload();
    // A failed ASSERT leaves just this helper, not the calling test, whose later checks then still
    // run.
    ASSERT_TRUE(WaitForEnd());
  }
};

// Each early stop of the Download command: its message (or none), the button
// given back, nothing connected and nothing left of a transfer.
TEST_F(DownloadCommandTest, EveryStopShowsItsMessageAndGivesTheButtonBack) {
  struct Case {
    const char* name;
    std::function<void(DownloadCommandTest&)> arrange;
    QStringList boxes;
    bool fileChosen;  // whether the file dialog was reached
    Ending ending;    // the cause the command reports
  };
  const QByteArray garbage = "S3FF not an S-record file\r\n";
  // The rows share one fixture, so each arrange step changes only what differs from the defaults
  // the loop sets. An empty list of boxes means that the command stops silently and the cause
  // shows in the ending alone.
  const Case cases[] = {
      {"empty host before port 0",
       [](DownloadCommandTest& t) {
         // Both values are bad here, and the single expected warning is about the host, which pins
         // down that the host is checked before the port.
         t.m_values.m_strHost.clear();
         t.m_values.m_nPort = 0;
       },
       {"warning: Host name error"},
       false,
       Ending::HostMissing},
      {"port 0",
       [](DownloadCommandTest& t) { t.m_values.m_nPort = 0; },
       {"warning: Bad port number"},
       false,
       Ending::PortInvalid},
      {"file dialog cancelled",
       [](DownloadCommandTest& t) { t.m_operator.QueueFile(std::nullopt); },
       {},
       true,
       Ending::Stopped},
      {"base address dialog cancelled",
       [](DownloadCommandTest& t) {
         t.m_operator.QueueFile(t.WriteFile("fw.mot", SRecordsOf(TaggedImage(100), 0)));
         t.m_operator.QueueBaseAddress(std::nullopt);
       },
       {},
       true,
       Ending::Stopped},
      {"conversion fails",
       [&](DownloadCommandTest& t) {
         t.m_operator.QueueFile(t.WriteFile("fw.mot", garbage));
         t.m_operator.QueueBaseAddress(QStringLiteral("0"));
       },
       {"warning: Could not convert file"},
       true,
       Ending::ConversionRejected},
      {"converted image lacks the tag, compression on",
       [](DownloadCommandTest& t) {
         // With compression on, a missing tag is found without a message box. The later row
         // without the tag sends a ready image with compression off, and there the same ending
         // comes with a warning.
         t.m_values.m_bCompress = true;
         t.m_operator.QueueFile(t.WriteFile("fw.mot", SRecordsOf(QByteArray(64, 'x'), 0)));
         t.m_operator.QueueBaseAddress(QStringLiteral("0"));
       },
       {},
       true,
       Ending::NoImageTag},
      {"compression fails",
       [](DownloadCommandTest& t) {
         t.m_values.m_bCompress = true;
         // The relative name Inter.img resolves to this folder, because SetUp made it the working
         // directory.
         QDir(t.m_dir.path()).mkdir(QStringLiteral("Inter.img"));  // cannot be created as a file
         t.m_operator.QueueFile(t.WriteFile("fw.mot", SRecordsOf(TaggedImage(100), 0)));
         t.m_operator.QueueBaseAddress(QStringLiteral("0"));
       },
       {},
       true,
       Ending::OutputUnwritable},
      {"prepared image does not exist",
       [](DownloadCommandTest& t) { t.m_operator.QueueFile(t.m_dir.filePath("none.img")); },
       {"file-error: File not found\n"},
       true,
       Ending::FileUnreadable},
      {"image lacks the tag",
       [](DownloadCommandTest& t) {
         t.m_operator.QueueFile(t.WriteFile("fw.img", QByteArray(2000, 'x')));
       },
       {"warning: Error in file format"},
       true,
       Ending::NoImageTag},
      {"connection fails",
       [](DownloadCommandTest& t) {
         // Starting and then destroying the simulator leaves a loopback port that was free a
         // moment ago, so the connection is refused quickly. StartRouter also replaces the default
         // port 2222 with that port.
         t.StartRouter();
         t.m_router.reset();  // nobody listens on the port any more
         t.m_operator.QueueFile(t.WriteFile("fw.img", TaggedImage(2000)));
         // The one answer queued goes to the retry question. The version box before it needs no
         // answer; 3.0.1 is the version TaggedImage carries when none is given.
         t.m_operator.QueueAnswer(false);  // "Retry?" No
       },
       {"warning: Firmware version 3.0.1 .", "yes-no: Retry?", "warning: Connect error"},
       true,
       Ending::ConnectFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadCommandTest& t = *this;
    // Drops the calls of the previous case, which would otherwise appear in the boxes compared
    // below.
    t.m_operator.ClearCalls();
    t.m_values.m_strHost = QStringLiteral("127.0.0.1");
    t.m_values.m_nPort = 2222;
    t.m_values.m_bCompress = false;
    // Runs after the defaults are set, so that a case can override them.
    c.arrange(t);
    m_commands.OnDownload();
    EXPECT_EQ(m_operator.Boxes(), c.boxes);
    // No wait is needed even for the failed connection: it ends inside the driver's Start, which
    // copies the transfer's outcome into the last result.
    EXPECT_EQ(m_commands.LastOutcome().ending, c.ending);
    EXPECT_EQ(m_operator.Calls().contains(QStringLiteral("choose-file")), c.fileChosen);
    EXPECT_TRUE(m_operator.DownloadEnabled());
    EXPECT_FALSE(m_transfer.IsConnected());
    EXPECT_FALSE(m_transfer.IsUserModule());
    // Removes the folder made by the compression case so that later cases do not trip over it. In
    // the other cases there is nothing to remove and the failed call is ignored.
    QDir(m_dir.path()).rmdir(QStringLiteral("Inter.img"));
  }
}

TEST_F(DownloadCommandTest, RefusedExchangeEndsBeforeAnything) {
  // The driver returns before it calls the command core, so not even a dialog may be recorded.
  m_readControlsAnswer = false;
  m_commands.OnDownload();
  EXPECT_TRUE(m_operator.Calls().isEmpty());
}

TEST_F(DownloadCommandTest, ImageHeldByAnotherOpenerIsASharingViolation) {
  const QString path = WriteFile("fw.img", TaggedImage(2000));
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // A flock lock belongs to the open file description, not to the process, so it conflicts with a
  // second open of the same file even within this test. LOCK_NB makes a lock that is already taken
  // fail the test instead of hanging it.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  m_operator.QueueFile(path);
  m_commands.OnDownload();
  ::close(fd);
  EXPECT_EQ(m_operator.Boxes(), QStringList{"file-error: Sharing violation\n"});
  EXPECT_TRUE(m_operator.DownloadEnabled());
}

TEST_F(DownloadCommandTest, ImageOf4GiBIsRefusedBeforeAnythingIsSent) {
  const QString path = WriteFile("huge.img", TaggedImage(2000));
  // 1 << 32 is 4294967296, one more than a 32-bit length can hold. The first 2000 bytes remain a
  // valid tagged image, so the size is the only ground for refusal.
  ASSERT_TRUE(QFile::resize(path, qint64{1} << 32));  // sparse: costs no disk
  m_operator.QueueFile(path);
  m_commands.OnDownload();
  ASSERT_EQ(m_operator.Boxes().size(), 1);
  EXPECT_TRUE(m_operator.Boxes().front().contains(QStringLiteral("4 GiB")));
  // An empty log shows that the refusal comes even before the "Downloading" line.
  EXPECT_TRUE(m_operator.Logs().isEmpty());
  EXPECT_TRUE(m_operator.DownloadEnabled());
}

TEST_F(DownloadCommandTest, BinaryImageRunsTheWholeRoad) {
  StartRouter();
  const QByteArray image = TaggedImage(70000, {3, 0, 12});
  const QString path = WriteFile("FW.BIN", image);
  m_values.m_bCompress = true;  // a binary image is never compressed
  m_operator.QueueFile(path);
  m_operator.QueueAnswer(true);  // "Permanent write! Continue?"
  m_commands.OnDownload();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_TRUE(m_finished);
  // The default scenario has the router switch to download mode first, hence the two connection
  // lines. The 70000 bytes pass the 65536 mark once, giving "64K", and 70000 / 1024 is about 68.4,
  // reported as 69. The temporary string behind c_str() lives until the whole expression ends, so
  // Lines can still read it.
  EXPECT_EQ(
      m_operator.Logs(),
      Lines({"Normal mode - compression active",
             ("Downloading " + path.toStdString() + " ").c_str(), "Firmware version 3.0.12 .",
             "127.0.0.1 Connecting...", "Download mode...", "127.0.0.1 Connecting...",
             "Download start", "64K bytes sent", "69KBytes downloaded", "Download finished"}));
  // Equality with the source bytes proves that the image went out uncompressed, although the log
  // speaks of active compression.
  EXPECT_EQ(m_router->ReceivedImage(), image);
  EXPECT_EQ(m_transfer.ImageLength(), 70000u);
  EXPECT_TRUE(m_operator.DownloadEnabled());
}

TEST_F(DownloadCommandTest, SRecordImageIsConvertedBesideItselfAndSent) {
  StartRouter(QStringLiteral("ready"));
  const QByteArray image = TaggedImage(5000);
  // The base address is read as hexadecimal: records at 0x10000 with base "10000" land at offset
  // 0, so the converted file equals the image. The upper-case FW.MOT yields a lower-case fw.img.
  const QString path = WriteFile("FW.MOT", SRecordsOf(image, 0x10000));
  m_operator.QueueFile(path);
  m_operator.QueueBaseAddress(QStringLiteral("10000"));
  m_operator.QueueAnswer(true);
  m_commands.OnDownload();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_TRUE(m_finished);
  const QString converted = m_dir.filePath(QStringLiteral("fw.img"));
  EXPECT_EQ(ReadFile(converted), image);
  EXPECT_EQ(m_router->ReceivedImage(), image);
  EXPECT_EQ(m_operator.Logs().front(), QStringLiteral("Downloading %1 \r\n").arg(converted));
  // Nothing follows the colon because SetUp cleared the stored base address that the dialog
  // offers.
  EXPECT_TRUE(m_operator.Calls().contains(QStringLiteral("base-address: ")));
}

TEST_F(DownloadCommandTest, CompressedSRecordImageSendsInterImgWithItsTrailer) {
  StartRouter(QStringLiteral("ready"));
  const QByteArray image = TaggedImage(20000, {1, 2, 3});
  m_values.m_bCompress = true;
  DownloadSRecords(image);
  EXPECT_TRUE(m_finished);
  const QByteArray compressed = ReadFile(m_dir.filePath(QStringLiteral("Inter.img")));
  // More than the four trailer bytes must be there, or the checks below could pass on a file
  // without any compressed data.
  ASSERT_GT(compressed.size(), 4);
  EXPECT_TRUE(compressed.endsWith("VUXO"));
  EXPECT_LT(compressed.size(), image.size());
  EXPECT_EQ(m_router->ReceivedImage(), compressed);
  // The length announced for the transfer counts the trailer too.
  EXPECT_EQ(m_transfer.ImageLength(), static_cast<std::uint32_t>(compressed.size()));
  EXPECT_EQ(m_operator.Logs().mid(0, 3),
            Lines({"Normal mode - compression active", "Downloading Inter.img ",
                   "Firmware version 1.2.3 ."}));
}

TEST_F(DownloadCommandTest, MerquonModeSendsTheConvertedImageUncompressed) {
  // The driver tests for non-zero, so 7 switches the mode on just as 1 would. It must be stored
  // before the command runs, since the driver reads it while building the request.
  m_settings.WriteProfileInt(kSettingsSection, kMerquonValue, 7);
  StartRouter(QStringLiteral("ready"));
  const QByteArray image = TaggedImage(3000);
  m_values.m_bCompress = true;
  DownloadSRecords(image);
  EXPECT_TRUE(m_finished);
  EXPECT_EQ(m_router->ReceivedImage(), image);
  EXPECT_EQ(m_operator.Logs().front(), QStringLiteral("Merquon mode - no compression\r\n"));
  EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("Inter.img"))));
}

TEST_F(DownloadCommandTest, BaseAddressIsKeptEvenWhenTheConversionFails) {
  m_settings.WriteProfileString(kSettingsSection, kBaseAddressValue, QStringLiteral("8000"));
  m_operator.QueueFile(WriteFile("fw.mot", "S1 broken\r\n"));
  m_operator.QueueBaseAddress(QStringLiteral("1f0000"));
  m_commands.OnDownload();
  // The stored 8000 is what the dialog offers; the 1f0000 entered there replaces it before the
  // conversion fails, and that failure does not undo it.
  EXPECT_TRUE(m_operator.Calls().contains(QStringLiteral("base-address: 8000")));
  EXPECT_EQ(m_operator.Boxes(), QStringList{"warning: Could not convert file"});
  EXPECT_EQ(m_settings.GetProfileString(kSettingsSection, kBaseAddressValue),
            QStringLiteral("1f0000"));
}

// What the request carries is never asked for: a dropped file (or the
// command line's) is sent without the file dialog, and an S-record file with
// its base address in the request is converted without the Base Address
// dialog, whose setting then stays as it was.
TEST_F(DownloadCommandTest, WhatTheRequestCarriesIsNotAskedFor) {
  struct Case {
    const char* name;
    const char* file;
    std::uint32_t at;  // where the S-records put the image; 0 for a binary image
    std::optional<QString> baseAddress;
  };
  // An address of 0 doubles as the mark for a binary file, so an S-record case in this table needs
  // a non-zero address.
  const Case cases[] = {
      {"a binary image", "fw.bin", 0, std::nullopt},
      {"an S-record file and its base address", "fw.mot", 0x10000, QStringLiteral("10000")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Differs from the 10000 in the request, so the last check would notice if the request's
    // address were stored.
    m_settings.WriteProfileString(kSettingsSection, kBaseAddressValue, QStringLiteral("8000"));
    // A new simulator for each pass, so that the received image cannot be the one from the pass
    // before.
    StartRouter(QStringLiteral("ready"));
    const QByteArray image = TaggedImage(5000);
    const QString path =
        WriteFile(QString::fromLatin1(c.file), c.at != 0 ? SRecordsOf(image, c.at) : image);
    m_operator.ClearCalls();
    m_operator.QueueAnswer(true);
    m_commands.OnDownload(Native(path), c.baseAddress);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(m_finished);
    EXPECT_EQ(m_router->ReceivedImage(), image);
    EXPECT_FALSE(m_operator.Calls().contains(QStringLiteral("choose-file")));
    // The calls are joined because a recorded base address call also carries the offered value,
    // which an exact match on the list entry would miss.
    EXPECT_FALSE(m_operator.Calls().join(QString()).contains(QStringLiteral("base-address")));
    EXPECT_EQ(m_settings.GetProfileString(kSettingsSection, kBaseAddressValue),
              QStringLiteral("8000"));
  }
}

// A front end without the image dialogs fills its requests whole: what is
// still missing stops the command, as a cancelled dialog does.
TEST_F(DownloadCommandTest, WithoutImageDialogsWhatTheRequestLacksStopsTheCommand) {
  // Built without the third argument that the fixture's own command core receives, which is what
  // leaves this one without image dialogs.
  TransferCommands commands(m_operator, m_settings);
  const QString binary = WriteFile("fw.bin", TaggedImage(2000));
  const QString sRecords = WriteFile("fw.mot", SRecordsOf(TaggedImage(2000), 0));
  struct Case {
    const char* name;
    std::optional<QString> file;
    std::optional<QString> baseAddress;
    bool prepared;
  };
  const Case cases[] = {
      {"no file", std::nullopt, std::nullopt, false},
      {"an S-record file without its base address", sRecords, std::nullopt, false},
      {"an S-record file and its base address", sRecords, QStringLiteral("0"), true},
      {"a binary image", binary, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_operator.ClearCalls();
    DownloadRequest request;
    request.host = QStringLiteral("127.0.0.1");
    request.port = 2222;
    if (c.file) request.imageFile = Native(*c.file);
    request.baseAddress = c.baseAddress;
    // Download only prepares the transfer and nothing here starts it, so no router has to listen
    // on port 2222.
    const CommandResult result = commands.Download(request);
    EXPECT_EQ(result.Prepared(), c.prepared);
    if (!c.prepared) {
      EXPECT_EQ(result.outcome.ending, Ending::Stopped);
      EXPECT_TRUE(m_operator.Boxes().isEmpty());
      EXPECT_TRUE(m_operator.DownloadEnabled());
    }
  }
}

TEST_F(DownloadCommandTest, DryRunPreparesAndVerifiesWithoutTouchingTheUsersFiles) {
  m_commands.SetDryRun(true);
  // An empty host stops a real download with a warning, but a dry run connects to nothing and must
  // get past it.
  m_values.m_strHost.clear();
  m_values.m_bCompress = true;
  const QByteArray image = TaggedImage(4000, {2, 5, 9});
  // A converted image and an "Inter.img" of earlier runs stay as they are.
  const QString converted = WriteFile("fw.img", "kept");
  const QString inter = WriteFile("Inter.img", "kept too");
  m_operator.QueueFile(WriteFile("fw.mot", SRecordsOf(image, 0)));
  m_operator.QueueBaseAddress(QStringLiteral("0"));
  m_commands.OnDownload();
  ASSERT_TRUE(m_commands.DryRunResult().has_value());
  const auto& result = *m_commands.DryRunResult();
  EXPECT_EQ(result.path, QStringLiteral("Inter.img"));
  // Compressing the same bytes in memory gives the expected length independently of the command,
  // which must leave the Inter.img on disk alone.
  const auto compressed =
      CompressImageBytes(std::span(reinterpret_cast<const std::uint8_t*>(image.constData()),
                                   static_cast<std::size_t>(image.size())));
  ASSERT_TRUE(compressed.has_value());
  EXPECT_EQ(result.length, compressed->size());
  EXPECT_TRUE(result.compressed);
  EXPECT_TRUE(result.verified);
  EXPECT_EQ(result.versionText, QStringLiteral("Firmware version 2.5.9 ."));
  EXPECT_EQ(ReadFile(converted), QByteArray("kept"));
  EXPECT_EQ(ReadFile(inter), QByteArray("kept too"));
  // The three entries are fw.mot, fw.img and Inter.img. Hidden files are counted as well, so a
  // leftover temporary file would show up.
  EXPECT_EQ(
      QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
      3);
  EXPECT_FALSE(m_transfer.IsConnected());
  EXPECT_TRUE(m_operator.DownloadEnabled());
}

}  // namespace
}  // namespace zentrova::test
