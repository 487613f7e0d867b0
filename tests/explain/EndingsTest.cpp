// The table of endings: each ending's name for machines and its class of
// result, as reports, JSON events and the summary carry them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "explain/Endings.h"

namespace zentrova {
namespace {

namespace fs = std::filesystem;

// Every way a router of a run can end: the endings, then the reasons a
// router was never started.
std::vector<RouterEnding> EveryRouterEnding() {
  std::vector<RouterEnding> endings;
  for (std::size_t value = 0; value < kEndingCount; ++value) {
    endings.emplace_back(MakeOutcome(static_cast<Ending>(value)));
  }
  for (std::size_t value = 0; value < kRolloutEndingCount; ++value) {
    endings.emplace_back(RolloutStop{static_cast<RolloutEnding>(value), 1});
  }
  return endings;
}

std::set<std::string> TableNames() {
  std::set<std::string> names;
  for (const RouterEnding& ending : EveryRouterEnding()) names.insert(EndingName(ending));
  return names;
}

TEST(Endings, EachHasANameOfItsOwnThatScriptsCanMatch) {
  // Lower-case words joined by hyphens: the same in every language.
  static const std::regex kMachineName("[a-z]+(-[a-z]+)*");
  for (const RouterEnding& ending : EveryRouterEnding()) {
    const std::string name = EndingName(ending);
    EXPECT_TRUE(std::regex_match(name, kMachineName)) << '"' << name << '"';
  }
  EXPECT_EQ(TableNames().size(), kEndingCount + kRolloutEndingCount)
      << "a name stands for two endings";
}

// The format of reports (docs/report-format.md) lists every ending a script
// may meet in `ending`, and only those.
TEST(Endings, TheReportFormatListsEachName) {
  const char* testData = std::getenv("ZENTROVA_TEST_DATA");
  ASSERT_NE(testData, nullptr);
  std::ifstream format(fs::path(testData).parent_path().parent_path() / "docs" /
                       "report-format.md");
  ASSERT_TRUE(format.is_open());
  std::string row;
  for (std::string line; std::getline(format, line);) {
    if (line.rfind("| `ending` |", 0) == 0) row = line;
  }
  ASSERT_FALSE(row.empty()) << "no row of `ending`";
  // The names in backquotes; options (--rerun) are no endings.
  static const std::regex kQuoted("`([a-z]+(-[a-z]+)*)`");
  std::set<std::string> listed;
  for (std::sregex_iterator it(row.begin(), row.end(), kQuoted), end; it != end; ++it) {
    if ((*it)[1] != "ending") listed.insert((*it)[1]);
  }
  const std::set<std::string> names = TableNames();
  for (const std::string& name : names) EXPECT_TRUE(listed.count(name)) << name << " is not listed";
  for (const std::string& name : listed) EXPECT_TRUE(names.count(name)) << name << " is no ending";
}

TEST(Endings, ARouterNeverStartedIsSkippedByARuleOrCancelledByAnInterruptWithItsCause) {
  const struct {
    RolloutEnding ending;
    ResultClass result;
  } rows[] = {
      {RolloutEnding::CanaryFailed, ResultClass::Skipped},
      {RolloutEnding::FailureLimit, ResultClass::Skipped},
      {RolloutEnding::NeverStarted, ResultClass::Cancelled},
  };
  for (const auto& row : rows) {
    const RouterEnding ending = RolloutStop{row.ending, 2};
    SCOPED_TRACE(EndingName(ending));
    EXPECT_EQ(ResultClassOf(ending), row.result);
    for (const Language language : {Language::English, Language::Japanese}) {
      EXPECT_FALSE(Explain(ending, language).cause.isEmpty());
      EXPECT_FALSE(Explain(ending, language).hint.isEmpty());
    }
  }
  // The count the rules named is in the words.
  EXPECT_TRUE(
      Explain(RolloutStop{RolloutEnding::FailureLimit, 7}, Language::English).cause.contains(u'7'));
}

TEST(Endings, OnlyAFinishIsFinishedAndEveryOtherEndingOfATransferFails) {
  // The endings of another class than Failed.
  const std::map<Ending, ResultClass> notFailed = {
      {Ending::Finished, ResultClass::Finished},
      {Ending::Closed, ResultClass::Cancelled},  // the program was interrupted
  };
  for (std::size_t value = 0; value < kEndingCount; ++value) {
    const auto ending = static_cast<Ending>(value);
    SCOPED_TRACE(EndingName(ending));
    const auto other = notFailed.find(ending);
    EXPECT_EQ(ResultClassOf(ending),
              other == notFailed.end() ? ResultClass::Failed : other->second);
  }
}

}  // namespace
}  // namespace zentrova
