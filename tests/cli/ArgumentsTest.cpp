// How the programs read their arguments, run as a user runs them: every
// wrong usage of zentrova-cli is one line and exit status 2, the edge forms
// that are right reach the router, and every program tells its version
// without a display.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "res/Texts.h"
#include "tests/cli/CliFixture.h"
#include "tests/support/AsciiSentence.h"

namespace zentrova::test {
namespace {

using ArgumentsTest = CliTest;

// Shared by the three cases below that leave out --yes: one download, a fleet and a module. The
// comparison is exact, so a change of wording in the program has to be repeated here.
const QString kNoOneToConfirm = QStringLiteral(
    "nothing can answer \"Permanent write! Continue?\": standard input is not a terminal; give "
    "--yes to write without asking");

// The one line of a wrong usage; `command` empty before a command is chosen.
QString UsageLine(const QString& command, const QString& what) {
  // The name is used twice in the line, before the message and in the hint: for "info" it reads
  // "zentrova-cli info: ... (see 'zentrova-cli info --help')".
  const QString program = command.isEmpty() ? QStringLiteral("zentrova-cli")
                                            : QStringLiteral("zentrova-cli ") + command;
  // Both values go into one arg call, which replaces the markers in a single pass; a percent sign
  // followed by a digit inside the message would not be taken for a marker. The line break belongs
  // to the expected text.
  return QStringLiteral("%1: %2 (see '%1 --help')\n").arg(program, what);
}

// Lets the expected text come from the same prompt functions the window's wording is kept in, so
// these cases follow a change of that wording by themselves.
QString Window(const std::string& text) { return QString::fromStdString(text); }

// Runs the program once for each row and compares exit status, standard error and standard output
// in full. Since the whole of standard error must equal the one expected line, an extra warning or
// a second message fails the row too.
TEST_F(ArgumentsTest, EveryWrongUsageIsOneLineAndExitStatus2) {
  // Only this image and the hosts file are written by the test. Other names in the rows, such as
  // x.mot or a.img, are not created here, so their errors have to come from the arguments and not
  // from reading a file.
  Write("fw.img", TaggedImage(3000));
  // The router repeated from --host is on the third line, and the comment line counts: that is why
  // the row below expects "twice.txt:3".
  Write("twice.txt", "10.0.0.8\n# the same router as --host\n10.0.0.9:2300\n");
  // One character over the limit of 48. The counterpart, a host of exactly 48 characters, is
  // accepted in EdgeFormsThatAreRightReachTheRouter.
  const QString longHost(49, u'h');
  // Here `what` is only the message itself; UsageLine puts the program name and the help hint
  // around it.
  struct Case {
    const char* name;
    QStringList arguments;
    QString what;
  };
  const Case cases[] = {
      // Before a command.
      {"no command", {}, "name a COMMAND"},
      {"unknown command", {"flash", "fw.img"}, "unknown command 'flash'"},
      {"unknown option before the command",
       {"--fast", "info", "fw.img"},
       "unknown option '--fast'"},
      // Options the command does not know.
      {"unknown option", {"info", "--fast", "fw.img"}, "unknown option '--fast'"},
      {"unknown option with a value", {"info", "fw.img", "--fast=3"}, "unknown option '--fast'"},
      {"unknown short option", {"info", "-v", "fw.img"}, "unknown option '-v'"},
      {"short option of another command", {"convert", "-y", "fw.mot"}, "unknown option '-y'"},
      {"file named like an option, without --",
       {"info", "--weird.img"},
       "unknown option '--weird.img'"},
      // Positional arguments.
      {"no image", {"info"}, "name one IMAGE"},
      {"no image, only --", {"info", "--"}, "name one IMAGE"},
      {"two images", {"compress", "a.img", "b.img"}, "compress takes one SOURCE, not 2"},
      {"an option after -- is an image",
       {"download", "--host", "h", "--", "fw.img", "--yes"},
       "download takes one IMAGE, not 2"},
      {"an option's value does not end the options",
       {"download", "--port", "1", "--", "a", "b"},
       "download takes one IMAGE, not 2"},
      {"two modules",
       {"module", "--host", "h", "a.mot", "b.mot"},
       "module takes at most one MODULE, not 2"},
      // Options given twice.
      {"option given twice",
       {"download", "--host", "h", "--port", "1", "--port", "2", "fw.img"},
       "--port given twice"},
      {"option given twice in both forms",
       {"compress", "--output=a", "fw.img", "--output", "b"},
       "--output given twice"},
      {"flag given twice",
       {"download", "--host", "h", "--yes", "--yes", "fw.img"},
       "--yes given twice"},
      {"flag given in its short and long form",
       {"download", "--host", "h", "-y", "--yes", "fw.img"},
       "--yes given twice"},
      // Values.
      {"value missing at the end", {"compress", "fw.img", "--output"}, "--output needs a value"},
      {"empty value after =", {"compress", "--output=", "fw.img"}, "--output needs a value"},
      {"empty value", {"download", "--host", "", "fw.img"}, "--host needs a value"},
      {"an option where the value belongs",
       {"download", "--host", "--yes", "fw.img"},
       "--host needs a value, not the option '--yes'"},
      {"a number option before another option",
       {"download", "--host", "h", "--timeout", "--yes", "fw.img"},
       "--timeout needs a value, not the option '--yes'"},
      {"an option's value before --",
       {"download", "--host", "--", "fw.img"},
       "--host needs a value before '--'"},
      {"flag with a value",
       {"download", "--host", "h", "--yes=no", "fw.img"},
       "--yes takes no value"},
      {"number that is no number",
       {"download", "--host", "h", "--timeout", "soon", "fw.img"},
       "--timeout takes a whole number from 0 to 86400, not 'soon'"},
      {"number above its range",
       {"download", "--host", "h", "--retries", "1001", "fw.img"},
       "--retries takes a whole number from 0 to 1000, not '1001'"},
      {"number below its range",
       {"module", "--host", "h", "--timeout=-1"},
       "--timeout takes a whole number from 0 to 86400, not '-1'"},
      // The window's rules for host and port, in the window's words.
      {"host of 49 characters",
       {"download", "--host", longHost, "fw.img"},
       "--host: " + Window(PromptMaxCharacters(48))},
      {"port with letters",
       {"download", "--host", "h", "--port", "22x", "fw.img"},
       "--port: " + Window(PromptPositiveInteger())},
      {"port with a minus sign",
       {"module", "--host", "h", "--port", "-1"},
       "--port: " + Window(PromptPositiveInteger())},
      {"port of blanks only",
       {"download", "--host", "h", "--port", " \t", "fw.img"},
       "--port: " + Window(PromptPositiveInteger())},
      {"port of two numbers",
       {"download", "--host", "h", "--port", "22 22", "fw.img"},
       "--port: " + Window(PromptPositiveInteger())},
      {"port 65536",
       {"download", "--host", "h", "--port", "65536", "fw.img"},
       "--port: " + Window(PromptIntegerBetween(0, 65535))},
      {"port beyond 32 bits",
       {"download", "--host", "h", "--port", "99999999999", "fw.img"},
       "--port: " + Window(PromptIntegerBetween(0, 65535))},
      // Each router once, and over IPv4.
      {"a router named twice",
       {"download", "--host", "127.0.0.1", "--host", "127.0.0.1:2222", "fw.img"},
       "router 127.0.0.1:2222 is named twice: --host 127.0.0.1 and --host 127.0.0.1:2222"},
      {"one router by its address and another spelling of it",
       {"download", "--host", "127.0.0.1:2300", "--host", "127.1:2300", "fw.img"},
       "router 127.0.0.1:2300 is named twice: --host 127.0.0.1:2300 and --host 127.1:2300"},
      {"one router as a number",
       {"download", "--host", "2130706433:2300", "--host", "127.0.0.1:2300", "fw.img"},
       "router 127.0.0.1:2300 is named twice: --host 2130706433:2300 and --host 127.0.0.1:2300"},
      {"one router in hexadecimal and with leading zeros",
       {"module", "--host", "0x7f.0.0.1:2300", "--host", "127.000.000.001:2300"},
       "router 127.0.0.1:2300 is named twice: --host 0x7f.0.0.1:2300 and --host "
       "127.000.000.001:2300"},
      {"one router by its name and its address",
       {"download", "--host", "localhost:2300", "--host", "127.0.0.1:2300", "fw.img"},
       "router 127.0.0.1:2300 is named twice: --host localhost:2300 and --host 127.0.0.1:2300"},
      {"a router named by --host and a hosts line",
       {"download", "--host", "10.0.0.9:2300", "--hosts", "twice.txt", "fw.img"},
       "router 10.0.0.9:2300 is named twice: --host 10.0.0.9:2300 and twice.txt:3"},
      {"an IPv6 address",
       {"module", "--host", "::1"},
       "--host '::1' is an IPv6 address; the router is reached over IPv4 only"},
      {"an IPv6 address with a port",
       {"download", "--host", "[::1]:2222", "fw.img"},
       "--host '[::1]:2222' is an IPv6 address; the router is reached over IPv4 only"},
      // Options that exclude or need each other.
      {"compress and no-compress",
       {"download", "--host", "h", "--compress", "--no-compress", "fw.img"},
       "--compress or --no-compress, not both"},
      {"both conversions",
       {"convert", "--module", "--base-address", "0", "x.mot"},
       "--module or --base-address, not both"},
      {"no conversion",
       {"convert", "x.mot"},
       "name --base-address HEX (firmware) or --module (user module)"},
      {"download without host", {"download", "fw.img"}, "--host HOST is needed (or --dry-run)"},
      {"module without host", {"module", "--address", "0", "fw.img"}, "--host HOST is needed"},
      // A permanent write that nothing can confirm: refused before any router
      // is touched (standard input here is no terminal).
      {"download with no --yes and no terminal",
       {"download", "--host", "127.0.0.1:1", "fw.img"},
       kNoOneToConfirm},
      {"a fleet with no --yes and no terminal",
       {"download", "--host", "127.0.0.1:1", "--host", "127.0.0.1:2", "fw.img"},
       kNoOneToConfirm},
      {"module with no --yes and no terminal",
       {"module", "--host", "127.0.0.1:1", "--address", "0", "fw.img"},
       kNoOneToConfirm},
  };
  // A command added to the program needs an entry here before rows can use it; without one the
  // expected line would lack the command's name.
  const QStringList commands = {"info", "convert", "compress", "decompress", "download", "module"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the first argument decides: "flash" is no known command and "--fast info" starts with
    // an option, so both expect the bare program name. The test for an empty list comes first
    // because first() must not be called on one.
    const QString command =
        !c.arguments.isEmpty() && commands.contains(c.arguments.first()) ? c.arguments.first() : "";
    const Result result = Cli(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, UsageLine(command, c.what));
    // Nothing may reach standard output, so a script that reads the output of a failed call gets
    // no part of a result.
    EXPECT_EQ(result.out, QString());
  }
}

// Checks for every command that --help is honoured even when the arguments before it are wrong,
// and that the text then goes to standard output with exit status 0.
TEST_F(ArgumentsTest, HelpWinsOverEverythingElseAndGoesToStandardOutput) {
  for (const char* command : {"info", "convert", "compress", "decompress", "download", "module"}) {
    SCOPED_TRACE(command);
    // Two mistakes precede --help: an unknown option, and --port with an option where its value
    // belongs. On their own they would be usage errors with exit status 2, as the first test shows
    // for such forms, so help must be found before either is reported.
    const Result result = Cli({command, "--bogus", "--port", "--help"});
    EXPECT_EQ(result.exitCode, 0);
    // The command's name is part of the expected start, which tells a command's own help from the
    // general one. The blank after it keeps a longer word from matching.
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("Usage: zentrova-cli ") + command + u' '))
        << result.out.toStdString();
    EXPECT_EQ(result.err, QString());
  }
}

