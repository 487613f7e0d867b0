// zentrova-cli info and convert, run as a user runs them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/image/TestFiles.h"
#include "tests/support/SRecordText.h"

namespace zentrova {
namespace {

using namespace std::literals;

// The outcome of one run, with both streams held as text, so a later run that overwrites the
// capture files does not change it.
struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// Run sends the program's streams to cli.out and cli.err in the temporary folder and reads them
// back through Slurp. The two names are the same for each run, so a test's own files must not use
// them.
class CliTest : public test::TempDirTest {
 protected:
  // Runs zentrova-cli with `args` (shell words) in the temporary folder.
  CliRun Run(const std::string& args) const {
    // The environment has to name the folder of the built program. A function that returns a value
    // cannot use ASSERT_NE, so a missing variable is recorded as a failure and replaced by ""
    // below, since a std::string must not be built from a null pointer.
    const char* binDir = std::getenv("ZENTROVA_BIN_DIR");
    EXPECT_NE(binDir, nullptr);
    // The quotes keep a folder name with spaces in one piece. `args` stays unquoted so that the
    // shell splits it into words; a caller with a path of its own quotes it, as the sample test
    // does. With && the program does not start if the cd fails.
    const std::string command = "cd '" + m_dir.string() + "' && '" +
                                std::string(binDir ? binDir : "") + "/zentrova-cli' " + args +
                                " >cli.out 2>cli.err";
    const int status = std::system(command.c_str());
    // std::system gives a wait status and not the exit code, so the code is unpacked here. -1
    // marks a shell that did not exit normally and matches no status expected in these tests.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp("cli.out"), Slurp("cli.err")};
  }

  // Binary mode keeps the bytes as written; a file that cannot be opened reads as an empty string.
  std::string Slurp(std::string_view name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(CliTest, InfoPrintsTheVersionOrRefusesTheFile) {
  // The sv suffix keeps the length of the literal; as a plain C string the content would end at
  // the NUL after KORVANE. The last three bytes, 00 0A FF, are the version 0.10.255.
  Write("good.img", "KORVANE\0REV-\x00\x0a\xff"sv);
  Write("untagged.img", "KORVANE\0rev-\x00\x0a\xff"sv);
  struct Case {
    const char* name;
    std::string args;
    int status;
    std::string out;
    std::string errPart;
  };
  // Status 1 is for a file that cannot be used, 2 for a command line that cannot be.
  const Case cases[] = {
      {"tagged image", "info good.img", 0, "Firmware version 0.10.255 .\n", ""},
      {"no tag", "info untagged.img", 1, "", "Error in file format\n"},
      {"missing file", "info missing.img", 1, "", "missing.img: File not found"},
      {"no argument", "info", 2, "",
       "zentrova-cli info: name one IMAGE (see 'zentrova-cli info --help')\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    // Standard error is searched for a part, not compared whole. An empty part is found at
    // position 0, so the tagged image row asks nothing of standard error.
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
  }
}

TEST_F(CliTest, ConvertWritesTheFirmwareImageBesideTheSource) {
  std::filesystem::create_directory(m_dir / "Images");
  const std::vector<std::uint8_t> data = {0xDE, 0xAD, 0xBE, 0xEF};
  // With base 0x10000 the record at 0x10004 lands at offset 4, so four zero bytes come before DE
  // AD BE EF. The address needs more than 16 bits, hence an S2 record.
  Write("Images/FW.MOT", test::DataRecordLine(2, 0x10004, data) + "\r\nS9030000FC\r\n");

  const CliRun run = Run("convert --base-address 10000 Images/FW.MOT");
  EXPECT_EQ(run.status, 0) << run.err;
  // The file name is put in lower case and its folder is not: Images/FW.MOT becomes Images/fw.img.
  EXPECT_EQ(run.out, "Images/fw.img\n");
  EXPECT_EQ(ReadBytes(PathOf("Images/fw.img")),
            (std::vector<std::uint8_t>{0, 0, 0, 0, 0xDE, 0xAD, 0xBE, 0xEF}));
}

TEST_F(CliTest, BundledSRecordSampleConvertsIntoTheBundledImage) {
  const char* testData = std::getenv("ZENTROVA_TEST_DATA");
  // Stops the test here, because a path must not be built from a null pointer.
  ASSERT_NE(testData, nullptr);
  // <source>/tests/data -> <source>/samples, lexically (tests/data need not exist).
  const std::filesystem::path samples =
      std::filesystem::path(testData).parent_path().parent_path() / "samples";
  const CliRun run = Run("convert --base-address 0 '" + (samples / "sample-firmware.mot").string() +
                         "' --output sample.img");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(PathOf("sample.img")), ReadBytes((samples / "sample-firmware.img").string()));
  EXPECT_EQ(Run("info sample.img").out, "Firmware version 3.0.1 .\n");
}

TEST_F(CliTest, ConvertModulePrintsItsLowestAddress) {
  const std::vector<std::uint8_t> data = {1, 2};
  // The higher address comes first, so taking the first record's address as the lowest would fail.
  Write("module.mot", test::DataRecordLine(1, 0x8000, data) + "\n" +
                          test::DataRecordLine(1, 0x4000, data) + "\n");
  const CliRun run = Run("convert --module module.mot");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "inter.img\nLowest address: 4000\n");
  // The image runs from the lowest address to the last byte written: 0x8002 - 0x4000 = 0x4002
  // bytes.
  EXPECT_EQ(ReadBytes(PathOf("inter.img")).size(), 0x4002u);
}

TEST_F(CliTest, ConvertFailuresAndWrongUsage) {
  // One S5 record serves both modes: the firmware mode does not accept the type, and the module
  // mode finds no data record.
  Write("bad.mot", "S5030001FB\n");
  struct Case {
    const char* name;
    std::string args;
    int status;
    std::string errPart;
  };
  // The usage rows expect status 2 even where the source does not exist, as with bad.txt.
  const Case cases[] = {
      {"S5 in firmware", "convert --base-address 0 bad.mot", 1, "Could not convert file\n"},
      {"missing source", "convert --module missing.mot --output x.img", 1,
       "Could not convert file\n"},
      {"module without data", "convert --module bad.mot", 1, "Could not convert file\n"},
      {"neither mode", "convert bad.mot", 2, "convert: name --base-address HEX"},
      {"both modes", "convert --module --base-address 0 bad.mot", 2,
       "convert: --module or --base-address, not both"},
      {"no source", "convert --module", 2, "convert: name one SOURCE"},
      {"unknown option", "convert --module --fast bad.mot", 2, "convert: unknown option '--fast'"},
      {"default output needs .mot", "convert --base-address 0 bad.txt", 2, "--output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
  }
  // Help that was asked for is a success and goes to standard output.
  const CliRun help = Run("convert --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("leaves an existing output as it was"), std::string::npos);
}

}  // namespace
}  // namespace zentrova
