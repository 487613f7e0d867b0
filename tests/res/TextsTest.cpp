/*
 * Pins how the language is chosen from the locale variables and what the texts say in English and
 * Japanese, down to trailing spaces and line ends. Most checks pass the language explicitly and
 * hold under any locale. Those that leave it out, such as the log lines, depend on the environment
 * the test process was started with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "res/CliTexts.h"
#include "res/Texts.h"

namespace zentrova {
namespace {

TEST(Language, FirstSetLocaleVariableDecides) {
  struct Case {
    const char* name;
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language expected;
  };
  // A variable that decides does so even when it names neither language: LC_ALL with de_DE gives
  // English although LANG says ja_JP. The code must be exactly "ja", alone or before a territory
  // or the next list entry, which is why "jam" counts as English.
  const Case cases[] = {
      {"LANG japanese", "", "", "", "ja_JP.UTF-8", Language::Japanese},
      {"LANG plain ja", "", "", "", "ja", Language::Japanese},
      {"LANGUAGE list", "ja:en", "", "", "C", Language::Japanese},
      {"LANGUAGE before LANG", "en", "", "", "ja_JP.UTF-8", Language::English},
      {"LC_ALL before LANG", "", "de_DE.UTF-8", "", "ja_JP.UTF-8", Language::English},
      {"LC_MESSAGES", "", "", "ja_JP.eucJP", "en_US", Language::Japanese},
      {"German", "", "", "", "de_DE.UTF-8", Language::English},
      {"C", "", "", "", "C", Language::English},
      {"nothing set", "", "", "", "", Language::English},
      {"jam is no language of ours", "", "", "", "jam", Language::English},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LanguageFromLocale(c.language, c.lcAll, c.lcMessages, c.lang), c.expected);
  }
}

// Registered under several locales; the expectation comes with the locale.
TEST(ProcessLanguage, FollowsTheEnvironment) {
  // The default test environment is LANG=C.
  const char* expected = std::getenv("ZENTROVA_EXPECTED_LANGUAGE");
  // An unset variable, or a value other than "Japanese", expects English.
  const Language language =
      expected && std::string(expected) == "Japanese" ? Language::Japanese : Language::English;
  EXPECT_EQ(CurrentLanguage(), language);
  // Compares the call without a language to the one that names it. Both could return the same
  // wrong text, so the next check uses literals.
  EXPECT_EQ(LoadString(IDS_HOST_NAME_ERROR), LoadString(IDS_HOST_NAME_ERROR, language));
  EXPECT_EQ(LoadString(IDS_CONNECT_ERROR),
            language == Language::Japanese ? "接続に失敗しました" : "Connect error");
}

// The ids run from 101 to 135 without a gap, and the neighbours 100 and 136 must give an empty
// text. Adding an id at either end means moving both the loop and these bounds.
TEST(StringTable, HoldsEveryIdInBothLanguages) {
  for (int id = 101; id <= 135; ++id) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(LoadString(id, Language::English).empty());
    EXPECT_FALSE(LoadString(id, Language::Japanese).empty());
  }
  EXPECT_EQ(LoadString(100, Language::English), "");
  EXPECT_EQ(LoadString(136, Language::Japanese), "");
}

TEST(StringTable, TextsAreExact) {
  struct Case {
    int id;
    const char* english;
    const char* japanese;
  };
  // Where the English text is just the id's number and name, the Japanese table holds the same
  // string.
  const Case cases[] = {
      {IDS_ABOUTBOX, "&About zentro...", "バージョン情報(&A)..."},
      {IDS_HOST_NAME_ERROR, "Host name error", "ホスト名またはIPアドレスを\n入力してください"},
      {IDS_DOWNLOADING, "Downloading %1 ", "ファイル %1 をダウンロードします。"},
      {IDS_FILE_SIZE_ERROR, "Download file size error ", "ファイルサイズが異常です"},
      {IDS_PERMANENT_WRITE, "Permanent write! Continue?",
       "ファームウェアを更新します。よろしいですか?"},
      {IDS_WARN_RETCODE, "115:IDS_WARN_RETCODE", "115:IDS_WARN_RETCODE"},
      {IDS_VERSION_END, ".", "です。"},
      {IDS_ERROR_TOOMANY, "128:IDS_ERROR_TOOMANY", "128:IDS_ERROR_TOOMANY"},
      {IDS_CONNECTING, "Connecting...", "に接続中..."},
      {IDS_INVALID_FIRMWARE, "Invalid firmware", "無効なファームウェアです。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(LoadString(c.id, Language::English), c.english);
    EXPECT_EQ(LoadString(c.id, Language::Japanese), c.japanese);
  }
}

TEST(Formatting, Percent1IsReplacedOrDropped) {
  EXPECT_EQ(FormatString1(IDS_DOWNLOADING, "/tmp/fw.img", Language::English),
            "Downloading /tmp/fw.img ");
  EXPECT_EQ(FormatString1(IDS_DOWNLOADING, "Inter.img", Language::Japanese),
            "ファイル Inter.img をダウンロードします。");
  // An empty argument removes only the mark; the spaces on both sides of it stay, hence two at the
  // end.
  EXPECT_EQ(FormatString1(IDS_DOWNLOADING, {}, Language::English), "Downloading  ");
  // Every %1 is replaced, while %2 and a lone percent sign are left as they are.
  EXPECT_EQ(ReplacePercent1("%1-%1-%2-%", "x"), "x-x-%2-%");
}

TEST(CompositeTexts, VersionMessageShowsUnsignedNumbers) {
  // 255 is the telling value: read as a signed byte it would show as -1.
  EXPECT_EQ(VersionMessage(0, 10, 255, Language::English), "Firmware version 0.10.255 .");
  EXPECT_EQ(VersionMessage(0, 10, 255, Language::Japanese),
            "ファームウェアのバージョンは 0.10.255 です。");
  EXPECT_EQ(VersionMessage(3, 0, 12, Language::English), "Firmware version 3.0.12 .");
}

TEST(CompositeTexts, LogLines) {
  // The tests run with LANG=C: English.
  EXPECT_EQ(ConnectingLine(" router.local"), " router.local Connecting...\r\n");
  EXPECT_EQ(KilobytesLine(193), "193KBytes downloaded\r\n");
  EXPECT_EQ(LogLine("Download start"), "Download start\r\n");
}

TEST(FrameworkMessages, AreEnglish) {
  EXPECT_EQ(PromptPositiveInteger(), "Please enter a positive integer.");
  // The bounds are written as plain digits, with no thousands separator in 65535.
  EXPECT_EQ(PromptIntegerBetween(0, 65535), "Please enter an integer between 0 and 65535.");
  EXPECT_EQ(PromptMaxCharacters(48), "Please enter no more than 48 characters.");
  EXPECT_EQ(FailedToLaunchHelp(), "Failed to launch help.");
}

// Causes 0 to 14 have a text ending in a newline. Outside that range the result is wholly empty,
// without even the newline.
TEST(FileErrors, TextsFollowTheCauseOrder) {
  EXPECT_EQ(FileErrorText(0), "No file error\n");
  EXPECT_EQ(FileErrorText(2), "File not found\n");
  EXPECT_EQ(FileErrorText(7), "Current directory is being deleted\n");
  EXPECT_EQ(FileErrorText(11), "Sharing violation\n");
  EXPECT_EQ(FileErrorText(14), "End of file\n");
  EXPECT_EQ(FileErrorText(15), "");
  EXPECT_EQ(FileErrorText(-1), "");
}

// The command line's own lines give a file error in the operator's words:
// the window's text in English, Japanese words in Japanese.
TEST(FileErrors, CommandLineWordsInBothLanguages) {
  // The loop must stop at 14: for 15 both functions return an empty text, so adding the newline
  // would make them differ.
  for (int cause = 0; cause <= 14; ++cause) {
    SCOPED_TRACE(cause);
    const std::string window = FileErrorText(cause);
    EXPECT_EQ(FileErrorWords(cause, Language::English) + "\n", window);
    const std::string japanese = FileErrorWords(cause, Language::Japanese);
    EXPECT_FALSE(japanese.empty());
    // Finds words left in English. In UTF-8 every byte of a Japanese character lies above the
    // ASCII range, so none of them can be taken for a letter.
    EXPECT_TRUE(std::none_of(japanese.begin(), japanese.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    })) << japanese;
  }
  EXPECT_EQ(FileErrorWords(2, Language::Japanese), "ファイルが見つかりません");
  EXPECT_EQ(FileErrorWords(11, Language::Japanese), "共有違反です");
  EXPECT_EQ(FileErrorWords(15, Language::Japanese), "");
  EXPECT_EQ(FileErrorWords(-1, Language::English), "");
}

}  // namespace
}  // namespace zentrova
