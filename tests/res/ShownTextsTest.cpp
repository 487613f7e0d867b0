// Every text the operator reads comes from res/: the front ends and the core
// hold no sentence of their own. A literal of two or more words in their
// sources is a text someone forgot to move (and to translate).
//
// Allowed where they stand: the English help of the programs (k...Usage
// constants and the command list, beside the code they describe, where the
// man pages are made from them; their Japanese twins are in res/), the
// settings store's value names, font family names and the screenshot tool.
// Wrong-usage lines are shown texts like any other.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Files whose literals are English help or names, never shown texts.
const std::set<std::string> kNotShownTexts = {
    "cli/Program.cpp",           // the English command list and its help
    "settings/SettingsStore.h",  // names of the settings values
    "ui/TemplateFont.cpp",       // font family names
    "ui/Screenshots.cpp",        // a tool that draws the README's pictures
};

fs::path SourceRoot() {
  const char* testData = std::getenv("ZENTROVA_TEST_DATA");
  return testData ? fs::path(testData).parent_path().parent_path() : fs::path();
}

// The two-word literals of one file, outside comments, includes, compile-time
// checks and the English help texts (k...Usage constants).
std::vector<std::string> SentencesIn(const fs::path& file) {
  static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  static const std::regex twoWords(R"re([A-Za-z]{2,}[,.:;!?']* +[A-Za-z]{2,})re");
  std::vector<std::string> found;
  std::ifstream in(file);
  bool inHelp = false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.find("Usage[] =") != std::string::npos) inHelp = true;
    if (inHelp) {
      if (!line.empty() && line.back() == ';') inHelp = false;
      continue;
    }
    const std::size_t comment = line.find("//");
    const std::string code = comment == std::string::npos ? line : line.substr(0, comment);
    if (code.find("#include") != std::string::npos ||
        code.find("static_assert") != std::string::npos) {
      continue;
    }
    for (std::sregex_iterator it(code.begin(), code.end(), literal), end; it != end; ++it) {
      const std::string text = (*it)[1];
      if (std::regex_search(text, twoWords)) {
        found.push_back(file.filename().string() + ":" + std::to_string(number) + ": " + text);
      }
    }
  }
  return found;
}

TEST(ShownTexts, LiveInRes) {
  const fs::path root = SourceRoot();
  ASSERT_TRUE(fs::exists(root / "res" / "Texts.h")) << root;
  std::vector<std::string> strays;
  for (const char* folder : {"app", "cli", "commands", "explain", "settings", "transfer", "ui"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(root / folder)) {
      const std::string relative = std::string(folder) + "/" + entry.path().filename().string();
      const std::string extension = entry.path().extension().string();
      if ((extension != ".cpp" && extension != ".h") || kNotShownTexts.count(relative)) continue;
      for (std::string& sentence : SentencesIn(entry.path())) strays.push_back(std::move(sentence));
    }
  }
  EXPECT_TRUE(strays.empty()) << [&] {
    std::string list;
    for (const std::string& stray : strays) list += "\n  " + stray;
    return list;
  }();
}

TEST(ShownTexts, TheScanFindsASentence) {
  const fs::path file = fs::temp_directory_path() / "zentrova-shown-texts-probe.cpp";
  std::ofstream(file) << "// \"a comment\" is fine\n"
                         "constexpr char kProbeUsage[] =\n    \"help is fine\";\n"
                         "Show(QStringLiteral(\"Cannot open the file\"));\n"
                         "return args.Wrong(\"--yes takes no value\");\n";
  const std::vector<std::string> found = SentencesIn(file);
  fs::remove(file);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(found.front().find("Cannot open the file"), std::string::npos);
  EXPECT_NE(found.back().find("takes no value"), std::string::npos);
}

}  // namespace
