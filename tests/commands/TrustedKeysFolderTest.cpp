// The trusted keys folder: every *.pub in it is a key, read in the order of
// the names; a folder that is named but cannot be read, or a key in it that
// cannot, is a failure that names it, never a folder without keys.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "commands/SignedImage.h"
#include "settings/SettingsStore.h"
#include "tests/trust/TrustTexts.h"

namespace zentrova::test {
namespace {

// A key file whose key id and key are the byte `fill` throughout.
QByteArray KeyFile(std::uint8_t fill) {
  return QByteArray::fromStdString("untrusted comment: key\n" + Base64(Bytes("Ed", 42, fill)) +
                                   "\n");
}

class TrustedKeysFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

  void Write(const QString& name, const QByteArray& content) const {
    QFile file(m_dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  std::string Path(const QString& name = {}) const {
    return QFile::encodeName(name.isEmpty() ? m_dir.path() : m_dir.filePath(name)).toStdString();
  }
  // The first byte of each key id, in the order given.
  static std::vector<int> IdsOf(const FolderKeys& keys) {
    std::vector<int> ids;
    for (const PublicKey& key : std::get<std::vector<PublicKey>>(keys)) {
      ids.push_back(key.keyId.bytes[0]);
    }
    return ids;
  }

  QTemporaryDir m_dir;
};

TEST_F(TrustedKeysFolderTest, EveryPubFileIsAKeyInTheOrderOfTheNames) {
  Write("b.pub", KeyFile(0x0B));
  Write("a.pub", KeyFile(0x0A));
  Write("c.pub", KeyFile(0x0C));
  // Other names are no keys, however they look inside.
  Write("notes.txt", "not a key");
  Write("d.pub.old", KeyFile(0x0D));
  Write("e.key", KeyFile(0x0E));
  ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("old")));
  const FolderKeys keys = TrustedKeysOfFolder(Path());
  ASSERT_TRUE(std::holds_alternative<std::vector<PublicKey>>(keys));
  EXPECT_EQ(IdsOf(keys), (std::vector<int>{0x0A, 0x0B, 0x0C}));
}

TEST_F(TrustedKeysFolderTest, AFolderWithoutAPubFileHasNoKey) {
  EXPECT_TRUE(IdsOf(TrustedKeysOfFolder(Path())).empty());
  Write("release.txt", KeyFile(0x0A));
  EXPECT_TRUE(IdsOf(TrustedKeysOfFolder(Path())).empty());
}

// Any *.pub that does not give a key stops with its name, even beside good
// keys: the operator meant to trust it.
TEST_F(TrustedKeysFolderTest, APubFileThatIsNoKeyIsAFailureNamingIt) {
  struct Case {
    const char* folder;
    std::function<void(const QString&)> make;  // makes `folder`/z.pub beside a good a.pub
    TrustFileFault fault;
  };
  const Case cases[] = {
      {"text", [this](const QString& z) { Write(z, "release key\n"); },
       TrustFileFault::NoUntrustedComment},
      {"empty", [this](const QString& z) { Write(z, {}); }, TrustFileFault::MissingLine},
      {"folder", [this](const QString& z) { ASSERT_TRUE(QDir(m_dir.path()).mkpath(z)); },
       TrustFileFault::Unreadable},
      {"fifo-never-waited-on",
       [this](const QString& z) { ASSERT_EQ(::mkfifo(Path(z).c_str(), 0600), 0); },
       TrustFileFault::Unreadable},
      {"link-to-nothing",
       [this](const QString& z) {
         ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("gone")), m_dir.filePath(z)));
       },
       TrustFileFault::Unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const QString folder = QString::fromLatin1(c.folder);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(folder));
    Write(folder + QStringLiteral("/a.pub"), KeyFile(0x0A));
    c.make(folder + QStringLiteral("/z.pub"));
    const FolderKeys keys = TrustedKeysOfFolder(Path(folder));
    ASSERT_TRUE(std::holds_alternative<KeyFolderFailure>(keys));
    const KeyFolderFailure& failure = std::get<KeyFolderFailure>(keys);
    EXPECT_EQ(failure.fault, KeyFolderFailure::Fault::NotAKey);
    EXPECT_EQ(failure.path, Path(folder + QStringLiteral("/z.pub")));
    EXPECT_EQ(failure.rejection.fault, c.fault);
  }
}

TEST_F(TrustedKeysFolderTest, AFolderThatCannotBeListedIsAFailureNamingIt) {
  Write("file", KeyFile(0x0A));
  struct Case {
    const char* name;
    std::string folder;
    int error;
  };
  const Case cases[] = {
      {"missing", Path("missing"), ENOENT},
      {"a file", Path("file"), ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FolderKeys keys = TrustedKeysOfFolder(c.folder);
    ASSERT_TRUE(std::holds_alternative<KeyFolderFailure>(keys));
    const KeyFolderFailure& failure = std::get<KeyFolderFailure>(keys);
    EXPECT_EQ(failure.fault, KeyFolderFailure::Fault::FolderUnreadable);
    EXPECT_EQ(failure.path, c.folder);
    EXPECT_EQ(failure.error, c.error);
  }
}

TEST_F(TrustedKeysFolderTest, TheSettingNamesTheFolderAndEmptyMeansNoCheck) {
  SettingsStore settings(QStringLiteral("zentrova-trusted-keys-test"));
  Write("a.pub", KeyFile(0x0A));
  EXPECT_TRUE(IdsOf(TrustedKeysOfSettings(settings)).empty());
  settings.WriteProfileString(kSettingsSection, kTrustedKeysFolderValue, m_dir.path());
  EXPECT_EQ(TrustedKeysFolder(settings), Path());
  EXPECT_EQ(IdsOf(TrustedKeysOfSettings(settings)), (std::vector<int>{0x0A}));
  // A folder named that has gone away is no "no check".
  settings.WriteProfileString(kSettingsSection, kTrustedKeysFolderValue, m_dir.filePath("gone"));
  EXPECT_TRUE(std::holds_alternative<KeyFolderFailure>(TrustedKeysOfSettings(settings)));
  settings.WriteProfileString(kSettingsSection, kTrustedKeysFolderValue, QString());
  EXPECT_TRUE(IdsOf(TrustedKeysOfSettings(settings)).empty());
}

}  // namespace
}  // namespace zentrova::test
