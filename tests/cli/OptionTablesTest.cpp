// Each command's options are written once, in its option table: the usage
// text, in English and in Japanese, and the bash completion must name
// exactly those options, a value after each option that takes one, and file
// names where the table says so.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include "cli/Commands.h"
#include "cli/ManPage.h"

namespace zentrova::test {
namespace {

// Holds each command's description against what is shown to a user: its usage text, the packaged
// bash completion and the man page section. TableNames and Usage turn a description into Qt
// values, and Complete runs the real completion script in a bash process and returns what it
// offered, so bash and the ZENTROVA_TEST_DATA variable must be there. The tests that loop share
// kCommands and compare whole sets of names where they can, so an option too many fails as surely
// as one missing.
QString CompletionScript() {
  // ZENTROVA_TEST_DATA is tests/data in the source tree.
  return QDir::cleanPath(qEnvironmentVariable("ZENTROVA_TEST_DATA") +
                         QStringLiteral("/../../packaging/zentrova-cli.bash-completion"));
}

// A new command has to be added here by hand: the loops below check only what this array holds.
const CommandDescription kCommands[] = {
    DescribeInfoCommand(),       DescribeConvertCommand(),  DescribeCompressCommand(),
    DescribeDecompressCommand(), DescribeDownloadCommand(), DescribeModuleCommand(),
    DescribeStatusCommand(),
};

QSet<QString> TableNames(const CommandDescription& command) {
  QSet<QString> names;
  for (const OptionInfo& option : command.options) {
    // The name is copied by pointer and length, so it need not end in a zero byte.
    names.insert(
        QString::fromLatin1(option.name.data(), static_cast<qsizetype>(option.name.size())));
  }
  return names;
}

QString Usage(const CommandDescription& command, Language language) {
  const std::string_view usage = command.usage.In(language);
  // Read as UTF-8 because of the Japanese text; the option names are read as Latin-1.
  return QString::fromUtf8(usage.data(), static_cast<qsizetype>(usage.size()));
}

// What the completion offers for the words typed so far (the last one being
// completed), run in `folder`.
QStringList Complete(const QStringList& words, const QString& folder) {
  QStringList quoted;
  // Quoting keeps an empty word as an array element: `zentrova-cli`, `download` and an empty word
  // give three elements, with COMP_CWORD 2 pointing at the empty one. A word must not hold a
  // single quote itself.
  for (const QString& word : words) quoted << QStringLiteral("'%1'").arg(word);
  const QString script =
      QStringLiteral(
          "source \"$1\"; COMP_WORDS=(%1); COMP_CWORD=%2; _zentrova_cli; printf '%s\\n' "
          "\"${COMPREPLY[@]}\"")
          .arg(quoted.join(u' '))
          .arg(words.size() - 1);
  QProcess bash;
  bash.setWorkingDirectory(folder);
  // After `-c` and its script, bash takes the next argument as `$0`, so the extra "bash" fills
  // that place and the path arrives as `$1`.
  bash.start(QStringLiteral("bash"), {"-c", script, "bash", CompletionScript()});
  EXPECT_TRUE(bash.waitForFinished(10000));
  // With no offers printf still prints one empty line, which SkipEmptyParts drops, so the list
  // comes back empty.
  return QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(OptionTables, EachUsageNamesExactlyTheTablesOptionsWithTheirValues) {
  static const QRegularExpression option(QStringLiteral(R"(--[a-z][a-z0-9-]*)"));
  for (const CommandDescription& command : kCommands) {
    for (const Language language : {Language::English, Language::Japanese}) {
      SCOPED_TRACE(std::string(command.name) +
                   (language == Language::Japanese ? " in Japanese" : " in English"));
      const QString usage = Usage(command, language);
      QSet<QString> named;
      for (auto it = option.globalMatch(usage); it.hasNext();) named.insert(it.next().captured());
      // The usage may name `--help`, which the tables do not list, so it is taken out before the
      // sets are compared.
      named.remove(QStringLiteral("--help"));
      EXPECT_EQ(named, TableNames(command)) << usage.toStdString();
      // The synopsis shows each option, with a value word exactly where one
      // is taken (the command's positional argument is no option's value).
      const QString synopsis = usage.section(QStringLiteral("\n\n"), 0, 0);
      const QString positional = QString::fromLatin1(
          command.positional.data(), static_cast<qsizetype>(command.positional.size()));
      for (const OptionInfo& info : command.options) {
        const QString name =
            QString::fromLatin1(info.name.data(), static_cast<qsizetype>(info.name.size()));
        // (A command that takes no positional argument has none to tell apart.)
        const QRegularExpression withValue(
            QRegularExpression::escape(name) +
            (positional.isEmpty() ? QStringLiteral(" [A-Z]")
                                  : QStringLiteral(" (?!%1\\b)[A-Z]").arg(positional)));
        EXPECT_TRUE(synopsis.contains(name)) << name.toStdString();
        // Were the positional word FILE, `--yes FILE` would not match, as the lookahead rejects
        // it, while `--port PORT` would; so the match has to agree with takesValue in both
        // directions.
        EXPECT_EQ(synopsis.contains(withValue), info.takesValue) << name.toStdString();
        // A short name stands beside its long one, in the synopsis and the list.
        if (!info.shortName.empty()) {
          const QString shortName = QString::fromLatin1(
              info.shortName.data(), static_cast<qsizetype>(info.shortName.size()));
          EXPECT_TRUE(synopsis.contains(shortName + u'|' + name)) << name.toStdString();
          EXPECT_TRUE(usage.contains(shortName + QStringLiteral(", ") + name))
              << name.toStdString();
        }
      }
      // No short name that the table does not have.
      static const QRegularExpression shortOption(QStringLiteral(R"((?<![\w-])-[a-z](?![\w-]))"));
      // Only a letter behind a lone hyphen counts: `-v` does, but nothing in `--dry-run` does,
      // since each hyphen there touches another hyphen or a letter before it.
      QSet<QString> shortNamed;
      for (auto it = shortOption.globalMatch(usage); it.hasNext();) {
        shortNamed.insert(it.next().captured());
      }
      QSet<QString> shortNames;
      for (const OptionInfo& info : command.options) {
        if (!info.shortName.empty()) {
          shortNames.insert(QString::fromLatin1(info.shortName.data(),
                                                static_cast<qsizetype>(info.shortName.size())));
        }
      }
      EXPECT_EQ(shortNamed, shortNames) << usage.toStdString();
    }
  }
}

// The English help of each command fits a terminal of 80 columns.
TEST(OptionTables, EachEnglishHelpLineFitsEightyColumns) {
  for (const CommandDescription& command : kCommands) {
    SCOPED_TRACE(std::string(command.name));
    for (const QString& line : Usage(command, Language::English).split(u'\n')) {
      // size() counts UTF-16 units, which equal columns only for narrow characters; Japanese
      // characters take two columns each, so this measure would not do for that text.
      EXPECT_LE(line.size(), 80) << line.toStdString();
    }
  }
}

TEST(OptionTables, TheCompletionOffersTheTablesOptionsAndFilesWhereTheyBelong) {
  // The folder holds nothing but probe.img, so that name among the offers can only come from
  // completing file names.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QFile probe(folder.filePath(QStringLiteral("probe.img")));
  ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
  probe.close();
  for (const CommandDescription& command : kCommands) {
    const QString name =
        QString::fromLatin1(command.name.data(), static_cast<qsizetype>(command.name.size()));
    SCOPED_TRACE(name.toStdString());
    const QStringList offered = Complete({"zentrova-cli", name, "--"}, folder.path());
    QSet<QString> expected = TableNames(command);
    // The completion offers `--help` too, though no table lists it.
    expected.insert(QStringLiteral("--help"));
    EXPECT_EQ(QSet<QString>(offered.begin(), offered.end()), expected);
    for (const OptionInfo& info : command.options) {
      if (!info.takesValue) continue;
      const QString option =
          QString::fromLatin1(info.name.data(), static_cast<qsizetype>(info.name.size()));
      SCOPED_TRACE(option.toStdString());
      // The empty last word puts the cursor where the option's value goes.
      const QStringList values = Complete({"zentrova-cli", name, option, ""}, folder.path());
      EXPECT_EQ(values.contains(QStringLiteral("probe.img")), info.completion == Completion::File)
          << values.join(u' ').toStdString();
    }
  }
}

TEST(ManPage, NamesEveryCommandWithEachOptionOfItsTable) {
  const std::string page = CommandsManSection(kCommands);
  ASSERT_TRUE(page.starts_with("[COMMANDS]\n"));
  for (const CommandDescription& command : kCommands) {
    SCOPED_TRACE(std::string(command.name));
    // The newline after the name keeps a command from matching a longer one that starts with the
    // same letters.
    const std::size_t start = page.find(".SS " + std::string(command.name) + "\n");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = page.find(".SS ", start + 1);
    // For the last command `end` is npos; the count is then far too large and substr stops at the
    // end of the page.
    const std::string section = page.substr(start, end - start);
    // The synopsis, then one tagged paragraph naming each option.
    EXPECT_NE(section.find(".nf\nUsage: zentrova\\-cli " + std::string(command.name)),
              std::string::npos)
        << section;
    for (const OptionInfo& option : command.options) {
      // The page holds names in escaped form, `\-\-yes` for `--yes`, so the search text is escaped
      // the same way.
      const std::string name = RoffText(option.name);
      const std::size_t tag = section.find(".TP\n.B ");
      ASSERT_NE(tag, std::string::npos) << section;
      bool tagged = false;
      for (std::size_t at = tag; at != std::string::npos; at = section.find(".TP\n.B ", at + 1)) {
        // The tag `.TP`, newline, `.B ` is 7 characters long, so the text from at + 7 to the next
        // newline is what the tag names.
        const std::string line = section.substr(at + 7, section.find('\n', at + 7) - at - 7);
        tagged = tagged || line.find(name) != std::string::npos;
      }
      EXPECT_TRUE(tagged) << name << "\n" << section;
      if (!option.shortName.empty()) {
        EXPECT_NE(section.find(RoffText(option.shortName) + ", " + name), std::string::npos);
      }
    }
  }
}

// In roff a dot or an apostrophe that begins a line starts a request, and `\&` in front, which
// prints nothing, prevents that. The quotes later in the first line need no such mark.
TEST(ManPage, TextIsNeverReadAsARequest) {
  EXPECT_EQ(RoffText(".lines and 'quotes"), "\\&.lines and 'quotes");
  EXPECT_EQ(RoffText("'quote"), "\\&'quote");
  EXPECT_EQ(RoffText("a\\b --yes"), "a\\eb \\-\\-yes");
}

}  // namespace
}  // namespace zentrova::test
