// zentrova-cli compress: the file the Download command would send.

#include "lzh/CompressImage.h"
#include "tests/cli/CliFixture.h"
#include "tests/support/SRecordText.h"

namespace zentrova::test {
namespace {

using CompressCommandTest = CliTest;

// The library's CompressImage, called directly with full paths, makes the reference file; the
// command must then give the same bytes both under its default name and under a chosen one.
TEST_F(CompressCommandTest, WritesWhatCompressImageWrites) {
  Write("image.img", TaggedImage(30000));
  ASSERT_TRUE(CompressImage(m_dir.filePath("image.img").toStdString(),
                            m_dir.filePath("expected.img").toStdString()));

  // No --output here, so the result goes to Inter.img in the current folder, which the fixture
  // sets to the test's own folder for the length of the run.
  const Result plain = Cli({"compress", "image.img"});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_EQ(Read("Inter.img"), Read("expected.img")) << "default output name";
  EXPECT_EQ(plain.err, "") << "quiet without --verbose";

  const Result verbose = Cli({"compress", "image.img", "--output", "other.img", "--verbose"});
  EXPECT_EQ(verbose.exitCode, 0);
  EXPECT_EQ(Read("other.img"), Read("expected.img"));
  // Progress goes to standard error, the memory line first. Only its start and end are matched, so
  // the number of dots in between stays free.
  EXPECT_TRUE(verbose.err.startsWith(QStringLiteral("使用メモリ:"))) << verbose.err.toStdString();
  EXPECT_TRUE(verbose.err.endsWith(QStringLiteral(".\n"))) << "dots, then the line ends";
}

// `--verbose | head`: the reader goes away while the dots are still being
// written. The compression goes on to the end; the output is whole and no
// temporary file is left behind.
TEST_F(CompressCommandTest, AReaderThatStopsEarlyLeavesAWholeOutput) {
  // 0x1F0000 is 2,031,616 bytes, enough work for progress to be still coming after head has taken
  // its single byte and closed the pipe.
  Write("image.img", TaggedImage(0x1F0000));
  ASSERT_TRUE(CompressImage(m_dir.filePath("image.img").toStdString(),
                            m_dir.filePath("expected.img").toStdString()));
  // A sh pipeline ends with the status of its last command, here head, so it is the comparison of
  // the files below that shows the compression ran to its end.
  const Result piped =
      Shell("\"$CLI\" compress image.img --output out.img --verbose 2>&1 | head -c 1 >/dev/null");
  EXPECT_EQ(piped.exitCode, 0) << piped.err.toStdString();
  EXPECT_EQ(Read("out.img"), Read("expected.img"));
  // QDir::Hidden makes a leftover with a leading dot show up too; the list comes sorted by name.
  EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({"expected.img", "image.img", "out.img"}));
}

// Status 1 stands for a run that failed, 2 for arguments that make no valid command.
TEST_F(CompressCommandTest, ReportsFailureAndWrongUsage) {
  struct Case {
    const char* name;
    QStringList arguments;
    int expectedStatus;
  };
  // No a.img or b.img is ever written, so 2 instead of 1 also shows that usage is judged before a
  // source is opened.
  const Case cases[] = {
      {"missing source", {"compress", "missing.img"}, 1},
      {"no source", {"compress"}, 2},
      {"two sources", {"compress", "a.img", "b.img"}, 2},
      {"unknown option", {"compress", "a.img", "--fast"}, 2},
      {"--output without a name", {"compress", "a.img", "--output"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result result = Cli(c.arguments);
    EXPECT_EQ(result.exitCode, c.expectedStatus);
    EXPECT_NE(result.err, "");
  }
  EXPECT_FALSE(QFile::exists(m_dir.filePath("Inter.img")));
}

}  // namespace
}  // namespace zentrova::test

namespace zentrova::test {
namespace {

TEST_F(CompressCommandTest, ADashAsOutputIsStandardOutputForEveryCommandThatWrites) {
  Write("fw.img", TaggedImage(20000));
  const QByteArray converted = TaggedImage(3000);
  QByteArray mot;
  // S3 records of 32 bytes from address 0, to agree with --base-address 0 below: 3000 bytes give
  // 93 full records and a last one of 24, as mid() stops at the end.
  for (int offset = 0; offset < converted.size(); offset += 32) {
    const QByteArray piece = converted.mid(offset, 32);
    mot += QByteArray::fromStdString(
               DataRecordLine(3, static_cast<unsigned>(offset),
                              std::vector<std::uint8_t>(piece.begin(), piece.end()))) +
           "\n";
  }
  Write("fw.mot", mot);
  // Each command writes once to a named file and once to "-", which the shell redirects. The
  // closing test fails the script if a file really called "-" was made.
  const Result result = Shell(QStringLiteral(
      "set -e\n"
      "\"$CLI\" compress fw.img --output c.img && \"$CLI\" compress fw.img --output - >c-dash.img\n"
      "\"$CLI\" decompress c.img --output d.img && \"$CLI\" decompress c.img --output - "
      ">d-dash.img\n"
      "\"$CLI\" convert --base-address 0 fw.mot --output m.img\n"
      "\"$CLI\" convert --base-address 0 fw.mot --output - >m-dash.img\n"
      "test ! -e ./-\n"));
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
  for (const char* name : {"c", "d", "m"}) {
    SCOPED_TRACE(name);
    const QString plain = QString::fromLatin1(name);
    // Read gives an empty array for a file that is missing, so without this check two absent
    // outputs would compare as equal.
    EXPECT_FALSE(Read(plain + ".img").isEmpty());
    EXPECT_EQ(Read(plain + "-dash.img"), Read(plain + ".img"));
  }
}

TEST_F(CompressCommandTest, ADashAsInputIsStandardInputForInfoAndDecompress) {
  const QByteArray image = TaggedImage(20000);
  Write("fw.img", image);
  ASSERT_EQ(Cli({"compress", "fw.img", "--output", "c.img"}).exitCode, 0);
  struct Case {
    const char* name;
    QString script;
    int status;
    QString outPart;  // standard output holds it (all of it when `whole`)
    bool whole;
    QString errPart;
  };
  const Case cases[] = {
      {"info of a piped compressed image", "cat c.img | \"$CLI\" info -", 0,
       "Firmware version 3.0.1 .\nCompressed (-lh5-): ", false, ""},
      {"info of a redirected image", "\"$CLI\" info - <fw.img", 0, "Firmware version", false, ""},
      {"decompress from a pipe into standard output",
       "cat c.img | \"$CLI\" decompress - >d.img && cmp d.img fw.img && echo same", 0, "same\n",
       true, ""},
      {"a piped stream that is not compressed", "printf 'not an image' | \"$CLI\" decompress -", 1,
       "", true, "standard input is not a valid compressed image"},
      {"a stream past the bound is refused, not held",
       "head -c 70000000 /dev/zero | \"$CLI\" info -", 1, "", true, "cannot open standard input"},
      {"standard input named twice", "\"$CLI\" info - - </dev/null", 2, "", true, "once only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result result = Shell(c.script);
    EXPECT_EQ(result.exitCode, c.status) << result.err.toStdString();
    if (c.whole) {
      EXPECT_EQ(result.out, c.outPart);
    } else {
      EXPECT_TRUE(result.out.startsWith(c.outPart)) << result.out.toStdString();
    }
    // Every text contains the empty string, so a case with an empty errPart leaves standard error
    // unchecked.
    EXPECT_TRUE(result.err.contains(c.errPart)) << result.err.toStdString();
  }
  // Neither the dash itself nor an output name built from it may have been taken as a file in the
  // folder.
  EXPECT_FALSE(QFile::exists(m_dir.filePath("-")));
  EXPECT_FALSE(QFile::exists(m_dir.filePath("-.decoded.img")));
}

}  // namespace
}  // namespace zentrova::test
