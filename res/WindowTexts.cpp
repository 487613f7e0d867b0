/*
 * Supplies the window's own wording as English and Japanese pairs, chosen by one switch, with
 * values filled in later by FormatText. An id without a case falls through to a value-initialised
 * pair.
 */
#include "res/WindowTexts.h"

namespace zentrova {

TextPair TextsOf(WindowText text) {
  switch (text) {
    // The Japanese names the total first, so %2 stands before %1. %p is not one of the three
    // numbered values and has to remain in the text when they are filled in.
    case WindowText::Progress:
      return {"%1 of %2 bytes (%p%), %3", "%2 バイト中 %1 バイト (%p%)、%3"};
    // The "&" marks the access key. Japanese words have no Latin letter to mark, so it follows in
    // parentheses; C, A and S must stay distinct within the menu.
    case WindowText::Copy:
      return {"&Copy", "コピー(&C)"};
    case WindowText::SelectAll:
      return {"Select &All", "すべて選択(&A)"};
    case WindowText::SaveLog:
      return {"&Save Log…", "ログを保存(&S)…"};
    case WindowText::SaveLogTitle:
      return {"Save Log", "ログを保存"};
    case WindowText::CannotSaveLog:
      return {"Cannot save the log to %1: %2", "ログを %1 に保存できません: %2"};
    case WindowText::HostName:
      return {"Router host name or IP address", "ルーターのホスト名またはIPアドレス"};
    case WindowText::HostDescription:
      return {"The router to write the firmware into; Enter starts the download",
              "ファームウェアを書き込むルーター。Enter でダウンロードを開始します"};
    case WindowText::PortName:
      return {"Router port number", "ルーターのポート番号"};
    case WindowText::PortDescription:
      return {"The TCP port of the router's download service",
              "ルーターのダウンロードサービスの TCP ポート"};
    case WindowText::DownloadDescription:
      return {"Choose an image file and write it into the router",
              "イメージファイルを選んでルーターに書き込みます"};
    case WindowText::LogName:
      return {"Download log", "ダウンロードログ"};
    case WindowText::LogDescription:
      return {"What the download did, line by line; its menu copies or saves it",
              "ダウンロードの経過。メニューからコピーまたは保存できます"};
    case WindowText::ProgressName:
      return {"Image sent", "送信済みイメージ"};
    case WindowText::ProgressDescription:
      return {"How much of the image the router has received", "ルーターが受け取ったイメージの量"};
  }
  return {};
}

}  // namespace zentrova
