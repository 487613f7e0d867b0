// The compressed image file, on real files in a temporary folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "TestData.h"
#include "lzh/CompressImage.h"

namespace zentrova {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// These tests run CompressImage on real files and compare the output file byte for byte, then
// check DecodesToImage on buffers in memory. The fixture gives each test its own folder, where a
// source is written, compressed to Inter.img and read back. Expected files are a compressed stream
// followed by the four trailer bytes. The last test needs no folder and so does not use the
// fixture.
class CompressImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Test name and process id together keep tests that run at the same time out of each other's
    // folders.
    m_dir = fs::temp_directory_path() /
            (std::string("zentrova_lzh_") + info->name() + "_" + std::to_string(::getpid()));
    // A process id can come round again, so a folder left by a killed run is emptied first.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  fs::path Write(const std::string& name, const Bytes& bytes) {
    const fs::path path = m_dir / name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // A file that can't be opened reads as empty, so a missing output shows up as a mismatch.
  static Bytes Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  static Bytes WithTrailer(Bytes stream) {
    for (const char c : std::string("VUXO")) stream.push_back(static_cast<std::uint8_t>(c));
    return stream;
  }

  fs::path m_dir;
};

TEST_F(CompressImageTest, WritesTheStreamAndTheTrailer) {
  struct Case {
    const char* name;
    Bytes source;
    Bytes expected;
  };
  const Case cases[] = {
      {"empty source: the trailer alone", {}, test::FromText("VUXO")},
      {"abcabcabc: 11 stream bytes and the trailer", test::FromText("abcabcabc"),
       WithTrailer({0x00, 0x04, 0x28, 0x05, 0x30, 0x41, 0x37, 0x91, 0x70, 0x21, 0xb0})},
      {"a large image", test::Text(100000), WithTrailer(test::Compress(test::Text(100000)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = Write("image.img", c.source);
    const fs::path output = m_dir / "Inter.img";
    ASSERT_TRUE(CompressImage(source.string(), output.string()));
    EXPECT_EQ(Read(output), c.expected);
  }
}

TEST_F(CompressImageTest, SecondRunLeavesOnlyItsOwnResult) {
  const fs::path output = m_dir / "Inter.img";
  ASSERT_TRUE(CompressImage(Write("big.img", test::Text(50000)).string(), output.string()));
  ASSERT_TRUE(CompressImage(Write("small.img", test::FromText("A")).string(), output.string()));
  // One item takes 16 + 10 + 18 + 8 = 52 bits, padded to 7 bytes. With the trailer the file has 11
  // bytes, and anything left of the longer first result would break the equality.
  EXPECT_EQ(Read(output), WithTrailer({0x00, 0x01, 0x00, 0x00, 0x04, 0x10, 0x00}));
}

TEST_F(CompressImageTest, FailsSilentlyAndLeavesThePreviousFile) {
  const fs::path output = Write("Inter.img", test::FromText("previous"));
  const fs::path source = Write("image.img", test::FromText("abc"));
  std::ostringstream log;
  EXPECT_FALSE(CompressImage((m_dir / "missing.img").string(), output.string(), &log));
  EXPECT_FALSE(
      CompressImage(source.string(), (m_dir / "no-such-dir" / "Inter.img").string(), &log));
  EXPECT_FALSE(CompressImage(m_dir.string(), output.string(), &log)) << "a folder is no image";
  EXPECT_EQ(log.str(), "");
  // One check after all three calls is enough, as a change made by any of them would remain.
  EXPECT_EQ(Read(output), test::FromText("previous"));
}

TEST_F(CompressImageTest, DiagnosticsReceiveTheMemoryLineAndTheDots) {
  const fs::path source = Write("image.img", test::Text(20000));
  std::ostringstream log;
  ASSERT_TRUE(CompressImage(source.string(), (m_dir / "Inter.img").string(), &log));
  EXPECT_EQ(log.str(), "使用メモリ:4605+3224+174814+16384=199027バイト\n...");
}

// The check before a compressed image is sent: only the exact image passes.
TEST(DecodesToImage, OnlyTheExactImagePasses) {
  const Bytes image = test::Text(20000);
  const std::optional<Bytes> compressed = CompressImageBytes(image);
  ASSERT_TRUE(compressed.has_value());
  EXPECT_TRUE(DecodesToImage(*compressed, image));

  Bytes other = image;
  // The size stays equal, so only a comparison of the contents can reject this one.
  other[12345] ^= 1;
  Bytes longer = image;
  longer.push_back('x');
  const Bytes shorter(image.begin(), image.end() - 1);
  Bytes damaged = *compressed;
  damaged[damaged.size() / 2] ^= 0x10;
  struct Case {
    const char* name;
    // References suffice here because the named buffers above outlive the loop.
    const Bytes& compressed;
    const Bytes& image;
  };
  for (const Case& c : {Case{"one bit of the image differs", *compressed, other},
                        Case{"the image is one byte longer", *compressed, longer},
                        Case{"the image is one byte shorter", *compressed, shorter},
                        Case{"the stream is damaged", damaged, image}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DecodesToImage(c.compressed, c.image));
  }
}

}  // namespace
}  // namespace zentrova
