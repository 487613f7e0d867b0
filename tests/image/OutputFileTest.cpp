#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "image/OutputFile.h"
#include "tests/image/TestFiles.h"

namespace zentrova {
namespace {

using namespace std::literals;

class OutputFileTest : public test::TempDirTest {
 protected:
  std::string Text(const std::string& path) const {
    const auto bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
  }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(m_dir),
                                                  std::filesystem::directory_iterator()));
  }
};

TEST_F(OutputFileTest, TheTargetChangesOnlyWhenTheWholeFileIsCommitted) {
  const std::string target = Write("out.img", "old");
  {
    OutputFile file(target);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.Write("new "sv));
    EXPECT_EQ(Text(target), "old") << "nothing shows before the commit";
    ASSERT_TRUE(file.Write("content"sv));
    ASSERT_TRUE(file.Commit());
    // The descriptor stays on the written file, whatever happens to the name.
    ImageFile written(file.TakeDescriptor(), FileShare::Exclusive);
    std::filesystem::rename(Write("other.img", "another run's"), target);
    EXPECT_EQ(written.ReadAll(100),
              (std::vector<std::uint8_t>{'n', 'e', 'w', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'}));
  }
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(OutputFileTest, AnAbandonedOrInterruptedWriteLeavesTheOldFileAndNoTemporary) {
  const std::string target = Write("out.img", "old");
  {
    OutputFile file(target);
    ASSERT_TRUE(file.Write("half"sv));
  }  // never committed
  EXPECT_EQ(Text(target), "old");
  EXPECT_EQ(Entries(), 1u);

  // A signal handler removes what is being written; the object then finds
  // its temporary gone and its commit fails.
  OutputFile interrupted(PathOf("new.img"));
  ASSERT_TRUE(interrupted.Write("partial"sv));
  EXPECT_EQ(Entries(), 2u);
  RemoveTemporaryFilesOnSignal();
  EXPECT_EQ(Entries(), 1u);
  EXPECT_FALSE(interrupted.Commit());
  EXPECT_FALSE(std::filesystem::exists(PathOf("new.img")));
}

TEST_F(OutputFileTest, ALinkIsWrittenThroughAndTheModeKept) {
  const std::string target = Write("real.img", "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  std::filesystem::create_symlink("real.img", m_dir / "link.img");
  OutputFile file(PathOf("link.img"));
  ASSERT_TRUE(file.Write("new"sv));
  ASSERT_TRUE(file.Commit());
  EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "link.img"));
  EXPECT_EQ(Text(PathOf("link.img")), "new");
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(OutputFileTest, AFolderThatCannotTakeTheFileFailsCleanly) {
  OutputFile file(PathOf("no/such/folder/out.img"));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Error(), ENOENT);
  EXPECT_FALSE(file.Write("x"sv));
  EXPECT_FALSE(file.Commit());
}

}  // namespace
}  // namespace zentrova
