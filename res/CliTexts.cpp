/*
 * Holds the command line's wording as pairs, English first and Japanese second, and turns a file
 * error cause into words for those lines. TextsOf only looks up a pair; its "%n" marks are still
 * unfilled, so a caller passes the pair on for formatting and must supply the values in the order
 * the header lists. FileErrorWords returns finished text instead, which fits the second value of
 * the message for a file that cannot be opened. Neither function keeps state, so they can be
 * called in any order.
 */
#include "res/CliTexts.h"

#include <iterator>

#include "res/Texts.h"

namespace zentrova {

// The switch has no default label, so a compiler that checks enum switches can report an
// enumerator added without its words. The two halves of a pair must use the same numbers, but may
// place them in a different order.
TextPair TextsOf(CliText text) {
  switch (text) {
    case CliText::WouldSend:
      return {"Would send %1: %2 bytes, %3", "送信するイメージ %1: %2 バイト、%3"};
    case CliText::WouldSendCompressed:
      return {"Would send %1: %2 bytes, %3, compressed and verified",
              "送信するイメージ %1: %2 バイト (圧縮済みで検証済み)、%3"};
    // The Japanese sentence takes the values in the order %1, %3, %4, %2, so the numbers, not the
    // positions, tie a value to its place. Long texts are adjacent literals joined without a
    // separator; the blank before a closing quote is what keeps "zentrova-cli" and "convert"
    // apart.
    case CliText::SRecordInfo:
      return {
          "S-record file: %1 data records, %2 bytes from %3 to %4 (no image yet: zentrova-cli "
          "convert makes one)",
          "S レコードファイル: データレコード %1 個、%3 から %4 までの %2 バイト (イメージでは"
          "ありません: zentrova-cli convert でイメージにします)"};
    case CliText::CompressedInfo:
      return {"Compressed (-lh5-): %1 bytes, %2 bytes decoded",
              "圧縮イメージ (-lh5-): %1 バイト、展開後 %2 バイト"};
    case CliText::LowestAddress:
      return {"Lowest address: %1", "先頭アドレス: %1"};
    case CliText::CannotCompress:
      return {"zentrova-cli: cannot compress %1 into %2",
              "zentrova-cli: %1 を %2 に圧縮できません"};
    case CliText::NotACompressedImage:
      return {"zentrova-cli: %1 is not a valid compressed image",
              "zentrova-cli: %1 は正しい圧縮イメージではありません"};
    // The second value has to come without a line feed for the message to stay on one line, as in
    // "zentrova-cli: cannot open a.mot: File not found".
    case CliText::CannotOpen:
      return {"zentrova-cli: cannot open %1: %2", "zentrova-cli: %1 を開けません: %2"};
    // A bare noun without the program's prefix, because it stands where a file name would inside
    // another message.
    case CliText::StandardInput:
      return {"standard input", "標準入力"};
    case CliText::NoUserModule:
      return {
          "zentrova-cli: no user module to send: name MODULE and --address, or choose them "
          "in the window first.",
          "zentrova-cli: 送信するユーザーモジュールがありません。MODULE と --address "
          "を指定するか、先にウィンドウで選んでください。"};
    case CliText::AnsweredOk:
      return {"OK (--yes)", "OK (--yes)"};
    case CliText::AnsweredCancel:
      return {"Cancel (no terminal to ask; --yes answers OK)",
              "キャンセル (問い合わせる端末がありません。--yes で OK と答えます)"};
    case CliText::AnsweredRetry:
      return {"Yes (--retries)", "はい (--retries)"};
    case CliText::AnsweredNo:
      return {"No", "いいえ"};
    // In "%3%" the first sign and digit are the mark and the last sign is printed: 50 gives "50%".
    // The three progress texts number their values separately, so the time left is %5 here but %4
    // in the text without a rate.
    case CliText::Progress:
      return {"%1/%2 bytes %3% %4, %5 left", "%1/%2 バイト %3% %4、残り %5"};
    case CliText::ProgressWithoutRate:
      return {"%1/%2 bytes %3%, %4 left", "%1/%2 バイト %3%、残り %4"};
    case CliText::ProgressBytes:
      return {"%1/%2 bytes %3%", "%1/%2 バイト %3%"};
    case CliText::ParallelLowered:
      return {"zentrova-cli: %1 routers at a time: the open-files limit (%2) allows no more",
              "zentrova-cli: 同時に書き込むルーターは %1 台です。開けるファイル数の上限 (%2) "
              "ではこれ以上は開けません"};
    // The counts in brackets split up %1: 12 ended can be 9 finished, 2 failed, 1 skipped and 0
    // cancelled. Running and waiting routers are outside that sum. The marks already reach %9, the
    // last one with a single digit.
    case CliText::FleetProgress:
      return {
          "routers: %1 of %2 ended (%3 finished, %4 failed, %5 skipped, %6 cancelled), %7 "
          "running, %8 waiting for the router's restart; %9 bytes sent",
          "ルーター: %2 台中 %1 台終了 (完了 %3、失敗 %4、スキップ %5、キャンセル %6)、"
          "%7 台実行中、%8 台が再起動待ち、%9 バイト送信"};
    // Cancelled comes before skipped here, as %4 and %5, while the progress line above has skipped
    // as %5 and cancelled as %6. Values prepared for one text cannot be passed unchanged to the
    // other.
    case CliText::FleetTotals:
      return {"%1 of %2 routers finished, %3 failed, %4 cancelled, %5 skipped",
              "%2 台中 %1 台完了、%3 台失敗、%4 台キャンセル、%5 台スキップ"};
    case CliText::SummaryHint:
      return {"hint for %1 router(s): %2", "%1 台のルーターへのヒント: %2"};
    case CliText::CanaryFirst:
      return {
          "zentrova-cli: canary: the first %1 router(s) run alone; the other %2 start when "
          "all of them finished",
          "zentrova-cli: カナリア: 最初の %1 台だけを先に実行します。残りの %2 台は、その"
          "すべてが完了してから開始します"};
    // Takes one value, as no router is left over to count; the other canary texts take two.
    case CliText::CanaryAll:
      return {"zentrova-cli: canary: all %1 router(s) are canaries; none is held back",
              "zentrova-cli: カナリア: %1 台すべてがカナリアです。後に控えるルーターはありません"};
    case CliText::CanaryPassed:
      return {"zentrova-cli: canary: all %1 router(s) finished; starting the other %2",
              "zentrova-cli: カナリア: %1 台すべてが完了しました。残りの %2 台を開始します"};
    case CliText::CanaryHeldBack:
      return {"zentrova-cli: canary: %1 router(s) did not finish; the other %2 are skipped",
              "zentrova-cli: カナリア: %1 台が完了しませんでした。残りの %2 台はスキップします"};
    case CliText::FailureLimitReached:
      return {
          "zentrova-cli: the limit of failed routers is reached (--max-failures %1): no further "
          "router is started; %2 skipped",
          "zentrova-cli: 失敗したルーターが上限に達しました (--max-failures %1)。これ以上ルーターを"
          "開始しません。%2 台をスキップします"};
    case CliText::ColumnRouter:
      return {"ROUTER", "ルーター"};
    case CliText::ColumnResult:
      return {"RESULT", "結果"};
    case CliText::ColumnSeconds:
      return {"SECONDS", "秒"};
    case CliText::ColumnCause:
      return {"CAUSE", "原因"};
    case CliText::ResultFinished:
      return {"finished", "完了"};
    case CliText::ResultFailed:
      return {"failed", "失敗"};
    case CliText::ResultCancelled:
      return {"cancelled", "キャンセル"};
    case CliText::ResultSkipped:
      return {"skipped", "スキップ"};
    // English names the count %2 before the report %1, while Japanese starts with the report; the
    // caller still passes the report first.
    case CliText::NothingToRerun:
      return {
          "zentrova-cli: all %2 routers of %1 finished: nothing to run again",
          "zentrova-cli: %1 のルーター %2 台はすべて完了しています。再実行するものはありません"};
    case CliText::CannotWriteCapture:
      return {"zentrova-cli: cannot write the capture %1",
              "zentrova-cli: キャプチャー %1 を書き込めません"};
    case CliText::CannotWriteReport:
      return {"zentrova-cli: cannot write the report %1",
              "zentrova-cli: レポート %1 を書き込めません"};
    // The letters to type stay o and c in both languages; only the meaning of c is translated.
    case CliText::OkCancelChoices:
      return {"[o = OK, c = Cancel]", "[o = OK, c = キャンセル]"};
    case CliText::ColumnState:
      return {"STATE", "状態"};
    case CliText::ColumnDetail:
      return {"DETAIL", "詳細"};
    // The state names are repeated word for word in StatusTotals, in both languages, so a renamed
    // state must be changed there too. The English names contain no blanks.
    case CliText::StateNormal:
      return {"normal", "通常"};
    case CliText::StateDownloadMode:
      return {"download-mode", "ダウンロードモード"};
    case CliText::StateUnknownStatus:
      return {"unknown-status", "不明な状態"};
    case CliText::StateNak:
      return {"nak", "NAK"};
    case CliText::StateNoReply:
      return {"no-reply", "応答なし"};
    case CliText::StateUnreachable:
      return {"unreachable", "接続不可"};
    case CliText::StateCancelled:
      return {"cancelled", "キャンセル"};
    case CliText::DetailNormal:
      return {"status 1: not in download mode", "ステータス 1: ダウンロードモードではありません"};
    case CliText::DetailDownloadMode:
      return {"status 2: in download mode, waiting for an image",
              "ステータス 2: ダウンロードモードで、イメージを待っています"};
    case CliText::StatusTotals:
      return {
          "%1 routers: %2 normal, %3 download-mode, %4 unknown-status, %5 nak, %6 no-reply, %7 "
          "unreachable, %8 cancelled",
          "ルーター %1 台: 通常 %2、ダウンロードモード %3、不明な状態 %4、NAK %5、応答なし %6、"
          "接続不可 %7、キャンセル %8"};
    // Statuses 1 and 2 share one count here, though the totals list them apart as normal and
    // download-mode. With 10 ended, 7 may have answered 1 or 2, 2 something else and 1 been
    // cancelled.
    case CliText::StatusProgress:
      return {"routers: %1 of %2 ended (%3 status 1 or 2, %4 other, %5 cancelled), %6 running",
              "ルーター: %2 台中 %1 台終了 (ステータス 1 か 2 が %3、それ以外 %4、キャンセル %5)、"
              "%6 台実行中"};
  }
  // Reached only by a value that matches no enumerator, such as one cast from an integer; the pair
  // then carries no words.
  return {};
}

// The cause is used directly as an index into the Japanese table, so the entries must keep the
// numeric order of the causes: cause 2 picks the third entry, file not found.
std::string FileErrorWords(int cause, Language language) {
  // In the order of the causes, as the window's texts.
  static constexpr std::string_view kJapanese[] = {
      "ファイルのエラーはありません",   "ファイルのエラーです",
      "ファイルが見つかりません",       "パスが正しくありません",
      "開いているファイルが多すぎます", "ファイルへのアクセスが拒否されました",
      "ファイルハンドルが無効です",     "現在のフォルダーは削除されようとしています",
      "フォルダーがいっぱいです",       "シークに失敗しました",
      "ハードウェアのエラーです",       "共有違反です",
      "ファイルのロック違反です",       "ディスクがいっぱいです",
      "ファイルの終わりに達しました",
  };
  // The array takes its size from its entries, so this catches a lost one, including a forgotten
  // comma that would join two literals into one and leave 14. It cannot notice two entries in the
  // wrong order.
  static_assert(std::size(kJapanese) == 15);
  // Checked before either language is chosen, so -1 and 15 give an empty string in both. The cast
  // keeps the comparison between signed numbers.
  if (cause < 0 || cause >= static_cast<int>(std::size(kJapanese))) return {};
  if (language == Language::Japanese) return std::string(kJapanese[cause]);
  std::string english = FileErrorText(cause);
  // The test for empty must come first, since back() on an empty string is undefined. One line
  // feed at most is removed.
  if (!english.empty() && english.back() == '\n') english.pop_back();
  return english;
}

}  // namespace zentrova