// Repeats a selection of the wrong usages, and the help texts, with the programs running in
// Japanese. The usage rows compare only a part of each line, so the loop adds separate checks for
// its number of lines, its ending and leftover English.
TEST_F(ArgumentsTest, WrongUsageAndHelpAreJapaneseInJapanese) {
  Write("fw.img", TaggedImage(3000));
  struct Case {
    const char* name;
    QStringList arguments;
    const char* what;  // part of the line
  };
  // The last row differs from the others in kind: its arguments are well formed, but none.txt is
  // not written by this test. The reason taken from the failed file access has to be in Japanese
  // as well.
  const Case wrongUsages[] = {
      {"no command", {}, "zentrova-cli: COMMAND を指定してください"},
      {"unknown option", {"info", "--fast", "fw.img"}, "'--fast' というオプションはありません"},
      {"two images",
       {"compress", "a.img", "b.img"},
       "zentrova-cli compress: SOURCE は1つだけ指定できます (2 個あります)"},
      {"number above its range",
       {"download", "--host", "h", "--retries", "1001", "fw.img"},
       "--retries には 0 から 1000 までの整数を指定してください ('1001' は使えません)"},
      {"port with letters",
       {"download", "--host", "h", "--port", "22x", "fw.img"},
       "--port: 正の整数を指定してください"},
      {"an IPv6 address", {"module", "--host", "::1"}, "'::1' は IPv6 アドレスです"},
      {"both conversions",
       {"convert", "--module", "--base-address", "0", "x.mot"},
       "--module と --base-address は一緒に使えません"},
      {"a hosts file that is not there",
       {"download", "--hosts", "none.txt", "fw.img"},
       "none.txt を読み込めません: ファイルまたはフォルダーがありません"},
  };
  for (const Case& c : wrongUsages) {
    SCOPED_TRACE(c.name);
    const Result result = RunInJapanese("zentrova-cli", c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    // Needed because the text is matched only in part below: without the count, a second line of
    // output would go unnoticed.
    EXPECT_EQ(result.err.count(u'\n'), 1) << result.err.toStdString();
    // The expected parts are plain char literals holding Japanese, so they are decoded as UTF-8
    // explicitly before the search.
    EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.what))) << result.err.toStdString();
    // Checks just the common ending of the hint. The program and command name in front of --help
    // differ from row to row and are not compared here.
    EXPECT_TRUE(result.err.endsWith(QStringLiteral("--help' を参照してください)\n")))
        << result.err.toStdString();
    // An empty result is the pass. Option names, file names and words such as COMMAND stay in
    // ASCII inside these lines and must not count as a sentence.
    EXPECT_EQ(AsciiSentence(result.err), QString()) << result.err.toStdString();
  }

  // Each entry is a program with its arguments: the general help of zentrova-cli, the help of its
  // six commands, and that of the window program.
  const QList<std::pair<const char*, QStringList>> helps = {
      {"zentrova-cli", {"--help"}},
      {"zentrova-cli", {"info", "--help"}},
      {"zentrova-cli", {"convert", "--help"}},
      {"zentrova-cli", {"compress", "--help"}},
      {"zentrova-cli", {"decompress", "--help"}},
      {"zentrova-cli", {"download", "--help"}},
      {"zentrova-cli", {"module", "--help"}},
      {"zentrova", {"--help"}},
  };
  for (const auto& [program, arguments] : helps) {
    // Names the program together with its arguments, since seven of the eight entries run the same
    // program and a failure would otherwise not tell which help text it was.
    SCOPED_TRACE(std::string(program) + ' ' + arguments.join(u' ').toStdString());
    const Result help = RunInJapanese(program, arguments);
    EXPECT_EQ(help.exitCode, 0);
    // The start is compared up to the program's name only. For "info --help" this shows the
    // heading is Japanese, but not that the text is the one for info.
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("使い方: ") + program + u' '))
        << help.out.toStdString();
    EXPECT_EQ(AsciiSentence(help.out), QString()) << help.out.toStdString();
    EXPECT_EQ(help.err, QString());
  }
}

