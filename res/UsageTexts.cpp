/*
 * Turns a usage-text id into a pair of patterns, English first and Japanese second, through a
 * single switch. Nothing is filled in here: the numbered markers stay in the text until FormatText
 * puts the pair into words. Some patterns are whole lines with the program's name in front, others
 * are fragments meant for a marker of another pattern, so one message can be built in several
 * steps from the inside out.
 */
#include "res/UsageTexts.h"

namespace zentrova {

// Both patterns of a pair share one argument list, so a marker's number has to mean the same value
// in each, though the order may differ and one language may leave a value out. The switch has no
// default, which lets a compiler that warns about unhandled enumerators point at a new id without
// a case.
TextPair TextsOf(UsageText text) {
  switch (text) {
    case UsageText::CommandLine:
      // The command stands twice, in the lead and in the help hint. With "download" and a filled
      // UnknownOption the English reads: zentrova-cli download: unknown option '--foo' (see
      // 'zentrova-cli download --help').
      return {"zentrova-cli %1: %2 (see 'zentrova-cli %1 --help')",
              "zentrova-cli %1: %2 ('zentrova-cli %1 --help' を参照してください)"};
    case UsageText::ProgramLine:
      return {"zentrova-cli: %1 (see 'zentrova-cli --help')",
              "zentrova-cli: %1 ('zentrova-cli --help' を参照してください)"};
    // The window program's texts carry their own "zentrova:" lead, so they are complete lines and
    // need neither CommandLine nor ProgramLine around them.
    case UsageText::WindowNoDisplay:
      return {
          "zentrova: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not "
          "set); zentrova-cli runs the same commands at a terminal",
          "zentrova: ウィンドウを開くディスプレイがありません (DISPLAY も WAYLAND_DISPLAY も"
          "設定されていません)。端末では zentrova-cli が同じコマンドを実行します"};
    case UsageText::WindowUnknownOption:
      return {"zentrova: unknown option '%1' (see 'zentrova --help')",
              "zentrova: '%1' というオプションはありません ('zentrova --help' を参照してください)"};
    case UsageText::WindowUnexpectedArgument:
      return {"zentrova: unexpected argument '%1' (see 'zentrova --help')",
              "zentrova: 引数 '%1' は使えません ('zentrova --help' を参照してください)"};

    // From here on most texts are fragments without program name or closing period, because the
    // enclosing line supplies the lead before them and the help hint after them.
    case UsageText::NameACommand:
      return {"name a COMMAND", "COMMAND を指定してください"};
    case UsageText::UnknownCommand:
      return {"unknown command '%1'", "'%1' というコマンドはありません"};
    case UsageText::UnknownOption:
      return {"unknown option '%1'", "'%1' というオプションはありません"};
    // The reader's words pass through unchanged; the Japanese puts its own lead-in before them
    // instead of translating them.
    case UsageText::UnreadableArguments:
      return {"%1", "引数を読み取れません: %1"};
    case UsageText::NeedsValue:
      return {"%1 needs a value", "%1 には値が必要です"};
    case UsageText::NeedsValueBeforeEnd:
      return {"%1 needs a value before '--'", "%1 には '--' の前に値が必要です"};
    case UsageText::NeedsValueNotOption:
      return {"%1 needs a value, not the option '%2'",
              "%1 には値が必要です (オプション '%2' は値になりません)"};
    case UsageText::GivenTwice:
      return {"%1 given twice", "%1 が2回指定されています"};
    case UsageText::TakesNoValue:
      return {"%1 takes no value", "%1 は値を取りません"};
    case UsageText::WholeNumber:
      return {"%1 takes a whole number from %2 to %3, not '%4'",
              "%1 には %2 から %3 までの整数を指定してください ('%4' は使えません)"};
    // The Japanese skips %1, yet the command still has to be passed first, or the name and the
    // count would slide into the wrong markers.
    case UsageText::TakesOne:
      return {"%1 takes one %2, not %3", "%2 は1つだけ指定できます (%3 個あります)"};
    case UsageText::TakesAtMostOne:
      return {"%1 takes at most one %2, not %3", "%2 は1つまでしか指定できません (%3 個あります)"};
    case UsageText::NameOne:
      return {"name one %1", "%1 を1つ指定してください"};
    case UsageText::StandardInputTwice:
      return {"- (standard input) can be read once only", "- (標準入力) は1回しか読めません"};
    case UsageText::TakesNoArgument:
      return {"%1 takes no argument: '%2'", "引数は指定できません: '%2'"};

    // The window's validation messages are English in both languages, so the English pattern
    // passes the message on while the Japanese words its own sentence from %2.
    case UsageText::HostTooLong:
      return {"--host: %1", "--host: %2 文字以内で指定してください"};
    case UsageText::PortNotNumber:
      return {"--port: %1", "--port: 正の整数を指定してください"};
    // As with HostTooLong, the message serves the English alone and the two bounds the Japanese
    // alone; all three values are needed whichever language is chosen.
    case UsageText::PortTooLarge:
      return {"--port: %1", "--port: %2 から %3 までの整数を指定してください"};
    case UsageText::Sha256Digits:
      return {"--sha256 takes the 64 hexadecimal digits of a SHA-256",
              "--sha256 には SHA-256 を16進数64桁で指定してください"};
    case UsageText::TrustedKeyInvalid:
      return {"--trusted-key: %1 is no readable minisign public key file",
              "--trusted-key: %1 は読み込める minisign の公開鍵ファイルではありません"};
    // The lead names the setting instead of an option, since the bad key came from the folder and
    // not from the command line. The setting's name stays English in both languages.
    case UsageText::FolderKeyInvalid:
      return {"Trusted Keys Folder: %1 is no readable minisign public key file",
              "Trusted Keys Folder: %1 は読み込める minisign の公開鍵ファイルではありません"};
    case UsageText::FolderUnreadable:
      return {"Trusted Keys Folder: cannot read the folder %1: %2",
              "Trusted Keys Folder: フォルダー %1 を読み込めません: %2"};
    case UsageText::RerunWithHosts:
      return {"--rerun REPORT names the routers: not with --host or --hosts",
              "--rerun REPORT がルーターを決めるので、--host や --hosts とは一緒に使えません"};
    // Both patterns are alike because %1 is already a worded sentence; it has to be formatted in
    // the same language as the line around it. HostProblem and HostsProblem work the same way.
    case UsageText::RerunProblem:
      return {"--rerun %1", "--rerun %1"};
    case UsageText::Sha256NotRerun:
      return {"--sha256 names another image than the one %1's run sent",
              "--sha256 が指すイメージは、%1 の実行で送ったイメージとは違います"};
    case UsageText::CompressOrNot:
      return {"--compress or --no-compress, not both",
              "--compress と --no-compress は一緒に使えません"};
    case UsageText::HostNeededOrDryRun:
      return {"--host HOST is needed (or --dry-run)", "--host HOST が必要です (または --dry-run)"};
    // The question is quoted as literal text, in each language's own words, not looked up in the
    // string table. Rewording the question elsewhere therefore means changing the quote here too.
    case UsageText::NoOneToConfirm:
      return {
          "nothing can answer \"Permanent write! Continue?\": standard input is not a "
          "terminal; give --yes to write without asking",
          "\"ファームウェアを更新します。よろしいですか?\" に答えられません: 標準入力が端末では"
          "ありません。"
          "確認なしで書き込むには --yes を指定してください"};
    case UsageText::HostNeeded:
      return {"--host HOST is needed", "--host HOST が必要です"};
    case UsageText::HostProblem:
      return {"--host %1", "--host %1"};
    case UsageText::HostsProblem:
      return {"--hosts %1", "--hosts %1"};
    case UsageText::ModuleOrBaseAddress:
      return {"--module or --base-address, not both",
              "--module と --base-address は一緒に使えません"};
    case UsageText::NameAConversion:
      return {"name --base-address HEX (firmware) or --module (user module)",
              "--base-address HEX (ファームウェア) か --module (ユーザーモジュール) "
              "を指定してください"};
    case UsageText::NotAnSRecordName:
      return {"%1 does not end in \".mot\"; name the image with --output",
              "%1 の末尾が \".mot\" ではありません。--output でイメージの名前を指定してください"};
    // The option comes before the file, as in "--report out.json cannot be written";
    // RunFileUnwritable has no option to name, so its file is %1.
    case UsageText::OutputUnwritable:
      return {"%1 %2 cannot be written", "%1 %2 に書き込めません"};
    case UsageText::RunFileUnwritable:
      return {"%1 cannot be written", "%1 に書き込めません"};

    // The address text arrives with its quotes, so these four patterns add none. They serve as the
    // inner text for HostProblem, LineProblem and EntryProblem, which say where the address was
    // found.
    case UsageText::Ipv6Address:
      return {"%1 is an IPv6 address; the router is reached over IPv4 only",
              "%1 は IPv6 アドレスです。ルーターには IPv4 でしか接続できません"};
    // The lowest port is written into the text and only the highest is a value: 65535 as %2 gives
    // "from 1 to 65535".
    case UsageText::PortAfterColon:
      return {"%1: the port after ':' must be a number from 1 to %2",
              "%1: ':' の後のポートは 1 から %2 までの数でなければなりません"};
    case UsageText::NotHostPort:
      return {"%1 is no HOST or HOST:PORT", "%1 は HOST でも HOST:PORT でもありません"};
    case UsageText::HostNameLength:
      return {"%1: a host name has at most %2 characters", "%1: ホスト名は %2 文字までです"};

    case UsageText::CannotRead:
      return {"cannot read %1: %2", "%1 を読み込めません: %2"};
    case UsageText::LineTooLong:
      return {"%1:%2: a line longer than %3 bytes; a hosts file names one HOST[:PORT] per line",
              "%1:%2: %3 バイトを超える行です。ホストファイルには1行に1つの HOST[:PORT] "
              "を書きます"};
    case UsageText::FileTooLong:
      return {"%1:%2: the file goes on past %3 MiB; a hosts file names one HOST[:PORT] per line",
              "%1:%2: ファイルが %3 MiB を超えています。ホストファイルには1行に1つの HOST[:PORT] "
              "を書きます"};
    // Only a place and a ready-worded problem, hence no difference between the languages:
    // hosts.txt, 3 and a filled NotHostPort begin "hosts.txt:3: ".
    case UsageText::LineProblem:
      return {"%1:%2: %3", "%1:%2: %3"};
    case UsageText::NamesNoRouter:
      return {"%1 names no router", "%1 にはルーターが1つも書かれていません"};
    case UsageText::NamedTwice:
      return {"router %1 is named twice: %2 and %3", "ルーター %1 が2回指定されています: %2 と %3"};

    case UsageText::NotARegularFile:
      return {"%1 is not a regular file", "%1 は通常のファイルではありません"};
    case UsageText::ReportTooLarge:
      return {"%1 is larger than %2 MiB, which no report is",
              "%1 は %2 MiB を超えています。レポートがこの大きさになることはありません"};
    case UsageText::NotAReport:
      return {"%1 is no zentrova-cli report (written by --report)",
              "%1 は zentrova-cli のレポート (--report で書いたもの) ではありません"};
    case UsageText::ReportVersion:
      return {"%1 is a report of version %2, which this zentrova-cli does not read",
              "%1 はバージョン %2 のレポートで、この zentrova-cli では読めません"};
    case UsageText::ReportOfOtherRun:
      return {"%1 is the report of a %2 run, not of %3",
              "%1 は %2 の実行のレポートで、%3 のレポートではありません"};
    case UsageText::ReportNoDigest:
      return {
          "%1 names no image digest (its run stopped before an image was prepared): name "
          "the routers with --host or --hosts",
          "%1 にはイメージのダイジェストがありません (その実行はイメージを準備する前に止まり"
          "ました)。--host か --hosts でルーターを指定してください"};
    // An entry's problem is nested deepest. EntryNoHostAndPort as %3 gives "r.json: routers[2]: no
    // host and port", which RerunProblem prefixes with "--rerun " before CommandLine takes it as
    // %2.
    case UsageText::EntryProblem:
      return {"%1: routers[%2]: %3", "%1: routers[%2]: %3"};
    case UsageText::EntryNoHostAndPort:
      return {"no host and port", "ホストとポートがありません"};
    case UsageText::EntryPortRange:
      return {"no port from 1 to %1", "1 から %1 までのポートがありません"};
    case UsageText::EntryHostWithPort:
      return {"the host %1 holds a port: a report names the port in \"port\" only",
              "ホスト %1 にポートが含まれています。レポートではポートは \"port\" にだけ書きます"};
    // %3 takes one of the noun phrases below, in the same language: "routers[3].port" with
    // FieldWholeNumber ends in "must be a whole number". The English phrases bring their own
    // article, and the Japanese sets no blanks around the phrase.
    case UsageText::ReportField:
      return {"%1: \"%2\" must be %3", "%1: \"%2\" は%3でなければなりません"};
    case UsageText::FieldWholeNumber:
      return {"a whole number", "整数"};
    case UsageText::FieldText:
      return {"a string", "文字列"};
    case UsageText::FieldList:
      return {"an array", "配列"};
    case UsageText::FieldObject:
      return {"an object", "オブジェクト"};
    case UsageText::FieldObjectOrNull:
      return {"an object or null", "オブジェクトか null"};
    // The four results stay English in the Japanese text too, because they are the values the
    // report's field holds.
    case UsageText::FieldResult:
      return {"finished, failed, cancelled or skipped",
              "finished、failed、cancelled、skipped のいずれか"};
    // Both digests are shown so that the operator can compare them; Sha256NotRerun covers the
    // digest given as an option instead.
    case UsageText::RerunOtherImage:
      return {"--rerun: %1 has the SHA-256 %2, not the image the report's run sent (%3)",
              "--rerun: %1 の SHA-256 は %2 で、レポートの実行が送ったイメージ (%3) "
              "ではありません"};
    case UsageText::StatusHostNeeded:
      return {"--host HOST or --hosts FILE is needed", "--host HOST か --hosts FILE が必要です"};
  }
  // Reached by a value that matches no case; it yields a value-initialised pair.
  return {};
}

}  // namespace zentrova
