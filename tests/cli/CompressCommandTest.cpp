// zentrova-cli compress: the file the Download command would send.

#include "lzh/CompressImage.h"
#include "tests/cli/CliFixture.h"

namespace zentrova::test {
namespace {

using CompressCommandTest = CliTest;

TEST_F(CompressCommandTest, WritesWhatCompressImageWrites) {
  Write("image.img", TaggedImage(30000));
  ASSERT_TRUE(CompressImage(m_dir.filePath("image.img").toStdString(),
                            m_dir.filePath("expected.img").toStdString()));

  const Result plain = Cli({"compress", "image.img"});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_EQ(Read("Inter.img"), Read("expected.img")) << "default output name";
  EXPECT_EQ(plain.err, "") << "quiet without --verbose";

  const Result verbose = Cli({"compress", "image.img", "--output", "other.img", "--verbose"});
  EXPECT_EQ(verbose.exitCode, 0);
  EXPECT_EQ(Read("other.img"), Read("expected.img"));
  EXPECT_TRUE(verbose.err.startsWith(QStringLiteral("使用メモリ:"))) << verbose.err.toStdString();
  EXPECT_TRUE(verbose.err.endsWith(QStringLiteral(".\n"))) << "dots, then the line ends";
}

// `--verbose | head`: the reader goes away while the dots are still being
// written. The compression goes on to the end; the output is whole and no
// temporary file is left behind.
TEST_F(CompressCommandTest, AReaderThatStopsEarlyLeavesAWholeOutput) {
  Write("image.img", TaggedImage(0x1F0000));
  ASSERT_TRUE(CompressImage(m_dir.filePath("image.img").toStdString(),
                            m_dir.filePath("expected.img").toStdString()));
  const Result piped =
      Shell("\"$CLI\" compress image.img --output out.img --verbose 2>&1 | head -c 1 >/dev/null");
  EXPECT_EQ(piped.exitCode, 0) << piped.err.toStdString();
  EXPECT_EQ(Read("out.img"), Read("expected.img"));
  EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({"expected.img", "image.img", "out.img"}));
}

TEST_F(CompressCommandTest, ReportsFailureAndWrongUsage) {
  struct Case {
    const char* name;
    QStringList arguments;
    int expectedStatus;
  };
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