// The accepting side of the first test: unusual but valid spellings must run to the end. For
// downloads it is not enough that the program exits with 0; the image that the simulated router
// stored has to equal the one sent.
TEST_F(ArgumentsTest, EdgeFormsThatAreRightReachTheRouter) {
  const QByteArray image = TaggedImage(70000);
  Write("fw.img", image);
  // Holds the same bytes as fw.img, so the row that sends it can be checked against the same
  // image.
  Write("--weird.img", image);
  // The decompress row reads the Inter.img made here. An ASSERT ends the test at once if that
  // fails, since that row could then not succeed.
  ASSERT_EQ(Cli({"compress", "fw.img"}).exitCode, 0);  // Inter.img
  // Exactly the longest host allowed. It is no real machine, so its row uses --dry-run and needs
  // no router.
  const QString host48(48, u'h');
  // A null `holdsTheImage` means that the row leaves no file to compare, as with the dry run; its
  // exit status is then the whole check.
  struct Case {
    const char* name;
    QStringList arguments;      // "%port" is the router's port
    const char* holdsTheImage;  // afterwards; "received.img" is what the router received
  };
  const Case cases[] = {
      {"port with blanks on both sides",
       {"download", "--host", "127.0.0.1", "--port", " \t%port ", "--yes", "fw.img"},
       "received.img"},
      {"port with a plus sign",
       {"download", "--host", "127.0.0.1", "--port", "+%port", "--yes", "fw.img"},
       "received.img"},
      {"option=value forms",
       {"download", "--host=127.0.0.1", "--port=%port", "--yes", "fw.img"},
       "received.img"},
      {"-- before a file named like an option",
       {"download", "--host", "127.0.0.1", "--port", "%port", "--yes", "--", "--weird.img"},
       "received.img"},
      {"--host HOST:PORT, as a hosts file line",
       {"download", "--host", "127.0.0.1:%port", "--yes", "fw.img"},
       "received.img"},
      {"short flags, alone and together",
       {"download", "--host", "127.0.0.1", "--port", "%port", "-yq", "-v", "fw.img"},
       "received.img"},
      {"options after the image",
       {"download", "fw.img", "--yes", "--port", "%port", "--host", "127.0.0.1"},
       "received.img"},
      {"a value that starts with dashes, given with =",
       {"decompress", "Inter.img", "--output=--back.img"},
       "--back.img"},
      {"host of 48 characters", {"download", "--dry-run", "--host", host48, "fw.img"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one folder. Without this, the file received in an earlier row could satisfy
    // the comparison of a later download that stored nothing.
    QFile::remove(m_dir.filePath("received.img"));
    // Declared inside the loop, so each row has a router process of its own and none carries over
    // to the next row.
    QProcess router;
    // A copy, because the rows are const and the port is known only once the router has started.
    QStringList arguments = c.arguments;
    const bool toRouter = !arguments.filter(QStringLiteral("%port")).isEmpty();
    if (toRouter) {
      // Starting the router yields the text that replaces the marker. The "ready" scenario reports
      // download mode at once, which keeps the switch and the reconnection out of a test about
      // arguments.
      arguments.replaceInStrings(QStringLiteral("%port"), StartRouterIn(router, "ready"));
    }
    const Result result = Cli(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    if (toRouter) {
      // The router has to end by itself and with status 0 as well. This comes before the stored
      // file is read, so that the file is not looked at while the router is still running.
      EXPECT_EQ(Finish(router, 10000).exitCode, 0);
    }
    if (c.holdsTheImage != nullptr) {
      // Compares the whole content. For the decompress row the file is --back.img, which shows
      // that the value after = was taken as a file name and that the image survived compressing
      // and decompressing.
      EXPECT_EQ(Read(QString::fromLatin1(c.holdsTheImage)), image);
    }
  }
}

// Runs all three programs with no display named in the environment. --version and --help must work
// there, and the window program must refuse wrong arguments before it looks for a display.
TEST_F(ArgumentsTest, EveryProgramTellsItsVersionWithoutADisplay) {
  // Starts from the real environment and takes out only what could lead to a display, so paths and
  // other settings the programs need remain. QT_QPA_PLATFORM goes too, because a value such as
  // "offscreen" would let the window program start without a display.
  QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    noDisplay.remove(QString::fromLatin1(name));
  }
  // Used in place of Cli because the environment must be set on the process, and before it starts,
  // and because the program differs from row to row.
  const auto run = [&](const char* program, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(noDisplay);
    process.start(Program(program), arguments);
    // Closes the program's standard input, so that one reading from it meets the end of input and
    // does not wait.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForStarted());
    return Finish(process, 10000);
  };
  // Both outputs are given in full, so a row fails on any additional text, such as a warning
  // printed by a library.
  struct Case {
    const char* program;
    QStringList arguments;
    int exitCode;
    QString out;
    QString err;
  };
  // The version comes from the build and is not typed here, so a new release needs no change to
  // the rows.
  const QString version = QStringLiteral(ZENTROVA_VERSION);
  // The last row, without arguments, expects 1 and not 2: the usage is right and only the display
  // is lacking. The rows for --bogus and fw.img expect 2 with their own message, which shows that
  // the arguments are judged first.
  const Case cases[] = {
      {"zentrova", {"--version"}, 0, "zentrova " + version + '\n', ""},
      {"zentrova-cli", {"--version"}, 0, "zentrova-cli " + version + '\n', ""},
      {"zentrova-router-sim", {"--version"}, 0, "zentrova-router-sim " + version + '\n', ""},
      {"zentrova",
       {"--bogus"},
       2,
       "",
       "zentrova: unknown option '--bogus' (see 'zentrova --help')\n"},
      {"zentrova",
       {"fw.img"},
       2,
       "",
       "zentrova: unexpected argument 'fw.img' (see 'zentrova --help')\n"},
      {"zentrova",
       {},
       1,
       "",
       "zentrova: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
       "zentrova-cli runs the same commands at a terminal\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + ' ' + c.arguments.join(u' ').toStdString());
    const Result result = run(c.program, c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }

  // Help is compared by its start and one option only, so its wording may change freely. The start
  // names the program followed by a blank, which keeps "zentrova" from matching the text of
  // "zentrova-cli".
  for (const char* program : {"zentrova", "zentrova-cli", "zentrova-router-sim"}) {
    SCOPED_TRACE(program);
    const Result help = run(program, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: ") + program + u' '))
        << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("--version"))) << help.out.toStdString();
    EXPECT_EQ(help.err, QString());
  }
}

}  // namespace
}  // namespace zentrova::test
