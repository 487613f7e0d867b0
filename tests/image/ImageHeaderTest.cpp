/*
 * Tests how an image's header is read and how opening an image can fail, with real files in a
 * temporary folder. ImageHeader reads a file, then answers for its tag and version text;
 * ProbeImageFile and ImageFile are held to the same opening rules. Failures come back as error
 * numbers, which FileErrorCauseFromErrno turns into causes. One ImageHeader serves a whole test,
 * so several tests also show that a later read leaves nothing of an earlier file behind.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "image/FileErrorCause.h"
#include "image/ImageFile.h"
#include "image/ImageHeader.h"
#include "res/Texts.h"
#include "tests/image/TestFiles.h"

namespace zentrova {
namespace {

using namespace std::literals;

// A header: eight bytes of name, `tag` at offset 8, then the version bytes.
std::string Header(std::string_view tag, std::string_view version = "\x03\x00\x01"sv) {
  // The length 8 is given because the literal holds a NUL: without it the name would be 7
  // characters long and the tag would start at offset 7. A four-byte tag and the default version
  // make 8 + 4 + 3 = 15 bytes.
  return std::string("KORVANE\0", 8) + std::string(tag) + std::string(version);
}

// Holds `path` open under a flock of the given kind, as another program would.
class LockHolder {
 public:
  // A flock belongs to the open file description, so this separate open conflicts with the code
  // under test although both run in one process. LOCK_NB makes a lock that is already taken fail
  // at once instead of hanging the test.
  LockHolder(const std::string& path, int lock) : m_fd(::open(path.c_str(), O_RDONLY)) {
    EXPECT_GE(m_fd, 0);
    EXPECT_EQ(::flock(m_fd, lock | LOCK_NB), 0);
  }
  // Closing the descriptor releases the lock, so the holder's scope is the time the file is
  // locked.
  ~LockHolder() { ::close(m_fd); }
  // A copy would close the same descriptor a second time.
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  int m_fd;
};

class ImageHeaderTest : public test::TempDirTest {
 protected:
  ImageHeader m_header;
};

TEST_F(ImageHeaderTest, TagMustStandExactlyAtOffsetEight) {
  struct Case {
    const char* name;
    std::string content;
    bool tagged;
  };
  // The tag counts when the three version bytes behind it are there too: 15 bytes pass, 14 do not.
  // The shifted rows show that the tag is not searched for.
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
    // Reading succeeds for short files and even an empty one; it is the tag test that turns them
    // down. The exclusive open in each round also shows that the round before left no lock on
    // image.bin.
    ASSERT_TRUE(m_header.ReadImageHeader(Write("image.bin", c.content), FileShare::Exclusive));
    EXPECT_EQ(m_header.HasImageTag(), c.tagged);
  }
}

TEST_F(ImageHeaderTest, ShortFileAfterATaggedOneFailsTheTagTest) {
  ASSERT_TRUE(m_header.ReadImageHeader(Write("good.bin", Header("REV-")), FileShare::Shared));
  ASSERT_TRUE(m_header.HasImageTag());
  // Ten bytes, ending in "RE". If the buffer kept the earlier file's bytes from offset 10 on, they
  // would complete the tag to "REV-" and the short file would pass.
  ASSERT_TRUE(m_header.ReadImageHeader(Write("short.bin", "KORVANE\0RE"sv), FileShare::Shared));
  EXPECT_FALSE(m_header.HasImageTag());
  // Offset 12 held the version byte 3 of the first file.
  EXPECT_EQ(m_header.Buffer()[12], 0);
}

TEST_F(ImageHeaderTest, VersionTextInBothLanguages) {
  // The byte FF must print as 255, which a signed char would turn into -1.
  ASSERT_TRUE(m_header.ReadImageHeader(Write("image.bin", Header("REV-", "\x00\x0a\xff"sv)),
                                       FileShare::Exclusive));
  EXPECT_EQ(m_header.FormatVersionText(Language::English), "Firmware version 0.10.255 .");
  EXPECT_EQ(m_header.FormatVersionText(Language::Japanese),
            "ファームウェアのバージョンは 0.10.255 です。");
  EXPECT_EQ(m_header.FormatVersionText(), "Firmware version 0.10.255 .");  // LANG=C
}

TEST_F(ImageHeaderTest, ExclusiveOpenIsRefusedWhileAnotherOpenerHoldsTheFile) {
  const std::string path = Write("image.bin", Header("REV-"));
  {
    // A shared lock is enough to refuse an exclusive open, while another shared open still gets
    // in.
    const LockHolder reader(path, LOCK_SH);
    EXPECT_FALSE(m_header.ReadImageHeader(path, FileShare::Exclusive));
    EXPECT_EQ(FileErrorText(static_cast<int>(FileErrorCauseFromErrno(m_header.ReadError()))),
              "Sharing violation\n");
    const OpenResult probe = ProbeImageFile(path, FileShare::Exclusive);
    EXPECT_FALSE(probe.ok);
    EXPECT_EQ(FileErrorCauseFromErrno(probe.error), FileErrorCause::SharingViolation);
    EXPECT_TRUE(m_header.ReadImageHeader(path, FileShare::Shared));
  }
  {
    // Under an exclusive lock even a shared open is refused.
    const LockHolder writer(path, LOCK_EX);
    EXPECT_FALSE(m_header.ReadImageHeader(path, FileShare::Shared));
    EXPECT_FALSE(ProbeImageFile(path, FileShare::Shared).ok);
  }
  // Both holders are gone, and the refused attempts must not have left a lock of their own.
  EXPECT_TRUE(m_header.ReadImageHeader(path, FileShare::Exclusive));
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
  // The last row uses image.bin, a regular file written above, as if it were a folder.
  const Case cases[] = {
      {"missing file", PathOf("missing.bin"), FileErrorCause::FileNotFound},
      {"a folder", m_dir.string(), FileErrorCause::AccessDenied},
      {"under a file", PathOf("image.bin/x"), FileErrorCause::BadPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OpenResult probe = ProbeImageFile(c.path, FileShare::Exclusive);
    EXPECT_FALSE(probe.ok);
    EXPECT_EQ(FileErrorCauseFromErrno(probe.error), c.cause);
    // Loads a tagged header first, so the tag test below fails only if the refused read clears it.
    // The content is unchanged, and image.bin stays a file for the last row.
    m_header.ReadImageHeader(Write("image.bin", Header("REV-")), FileShare::Shared);
    EXPECT_FALSE(m_header.ReadImageHeader(c.path, FileShare::Shared));
    EXPECT_EQ(FileErrorCauseFromErrno(m_header.ReadError()), c.cause);
    EXPECT_FALSE(m_header.HasImageTag());
  }
}

TEST_F(ImageHeaderTest, FifosAndDevicesAreRefusedWithoutWaitingForAWriter) {
  const std::string fifo = PathOf("fifo.img");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The FIFO would hold up a plain open; /dev/null would open at once and has to be refused for
  // what it is.
  for (const std::string& path : {fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    const ImageFile file(path, FileShare::Shared);  // would block in open(2) on the FIFO
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Error(), kErrorNotRegularFile);
  }
}

// EWOULDBLOCK is what a non-blocking flock reports for a file locked elsewhere, hence the sharing
// violation. EXDEV stands for the numbers without a cause of their own, which fall to Generic.
TEST(FileErrors, ErrnoMapsOntoCauses) {
  EXPECT_EQ(FileErrorCauseFromErrno(ENOENT), FileErrorCause::FileNotFound);
  EXPECT_EQ(FileErrorCauseFromErrno(ENOTDIR), FileErrorCause::BadPath);
  EXPECT_EQ(FileErrorCauseFromErrno(EACCES), FileErrorCause::AccessDenied);
  EXPECT_EQ(FileErrorCauseFromErrno(EMFILE), FileErrorCause::TooManyOpenFiles);
  EXPECT_EQ(FileErrorCauseFromErrno(EWOULDBLOCK), FileErrorCause::SharingViolation);
  EXPECT_EQ(FileErrorCauseFromErrno(ENOSPC), FileErrorCause::DiskFull);
  EXPECT_EQ(FileErrorCauseFromErrno(EXDEV), FileErrorCause::Generic);
}

}  // namespace
}  // namespace zentrova
