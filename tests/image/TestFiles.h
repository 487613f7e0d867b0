/*
 * Gives a test its own folder, created before the test body and deleted with its contents
 * afterwards, plus helpers that write and read whole files in binary.
 */
#pragma once

// Real files in a private temporary folder, removed with the fixture.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace zentrova::test {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zentrova-image-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the folder's real name is in pattern after
    // the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  std::string PathOf(std::string_view name) const { return (m_dir / name).string(); }

  std::string Write(std::string_view name, std::string_view content) const {
    const std::string path = PathOf(name);
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    return path;
  }

  static std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path m_dir;
};

}  // namespace zentrova::test
