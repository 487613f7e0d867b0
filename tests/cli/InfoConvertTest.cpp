// zentrova-cli info and convert.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <vector>

#include "tests/cli/CliFixture.h"
#include "tests/support/SRecordText.h"

namespace zentrova::test {
namespace {

using InfoConvertTest = CliTest;

// The length comes from the string itself, so zero bytes inside the text survive; the cast is
// there because QByteArray counts in a signed type. The S-record helpers give std::string while
// the fixture's Write takes Qt's bytes.
QByteArray FromString(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Each row is one run of info with at most one file. Standard output is compared whole, the error
// text only for a part it must contain, so a row with an empty part leaves the error text open.
TEST_F(InfoConvertTest, InfoPrintsTheVersionOrRefusesTheFile) {
  // The length has to be given: a plain C string would end at the zero after KORVANE. The 15 bytes
  // are 8 for the name with its zero, 4 for REV- and 3 for the version, whose values 0, 10 and 255
  // print as 0.10.255.
  Write("good.img", QByteArray("KORVANE\0REV-\x00\x0a\xff", 15));
  // Only the case of the second word differs from good.img, so this file is refused only while the
  // tag is matched by case.
  Write("untagged.img", QByteArray("KORVANE\0rev-\x00\x0a\xff", 15));
  // Two data records between an S0 and an S9; and a file that only starts as one.
  Write("fw.mot", "S00600004844521B\n" +
                      FromString(DataRecordLine(2, 0x10000, std::vector<std::uint8_t>(16, 0xAA))) +
                      "\n" +
                      FromString(DataRecordLine(2, 0x10010, std::vector<std::uint8_t>(4, 0xBB))) +
                      "\nS9030000FC\n");
  // Begins with the letter S like a record does, yet no record follows.
  Write("text.mot", "Some notes, not records\n");
  struct Case {
    const char* name;
    QStringList arguments;
    int status;
    QString out;
    QString errPart;
  };
  // For fw.mot the totals cover the S2 records alone: 16 + 4 = 20 bytes, and the last address is
  // 0x10010 + 4 - 1 = 0x10013. The S0 and S9 lines add nothing. Status 1 is a file that cannot be
  // told, 2 a wrong command line.
  const Case cases[] = {
      {"tagged image", {"info", "good.img"}, 0, "Firmware version 0.10.255 .\n", ""},
      {"no tag", {"info", "untagged.img"}, 1, "", "Error in file format\n"},
      {"missing file", {"info", "missing.img"}, 1, "", "missing.img: File not found"},
      {"an S-record file says what it holds",
       {"info", "fw.mot"},
       0,
       "S-record file: 2 data records, 20 bytes from 10000 to 10013 (no image yet: "
       "zentrova-cli convert makes one)\n",
       ""},
      {"a text that is no S-record file", {"info", "text.mot"}, 1, "", "Error in file format\n"},
      {"no argument",
       {"info"},
       2,
       "",
       "zentrova-cli info: name one IMAGE (see 'zentrova-cli info --help')\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result run = Cli(c.arguments);
    EXPECT_EQ(run.exitCode, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_TRUE(run.err.contains(c.errPart)) << run.err.toStdString();
  }
}

// One failing file sits among three good ones, second in the list, so that the files after it show
// whether the run goes on.
TEST_F(InfoConvertTest, InfoTellsEveryFileItIsGivenAndEachAsJson) {
  Write("good.img", QByteArray("KORVANE\0REV-\x00\x0a\xff", 15));
  Write("untagged.img", QByteArray("KORVANE\0rev-\x00\x0a\xff", 15));
  Write("big.img", TaggedImage(20000));
  // Asserted rather than expected, because both runs of info below need c.img to exist.
  ASSERT_EQ(Cli({"compress", "big.img", "--output", "c.img"}).exitCode, 0);
  Write("fw.mot",
        FromString(DataRecordLine(2, 0x10000, std::vector<std::uint8_t>(16, 0xAA))) + "\n");
  const QStringList files{"good.img", "untagged.img", "c.img", "fw.mot"};

  // Each line starts with its file; one that cannot be told fails the run
  // but not the others.
  const Result text = Cli(QStringList{"info"} + files);
  // The untagged file alone causes this status.
  EXPECT_EQ(text.exitCode, 1);
  const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
  // Four lines, but not one for each file: good.img gives one, untagged.img none (its error goes
  // to the error output), c.img two and fw.mot one. The indexes below rest on this count, hence
  // the assertion.
  ASSERT_EQ(lines.size(), 4) << text.out.toStdString();
  EXPECT_EQ(lines[0], "good.img: Firmware version 0.10.255 .");
  EXPECT_EQ(lines[1], "c.img: Firmware version 3.0.1 .");
  EXPECT_TRUE(lines[2].startsWith("c.img: Compressed (-lh5-): ")) << lines[2].toStdString();
  EXPECT_TRUE(lines[3].startsWith("fw.mot: S-record file: 1 data records, 16 bytes from 10000"))
      << lines[3].toStdString();
  EXPECT_TRUE(text.err.contains("Error in file format")) << text.err.toStdString();

  // With --json a file that fails still gets an object on standard output, of kind "error". There
  // is therefore one line for each file, in the order given, and files[i] can be compared with
  // objects[i].
  const Result json = Cli(QStringList{"info", "--json"} + files);
  EXPECT_EQ(json.exitCode, 1);
  const QStringList objects = json.out.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(objects.size(), files.size()) << json.out.toStdString();
  QStringList kinds;
  for (int i = 0; i < objects.size(); ++i) {
    const QJsonObject object = QJsonDocument::fromJson(objects[i].toUtf8()).object();
    EXPECT_EQ(object["file"].toString(), files[i]);
    kinds << object["kind"].toString();
  }
  EXPECT_EQ(kinds, QStringList({"image", "error", "compressed", "s-record"}));
  const QJsonObject compressed = QJsonDocument::fromJson(objects[2].toUtf8()).object();
  EXPECT_EQ(compressed["version"].toString(), "3.0.1");
  // The size after decoding, that is the length of big.img, while "bytes" is the size of the
  // compressed file on disk.
  EXPECT_EQ(compressed["decodedBytes"].toInt(), 20000);
  EXPECT_EQ(compressed["bytes"].toInt(), static_cast<int>(Read("c.img").size()));
  const QJsonObject records = QJsonDocument::fromJson(objects[3].toUtf8()).object();
  EXPECT_EQ(records["lowestAddress"].toString(), "10000");
  // The last byte held, not the one after it: 0x10000 + 16 - 1 = 0x1000F. Addresses are JSON
  // strings in hexadecimal without a prefix.
  EXPECT_EQ(records["highestAddress"].toString(), "1000F");
}

TEST_F(InfoConvertTest, ConvertWritesTheFirmwareImageBesideTheSource) {
  ASSERT_TRUE(QDir(m_dir.path()).mkdir("Images"));
  const std::vector<std::uint8_t> data = {0xDE, 0xAD, 0xBE, 0xEF};
  // The record starts 4 bytes above the base address used below, and its lines end in CR LF, so
  // the run covers both the gap and the other line ending.
  Write("Images/FW.MOT", FromString(DataRecordLine(2, 0x10004, data) + "\r\nS9030000FC\r\n"));

  const Result run = Cli({"convert", "--base-address", "10000", "Images/FW.MOT"});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The default output stays in the source's folder and takes its name in lower case with .img:
  // FW.MOT gives fw.img.
  EXPECT_EQ(run.out, "Images/fw.img\n");
  // 0x10004 - 0x10000 = 4, so four zero bytes fill the gap before the data. The length 8 is given
  // because the expected bytes begin with zeros.
  EXPECT_EQ(Read("Images/fw.img"), QByteArray("\0\0\0\0\xDE\xAD\xBE\xEF", 8));
}

TEST_F(InfoConvertTest, BundledSRecordSampleConvertsIntoTheBundledImage) {
  // <source>/tests/data -> <source>/samples (tests/data need not exist).
  const QString samples = QDir::cleanPath(qEnvironmentVariable("ZENTROVA_TEST_DATA") +
                                          QStringLiteral("/../../samples"));
  const Result run = Cli({"convert", "--base-address", "0", samples + "/sample-firmware.mot",
                          "--output", "sample.img"});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  QFile bundled(samples + "/sample-firmware.img");
  ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
  // Compared byte for byte: a change to either bundled sample, or to how convert fills an image,
  // has to keep the two in step.
  EXPECT_EQ(Read("sample.img"), bundled.readAll());
  EXPECT_EQ(Cli({"info", "sample.img"}).out, "Firmware version 3.0.1 .\n");
}

TEST_F(InfoConvertTest, ConvertModulePrintsItsLowestAddress) {
  const std::vector<std::uint8_t> data = {1, 2};
  // The higher address comes first, so the lowest one has to be searched for and cannot be taken
  // from the first record.
  Write("module.mot", FromString(DataRecordLine(1, 0x8000, data) + "\n" +
                                 DataRecordLine(1, 0x4000, data) + "\n"));
  const Result run = Cli({"convert", "--module", "module.mot"});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, "inter.img\nLowest address: 4000\n");
  // The image spans from the lowest address to the end of the highest record: 0x8000 + 2 - 0x4000
  // = 0x4002 bytes, with the gap between the records included.
  EXPECT_EQ(Read("inter.img").size(), 0x4002);
}

TEST_F(InfoConvertTest, ConvertFailuresAndWrongUsage) {
  // An S5 record holds a count and no data. Its checksum is right (03 + 00 + 01 = 04, whose
  // complement is FB), so a refusal is about the record's type or the lack of data, not about a
  // damaged line.
  Write("bad.mot", "S5030001FB\n");
  struct Case {
    const char* name;
    QStringList arguments;
    int status;
    QString errPart;
  };
  // Status 1 stands for a conversion that was tried and failed, status 2 for a command line that
  // is refused. bad.txt is never written: its name alone must lead to the message about --output.
  const Case cases[] = {
      {"S5 in firmware",
       {"convert", "--base-address", "0", "bad.mot"},
       1,
       "Could not convert file\n"},
      {"missing source",
       {"convert", "--module", "missing.mot", "--output", "x.img"},
       1,
       "Could not convert file\n"},
      {"module without data", {"convert", "--module", "bad.mot"}, 1, "Could not convert file\n"},
      {"neither mode", {"convert", "bad.mot"}, 2, "convert: name --base-address HEX"},
      {"both modes",
       {"convert", "--module", "--base-address", "0", "bad.mot"},
       2,
       "convert: --module or --base-address, not both"},
      {"no source", {"convert", "--module"}, 2, "convert: name one SOURCE"},
      {"unknown option",
       {"convert", "--module", "--fast", "bad.mot"},
       2,
       "convert: unknown option '--fast'"},
      {"default output needs .mot", {"convert", "--base-address", "0", "bad.txt"}, 2, "--output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result run = Cli(c.arguments);
    EXPECT_EQ(run.exitCode, c.status);
    EXPECT_TRUE(run.err.contains(c.errPart)) << run.err.toStdString();
  }
  const Result help = Cli({"convert", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.contains("leaves an existing output as it was"));
}

}  // namespace
}  // namespace zentrova::test
