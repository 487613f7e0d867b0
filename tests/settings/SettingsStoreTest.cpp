#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "settings/SettingsStore.h"

namespace zentrova {
namespace {

// Every test starts with nothing stored: the store's files go to a folder of
// the test's own.
class SettingsStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
  }

  QTemporaryDir folder;
};

// An integer value is a number of decimal digits: it is read as written, and
// any other text reads as absent (the caller's default), as the registry's
// number type allows no other form.
TEST_F(SettingsStoreTest, IntegersAreReadAsPlainDecimalDigits) {
  struct Case {
    const char* stored;
    std::uint32_t expected;  // with the default 77
  };
  const Case cases[] = {
      {"0", 0},           {"1", 1},
      {"010", 10},                      // no octal reading
      {"09", 9},          {"0x1", 77},  // no hexadecimal reading
      {"0X10", 77},       {"4294967295", 4294967295u},
      {"4294967296", 77}, {"99999999999999999999999", 77},
      {"+1", 77},         {"-1", 77},
      {" 1", 77},         {"1 ", 77},
      {"1e3", 77},        {"", 77},
      {"\u0661", 77},  // an Arabic-Indic one is a digit, but not a decimal digit of ours
      {"\uff11", 77},  // a full-width one likewise
  };
  SettingsStore store(QStringLiteral("zentrova-settings-integers"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    store.WriteProfileString(kSettingsSection, kMerquonValue, QString::fromUtf8(c.stored));
    EXPECT_EQ(store.GetProfileInt(kSettingsSection, kMerquonValue, 77), c.expected);
  }
}

TEST_F(SettingsStoreTest, AWrittenIntegerReadsBackAndAbsentOneGivesTheDefault) {
  SettingsStore store(QStringLiteral("zentrova-settings-round-trip"));
  EXPECT_EQ(store.GetProfileInt(kSettingsSection, kCompressValue, 5), 5u);
  for (const std::uint32_t value : {0u, 1u, 55550u, 4294967295u}) {
    store.WriteProfileInt(kSettingsSection, kCompressValue, value);
    EXPECT_EQ(store.GetProfileInt(kSettingsSection, kCompressValue, 5), value);
  }
}

// Merquon mode follows the number read: "09" is nine, so the mode is on;
// "0x1" is no number, so it stays off.
TEST_F(SettingsStoreTest, TheDefaultPortFollowsTheMerquonNumber) {
  SettingsStore store(QStringLiteral("zentrova-settings-port"));
  EXPECT_EQ(store.DefaultPort(), kDefaultPort);
  const struct {
    const char* stored;
    std::uint16_t port;
  } cases[] = {
      {"09", kMerquonPort}, {"010", kMerquonPort}, {"0x1", kDefaultPort}, {"0", kDefaultPort}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    store.WriteProfileString(kSettingsSection, kMerquonValue, QString::fromUtf8(c.stored));
    EXPECT_EQ(store.DefaultPort(), c.port);
  }
}

}  // namespace
}  // namespace zentrova
