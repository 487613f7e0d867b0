#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "image/ImageFile.h"
#include "image/ImageHeader.h"
#include "res/Texts.h"
#include "tests/image/TestFiles.h"

namespace zentrova {
namespace {

using namespace std::literals;

// A header: eight bytes of name, `tag` at offset 8, then the version bytes.
std::string Header(std::string_view tag, std::string_view version = "\x03\x00\x01"sv) {
  return std::string("KORVANE\0", 8) + std::string(tag) + std::string(version);
}

// Holds `path` open under a flock of the given kind, as another program would.
class LockHolder {
 public:
  LockHolder(const std::string& path, int lock) : fd_(::open(path.c_str(), O_RDONLY)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, lock | LOCK_NB), 0);
  }
  ~LockHolder() { ::close(fd_); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  int fd_;
};

class ImageHeaderTest : public test::TempDirTest {
 protected:
  ImageHeader header_;
};

TEST_F(ImageHeaderTest, TagMustStandExactlyAtOffsetEight) {
  struct Case {
    const char* name;
    std::string content;
    bool tagged;
  };
  const Case cases[] = {
      {"tag and version", Header("REV-") + std::string(2000, 'x'), true},
      {"exactly 15 bytes", Header("REV-"), true},
      {"14 bytes: the last version number missing", Header("REV-").substr(0, 14), false},
      {"12 bytes: the tag and no version", Header("REV-").substr(0, 12), false},
      {"lower case", Header("rev-"), false},
      {"underscore for hyphen", Header("REV_"), false},
      {"tag one byte late", Header(" REV-"), false},
      {"tag one byte early", Header("REV-").substr(1), false},
      {"empty file", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(header_.ReadImageHeader(Write("image.bin", c.content), FileShare::Exclusive));
    EXPECT_EQ(header_.HasImageTag(), c.tagged);
  }
}

TEST_F(ImageHeaderTest, ShortFileAfterATaggedOneFailsTheTagTest) {
  ASSERT_TRUE(header_.ReadImageHeader(Write("good.bin", Header("REV-")), FileShare::Shared));
  ASSERT_TRUE(header_.HasImageTag());
  ASSERT_TRUE(header_.ReadImageHeader(Write("short.bin", "KORVANE\0RE"sv), FileShare::Shared));
  EXPECT_FALSE(header_.HasImageTag());
  EXPECT_EQ(header_.Buffer()[12], 0);
}

TEST_F(ImageHeaderTest, VersionTextInBothLanguages) {
  ASSERT_TRUE(header_.ReadImageHeader(Write("image.bin", Header("REV-", "\x00\x0a\xff"sv)),
                                      FileShare::Exclusive));
  EXPECT_EQ(header_.FormatVersionText(Language::English), "Firmware version 0.10.255 .");
  EXPECT_EQ(header_.FormatVersionText(Language::Japanese),
            "ファームウェアのバージョンは 0.10.255 です。");
  EXPECT_EQ(header_.FormatVersionText(), "Firmware version 0.10.255 .");  // LANG=C
}

TEST_F(ImageHeaderTest, ExclusiveOpenIsRefusedWhileAnotherOpenerHoldsTheFile) {
  const std::string path = Write("image.bin", Header("REV-"));
  {
    const LockHolder reader(path, LOCK_SH);
    EXPECT_FALSE(header_.ReadImageHeader(path, FileShare::Exclusive));
    EXPECT_EQ(FileErrorText(static_cast<int>(FileErrorCauseFromErrno(header_.ReadError()))),
              "Sharing violation\n");
    const OpenResult probe = ProbeImageFile(path, FileShare::Exclusive);
    EXPECT_FALSE(probe.ok);
    EXPECT_EQ(FileErrorCauseFromErrno(probe.error), FileErrorCause::SharingViolation);
    EXPECT_TRUE(header_.ReadImageHeader(path, FileShare::Shared));
  }
  {
    const LockHolder writer(path, LOCK_EX);
    EXPECT_FALSE(header_.ReadImageHeader(path, FileShare::Shared));
    EXPECT_FALSE(ProbeImageFile(path, FileShare::Shared).ok);
  }
  EXPECT_TRUE(header_.ReadImageHeader(path, FileShare::Exclusive));
}

TEST_F(ImageHeaderTest, ProbeTakesTheSizeOrTheCauseOfTheFailure) {
  const OpenResult image = ProbeImageFile(Write("image.bin", Header("REV-")), FileShare::Exclusive);
  EXPECT_TRUE(image.ok);
  EXPECT_EQ(image.size, 15u);

  struct Case {
    const char* name;
    std::string path;
    FileErrorCause cause;
  };
  const Case cases[] = {
      {"missing file", PathOf("missing.bin"), FileErrorCause::FileNotFound},
      {"a folder", dir_.string(), FileErrorCause::AccessDenied},
      {"under a file", PathOf("image.bin/x"), FileErrorCause::BadPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OpenResult probe = ProbeImageFile(c.path, FileShare::Exclusive);
    EXPECT_FALSE(probe.ok);
    EXPECT_EQ(FileErrorCauseFromErrno(probe.error), c.cause);
    header_.ReadImageHeader(Write("image.bin", Header("REV-")), FileShare::Shared);
    EXPECT_FALSE(header_.ReadImageHeader(c.path, FileShare::Shared));
    EXPECT_EQ(FileErrorCauseFromErrno(header_.ReadError()), c.cause);
    EXPECT_FALSE(header_.HasImageTag());
  }
}

TEST_F(ImageHeaderTest, FifosAndDevicesAreRefusedWithoutWaitingForAWriter) {
  const std::string fifo = PathOf("fifo.img");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    const ImageFile file(path, FileShare::Shared);  // would block in open(2) on the FIFO
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Error(), kErrorNotRegularFile);
  }
}

}  // namespace
}  // namespace zentrova
