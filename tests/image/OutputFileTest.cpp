/*
 * Tests how an output is written and which outputs a run must turn down. OutputFile writes a
 * regular file to a temporary beside it and renames that over the target in Commit; devices, FIFOs
 * with a reader and descriptors the process holds are written directly, and other kinds are
 * refused. RunFiles compares a run's inputs and outputs by what they are on disk, not by spelling.
 * Two tests change state of the whole process, the current folder and the commit calls, and put it
 * back at their end.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "image/OutputFile.h"
#include "image/RunFiles.h"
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
  // Counts hidden names too, so a temporary left behind shows up whatever it is called.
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
    // The rename takes the name away from the committed file. The descriptor still leads to that
    // file, so the read below must give "new content" and not the other run's bytes.
    std::filesystem::rename(Write("other.img", "another run's"), target);
    EXPECT_EQ(written.ReadAll(100),
              (std::vector<std::uint8_t>{'n', 'e', 'w', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'}));
  }
  // other.img was renamed onto the target, so a second entry would be a leftover temporary.
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(OutputFileTest, AnAbandonedOrInterruptedWriteLeavesTheOldFileAndNoTemporary) {
  const std::string target = Write("out.img", "old");
  {
    // The file is dropped at the end of the scope without a commit, so its destructor has to
    // remove the temporary.
    OutputFile file(target);
    ASSERT_TRUE(file.Write("half"sv));
  }  // never committed
  EXPECT_EQ(Text(target), "old");
  EXPECT_EQ(Entries(), 1u);

  // A signal handler removes what is being written; the object then finds
  // its temporary gone and its commit fails.
  OutputFile interrupted(PathOf("new.img"));
  ASSERT_TRUE(interrupted.Write("partial"sv));
  // out.img and the temporary; new.img itself does not exist before a commit.
  EXPECT_EQ(Entries(), 2u);
  // Called directly, as a handler would, so the test process needs no real signal.
  RemoveTemporaryFilesOnSignal();
  EXPECT_EQ(Entries(), 1u);
  EXPECT_FALSE(interrupted.Commit());
  EXPECT_FALSE(std::filesystem::exists(PathOf("new.img")));
}

TEST_F(OutputFileTest, ALinkIsWrittenThroughAndTheModeKept) {
  const std::string target = Write("real.img", "old");
  // A mode set by hand, so that a temporary created with default permissions would show in the
  // check at the end.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  // The link's target is relative and has to be resolved from the link's folder, not from the
  // current one.
  std::filesystem::create_symlink("real.img", m_dir / "link.img");
  OutputFile file(PathOf("link.img"));
  ASSERT_TRUE(file.Write("new"sv));
  ASSERT_TRUE(file.Commit());
  // A rename onto the link's own name would have put a regular file in its place and left real.img
  // old.
  EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "link.img"));
  EXPECT_EQ(Text(PathOf("link.img")), "new");
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// What a name is, seen without following a link: the rule must leave
// devices, FIFOs, folders, sockets and links as they were.
std::filesystem::file_type KindOf(const std::string& path) {
  return std::filesystem::symlink_status(path).type();
}

TEST_F(OutputFileTest, WhatTheNameIsDecidesHowItIsWrittenAndNothingIsReplacedButAFile) {
  using Kind = OutputFile::Kind;
  using Type = std::filesystem::file_type;
  // `make` runs inside the loop, so each name comes into being just before its own check. `error`
  // is 0 for the kinds that are written.
  struct Case {
    const char* name;
    std::function<std::string()> make;  // makes the name, gives its path
    Kind kind;
    int error;  // for a refusal
    Type leftAs;
  };
  const Case cases[] = {
      {"a new name", [this] { return PathOf("new.img"); }, Kind::Replaced, 0, Type::regular},
      {"a regular file", [this] { return Write("old.img", "old"); }, Kind::Replaced, 0,
       Type::regular},
      {"the null device", [] { return std::string("/dev/null"); }, Kind::Direct, 0,
       Type::character},
      {"a folder",
       [this] {
         std::filesystem::create_directory(m_dir / "folder");
         return PathOf("folder");
       },
       Kind::Refused, kErrorOutputIsFolder, Type::directory},
      {"a link that leads nowhere",
       [this] {
         std::filesystem::create_symlink("nowhere.img", m_dir / "dangling.img");
         return PathOf("dangling.img");
       },
       Kind::Refused, kErrorOutputDanglingLink, Type::symlink},
      {"a socket",
       [this] {
         const std::string path = PathOf("socket");
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // At most size - 1 bytes are copied into a zeroed struct, so the path stays terminated.
         std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         // bind creates the name in the folder, and it stays there when the descriptor is closed.
         EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
         return path;
       },
       Kind::Refused, kErrorOutputUnsupported, Type::socket},
      {"a FIFO that nobody reads",
       [this] {
         EXPECT_EQ(::mkfifo(PathOf("fifo").c_str(), 0600), 0);
         return PathOf("fifo");
       },
       Kind::Refused, kErrorOutputNoReader, Type::fifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.make();
    // The check at start-up agrees, and opens no FIFO (whose reader would see an end).
    const int checked = OutputFile::Check(path);
    // A missing reader can be found only by opening the FIFO and waiting, so Check reports 0 for
    // it and the constructor below gives the refusal.
    EXPECT_EQ(checked, c.error == kErrorOutputNoReader ? 0 : c.error);
    {
      // The short wait keeps the row of the unread FIFO from slowing the test.
      OutputFile file(path, std::chrono::milliseconds(100));
      EXPECT_EQ(file.GetKind(), c.kind);
      EXPECT_EQ(file.Error(), c.error);
      // A refused output stays harmless to call: Write and Commit return false, and the name is
      // left as it was.
      EXPECT_EQ(file.Write("bytes"sv), c.kind != Kind::Refused);
      EXPECT_EQ(file.Commit(), c.kind != Kind::Refused);
    }
    EXPECT_EQ(KindOf(path),
              c.kind == Kind::Refused || c.kind == Kind::Direct ? c.leftAs : Type::regular);
    // The one direct output in this table is /dev/null, which gives nothing back to compare.
    if (c.kind == Kind::Replaced) {
      EXPECT_EQ(Text(path), "bytes");
    }
  }
  // Writing through the dangling link would have created this file.
  EXPECT_FALSE(std::filesystem::exists(m_dir / "nowhere.img"));
  EXPECT_TRUE(std::filesystem::is_empty(m_dir / "folder"));
}

TEST_F(OutputFileTest, AFifoWithAReaderGetsTheBytes) {
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // The reader needs its own thread: its open blocks until a writer comes, while OutputFile waits
  // for a reader, so one thread could not do both.
  std::thread reader([&fifo, &received] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    char chunk[256];
    // read returns 0 once the last writer has closed its end, which ends the loop.
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
      received.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
  });
  {
    OutputFile file(fifo);
    EXPECT_EQ(file.GetKind(), OutputFile::Kind::Direct);
    EXPECT_TRUE(file.Write("through the pipe"sv));
    EXPECT_TRUE(file.Commit());
  }  // the writer's end closes here, and the reader sees the end
  // `received` is filled by the other thread and may be read only after the join.
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  // The bytes went through the FIFO; a commit by rename would have left a regular file here.
  EXPECT_EQ(KindOf(fifo), std::filesystem::file_type::fifo);
}

TEST_F(OutputFileTest, AnOutputMayBeNoFileTheRunReadsOrWrites) {
  Write("image.img", "image");
  Write("hosts.txt", "hosts");
  std::filesystem::create_symlink("image.img", m_dir / "link.img");
  std::filesystem::create_hard_link(m_dir / "image.img", m_dir / "hard.img");
  std::filesystem::create_directory(m_dir / "sub");
  struct Case {
    const char* name;
    std::string output;
    // Names the path expected in `other`, relative to the temporary folder.
    const char* collidesWith;  // "" when the output is a file of its own
  };
  // The spellings that lead to image.img must be traced to one file, by way of "..", a symbolic or
  // a hard link. new.json is not on disk, so the two spellings of it can meet only through their
  // folder and final name.
  const Case cases[] = {
      {"the image by its own name", PathOf("image.img"), "image.img"},
      {"the image spelt otherwise", (m_dir / "sub" / ".." / "image.img").string(), "image.img"},
      {"the image through a symbolic link", PathOf("link.img"), "image.img"},
      {"the image through a hard link", PathOf("hard.img"), "image.img"},
      {"the hosts file", PathOf("hosts.txt"), "hosts.txt"},
      {"a new file that is another output", (m_dir / "sub" / ".." / "new.json").string(),
       "new.json"},
      {"a file of its own", PathOf("report.json"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh set for each row, so one row's output cannot collide with the next one's.
    RunFiles files;
    files.AddInput(PathOf("image.img"));
    files.AddInput(PathOf("hosts.txt"));
    files.AddOutput(PathOf("new.json"));
    files.AddOutput(c.output);
    const auto collision = files.FirstCollision();
    if (*c.collidesWith == '\0') {
      EXPECT_FALSE(collision.has_value());
      continue;
    }
    ASSERT_TRUE(collision.has_value());
    // The collision gives back the output as the caller spelt it, and the other file as it was
    // added, so a message can name both.
    EXPECT_EQ(collision->output, c.output);
    EXPECT_EQ(collision->other, PathOf(c.collidesWith));
  }
}

// Outputs and inputs meet only when device and inode both agree: on two
// file systems the same inode number is two files.
TEST(RunFilesKeyTest, FilesMeetOnlyWhenDeviceAndInodeBothAgree) {
  using Kind = RunFileKey::Kind;
  // The keys are built by hand and passed straight in, which allows two devices without two real
  // file systems.
  struct Case {
    const char* name;
    RunFileKey input;
    RunFileKey output;
    bool meets;
  };
  // The braces hold device and inode. For a new name they are those of its folder and the final
  // name is compared as well: {1, 5} with "r.json" and {1, 5} with "s.json" are two files. A
  // stream does not meet even an equal key, so one device may be named twice.
  const Case cases[] = {
      {"one file", {Kind::File, {1, 5}, ""}, {Kind::File, {1, 5}, ""}, true},
      {"the same inode on two file systems",
       {Kind::File, {1, 5}, ""},
       {Kind::File, {2, 5}, ""},
       false},
      {"two inodes of one file system", {Kind::File, {1, 5}, ""}, {Kind::File, {1, 6}, ""}, false},
      {"a new name in one folder",
       {Kind::NewName, {1, 5}, "r.json"},
       {Kind::NewName, {1, 5}, "r.json"},
       true},
      {"a new name in folders of two file systems",
       {Kind::NewName, {1, 5}, "r.json"},
       {Kind::NewName, {2, 5}, "r.json"},
       false},
      {"two new names in one folder",
       {Kind::NewName, {1, 5}, "r.json"},
       {Kind::NewName, {1, 5}, "s.json"},
       false},
      {"one device named twice", {Kind::Stream, {1, 5}, ""}, {Kind::Stream, {1, 5}, ""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFiles files;
    files.AddInput("input", c.input);
    files.AddOutput("output", c.output);
    EXPECT_EQ(files.FirstCollision().has_value(), c.meets);
  }
}

TEST_F(OutputFileTest, NamesNotThereYetMeetByTheirFolderAndFinalName) {
  std::filesystem::create_directory(m_dir / "sub");
  // sub and alias are one folder under two names, so x.img in either must count as the same
  // output.
  std::filesystem::create_symlink("sub", m_dir / "alias");
  const std::filesystem::path previous = std::filesystem::current_path();
  // The names in the table are relative and are resolved from the current folder, so the process
  // moves there and goes back after the loop.
  std::filesystem::current_path(m_dir);
  struct Case {
    const char* first;
    const char* second;
    bool meets;
  };
  // Neither name of a pair exists. The final name is compared exactly, so x.img and X.img are two
  // outputs.
  const Case cases[] = {
      {"x.img", "./x.img", true},         {"x.img", "sub/../x.img", true},
      {"sub/x.img", "alias/x.img", true}, {"x.img", "sub/x.img", false},
      {"x.img", "X.img", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " and " + c.second);
    RunFiles files;
    files.AddOutput(c.first);
    files.AddOutput(c.second);
    EXPECT_EQ(files.FirstCollision().has_value(), c.meets);
  }
  std::filesystem::current_path(previous);
}

// A FIFO that nobody reads yet is replaced by a regular file while the
// output waits for its reader: the descriptor the wait then opens is no
// FIFO, and the file is left as it was.
TEST_F(OutputFileTest, AFifoReplacedByAFileWhileWaitingIsNotWrittenInto) {
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string precious = Write("precious", "precious contents");
  std::thread swapper([&] {
    // Gives the constructor below time to find the FIFO and start waiting; the swap then falls
    // well inside its 3000 ms.
    std::this_thread::sleep_for(200ms);
    // The rename puts the regular file under the FIFO's name in one step, so the name is there
    // throughout.
    std::filesystem::rename(precious, fifo);
  });
  {
    OutputFile file(fifo, 3000ms);
    swapper.join();
    EXPECT_EQ(file.GetKind(), OutputFile::Kind::Refused);
    EXPECT_EQ(file.Error(), kErrorOutputUnsupported);
    // The results are not looked at: what counts is that the calls leave the file's contents
    // alone, which is checked after the scope.
    file.Write("bytes"sv);
    file.Commit();
  }
  EXPECT_EQ(Text(fifo), "precious contents");
}

// The steps that commit a replaced file: its data is synced before the name
// is given to it.
std::vector<std::string> g_commitSteps;
// The replacement calls below capture nothing, so they leave their records in globals.
int g_syncedInode = 0;

TEST_F(OutputFileTest, TheDataIsSyncedBeforeTheRename) {
  CommitCalls& calls = CommitCallsForTests();
  // A copy of the real calls, put back after the commit so that later tests do not run through the
  // recorders.
  const CommitCalls real = calls;
  g_commitSteps.clear();
  calls.fsync = [](int fd) {
    struct stat status {};
    ::fstat(fd, &status);
    g_syncedInode = static_cast<int>(status.st_ino);
    g_commitSteps.push_back("fsync");
    // The real call is still made, so the commit runs to its end and the file can be looked at
    // afterwards.
    return ::fsync(fd);
  };
  calls.renameat = [](int fromFolder, const char* from, int toFolder, const char* to) {
    g_commitSteps.push_back("rename");
    return ::renameat(fromFolder, from, toFolder, to);
  };
  {
    OutputFile file(Write("out.img", "old"));
    EXPECT_TRUE(file.Write("new"sv));
    EXPECT_TRUE(file.Commit());
  }
  calls = real;
  // Exactly one of each, in this order: a name given before the sync could lead to a file whose
  // data is not on disk yet after a crash.
  EXPECT_EQ(g_commitSteps, (std::vector<std::string>{"fsync", "rename"}));
  struct stat status {};
  ASSERT_EQ(::stat(PathOf("out.img").c_str(), &status), 0);
  // A rename keeps the inode, so equal numbers show that the synced file is the one that got the
  // name. Both sides are cut to int in the same way.
  EXPECT_EQ(static_cast<int>(status.st_ino), g_syncedInode) << "the file synced is the one named";
}

TEST_F(OutputFileTest, ADescriptorTheProcessHoldsIsWrittenIntoAndNeverReplaced) {
  const std::string appended = Write("appended.txt", "previous\n");
  // With O_APPEND each write goes to the end of the file, so the earlier line must survive.
  const int fd = ::open(appended.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The link reaches the descriptor by one more step, and must be treated like the two direct
  // names.
  std::filesystem::create_symlink("/dev/fd/" + std::to_string(fd), m_dir / "link");
  for (const std::string& name :
       {"/dev/fd/" + std::to_string(fd), "/proc/self/fd/" + std::to_string(fd), PathOf("link")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(OutputFile::Check(name), 0);
    OutputFile file(name);
    EXPECT_EQ(file.GetKind(), OutputFile::Kind::Direct);
    EXPECT_TRUE(file.Write("line\n"sv));
    EXPECT_TRUE(file.Commit());
  }
  ::close(fd);
  // One line for each of the three names, behind the line that was there before.
  EXPECT_EQ(Text(appended), "previous\nline\nline\nline\n");
  // appended.txt and the link, with no temporary beside them.
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(OutputFileTest, ALongNameStillGetsATemporaryBesideIt) {
  // 255 bytes is the usual Linux limit for one name, so a temporary named by adding to the full
  // target name would be too long to create.
  for (const std::size_t length : {240u, 248u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    OutputFile file(PathOf(name));
    ASSERT_TRUE(file.IsOpen()) << std::strerror(file.Error());
    EXPECT_TRUE(file.Write("long"sv));
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(Text(PathOf(name)), "long");
    EXPECT_EQ(OutputFile::Check(PathOf(name)), 0);
  }
}

TEST_F(OutputFileTest, AFolderThatCannotTakeTheFileFailsCleanly) {
  OutputFile file(PathOf("no/such/folder/out.img"));
  EXPECT_FALSE(file.IsOpen());
  // The missing folder shows up when the output is opened, before any bytes are handed over, and
  // Check reports the same error beforehand.
  EXPECT_EQ(file.Error(), ENOENT);
  EXPECT_EQ(OutputFile::Check(PathOf("no/such/folder/out.img")), ENOENT);
  // An output that did not open takes no bytes and cannot be committed.
  EXPECT_FALSE(file.Write("x"sv));
  EXPECT_FALSE(file.Commit());
}

}  // namespace
}  // namespace zentrova
