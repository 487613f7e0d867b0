/*
 * Turns a cause or hint code into its wording as a pair, English first and Japanese second. The
 * switch keeps no state and fills nothing in: the marks %1 to %3 leave here as they stand, and
 * both halves of a pair use the same marks, so one list of arguments serves either language. Some
 * texts end in a colon and a mark, and many short ones are worded to fit that place. No text ends
 * in a full stop, so that it can be joined to others.
 */
#include "res/CauseTexts.h"

namespace zentrova {

// Change both halves of a pair together: a mark dropped from one half loses its argument in that
// language, and a mark added to one asks for an argument the other does not use.
TextPair TextsOf(CauseText text) {
  // There is no default label, so that a compiler that checks enum switches (-Wswitch) can name an
  // enumerator added without a text.
  switch (text) {
    case CauseText::Cancelled:
      return {"the permanent write was not confirmed", "書き込みが確認されませんでした"};
    case CauseText::Closed:
      return {"the transfer was closed before the router acknowledged the whole image",
              "ルーターがイメージ全体を受け取る前に転送を終了しました"};
    // %1 is the number of bytes that did arrive, set against the fixed 8: after 3 bytes the text
    // reads 3 byte(s) where an 8-byte reply was due.
    case CauseText::ShortReply:
      return {"the router sent %1 byte(s) where an 8-byte reply was due: %2",
              "8バイトの応答が来るはずのところ、ルーターから %1 バイトしか届きませんでした: %2"};
    case CauseText::ReadFailed:
      return {"the connection failed while a reply was due: %1",
              "応答を待っている間に接続が失敗しました: %1"};
    case CauseText::RouterClosed:
      return {"the router closed the connection where a reply was due",
              "応答が来るはずのところでルーターが接続を切りました"};
    case CauseText::UnexpectedAck:
      return {"the router acknowledged in transfer state %1, where a status reply was due",
              "状態応答が来るはずの転送状態 %1 で、ルーターが確認応答を返しました"};
    case CauseText::UnknownStatus:
      return {"the router sent a status reply of no known kind: %1",
              "ルーターから未知の状態応答が届きました: %1"};
    case CauseText::Nak:
      // The 0x belongs to the text, so the argument must be bare hexadecimal digits: 1F gives
      // 0x1F, while 0x1F would give 0x0x1F.
      return {"the router refused with NAK code 0x%1", "ルーターが NAK コード 0x%1 で拒否しました"};
    // Wider than UnknownStatus: there the reply is a status reply whose kind is unknown, here not
    // even its class is known.
    case CauseText::UnknownClass:
      return {"the router's reply is of no known class: %1", "ルーターの応答の種類が不明です: %1"};
    case CauseText::NoReply:
      return {"the router sent no reply within %1 seconds",
              "%1 秒以内にルーターから応答がありませんでした"};
    case CauseText::ReconnectFailed:
      return {"the router did not take the connection again after switching to download mode: %1",
              "ダウンロードモードへの切り替え後、ルーターに再接続できませんでした: %1"};
    case CauseText::TooManySwitches:
      return {"the router asked for download mode %1 times in one download",
              "1回のダウンロードでルーターが %1 回ダウンロードモードを要求しました"};
    // This text promises that nothing was sent, so it fits only a change noticed before the first
    // byte goes out. ImageReadFailed is the wording for trouble during the sending.
    case CauseText::ImageChanged:
      return {"%1 changed its length after it was checked; nothing of it was sent",
              "%1 は確認後に長さが変わりました。何も送信していません"};
    case CauseText::ImageReadFailed:
      return {"%1 could not be read while it was sent: %2",
              "%1 を送信中に読み込めませんでした: %2"};
    case CauseText::HostMissing:
      return {"no host name or IP address was given",
              "ホスト名またはIPアドレスが指定されていません"};
    // In the socket interface port 0 asks the system to choose a port, which makes sense for the
    // local end but not as a destination.
    case CauseText::PortInvalid:
      return {"port 0 cannot be connected to", "ポート 0 には接続できません"};
    case CauseText::ConnectFailed:
      return {"the connection was not made: %1", "接続できませんでした: %1"};
    case CauseText::SocketUnavailable:
      return {"no socket could be created: %1", "ソケットを作成できませんでした: %1"};
    // Files and sockets draw on the same per-process limit of descriptors, hence both are named.
    // HintFewerAtOnce is the matching advice.
    case CauseText::NoDescriptorLeft:
      return {"the connection was not made: too many files and connections are open at once",
              "接続できませんでした: 同時に開いているファイルと接続が多すぎます"};
    case CauseText::FileUnreadable:
      return {"cannot open %1: %2", "%1 を開けません: %2"};
    case CauseText::NotRegularFile:
      return {"%1 is not a regular file (a FIFO, device or folder)",
              "%1 は通常のファイルではありません(FIFO、デバイスまたはフォルダー)"};
    case CauseText::OutputIsSource:
      return {"%1 is the source file itself", "%1 は変換元のファイルそのものです"};
    // 4 GiB is 2^32 bytes, one more than the largest 32-bit number, 4294967295; a file of exactly
    // 4 GiB is therefore already too large.
    case CauseText::ImageTooLarge:
      return {"%1 is 4 GiB or larger; the start frame cannot announce such a length",
              "%1 は4GiB以上あり、開始フレームでその長さを通知できません"};
    // The four characters of the tag take bytes 8 to 11, so a file shorter than 12 bytes cannot
    // have it either.
    case CauseText::NoImageTag:
      return {"%1 has no image tag \"REV-\" at offset 8",
              "%1 のオフセット8にイメージタグ \"REV-\" がありません"};
    // Only the separator is worded here, a comma or its Japanese form; the whole meaning comes
    // from the two arguments.
    case CauseText::ConversionRejected:
      return {"%1, %2", "%1、%2"};
    case CauseText::ConversionUnreadable:
      return {"cannot read %1: %2", "%1 を読み込めません: %2"};
    case CauseText::OutputUnwritable:
      return {"cannot write %1: %2", "%1 に書き込めません: %2"};
    // This text and the two after it say "it" and have no mark for a name, so something before
    // them must name the file. As %2 of OutputUnwritable this one reads: cannot write out.bin: it
    // is a folder (left as it was).
    case CauseText::OutputIsFolder:
      return {"it is a folder (left as it was)", "フォルダーです(変更していません)"};
    case CauseText::OutputDanglingLink:
      return {"it is a symbolic link to nothing (left as it was)",
              "リンク先のないシンボリックリンクです(変更していません)"};
    case CauseText::OutputUnsupported:
      return {"it is a socket or a block device (left as it was)",
              "ソケットまたはブロックデバイスです(変更していません)"};
    // Opening a FIFO for writing normally waits until some program opens it for reading; the limit
    // in %1 keeps that wait from lasting forever.
    case CauseText::OutputNoReader:
      return {"no program opened the FIFO for reading within %1 seconds",
              "%1 秒以内に FIFO を読み込むプログラムがありませんでした"};
    // Unlike OutputNoReader, a reader was there and left early, so part of the output may already
    // have reached it.
    case CauseText::OutputReaderStopped:
      return {"the program reading it stopped before everything was written",
              "読み込んでいたプログラムが、すべて書き込まれる前に終了しました"};
    case CauseText::OutputIsInput:
      return {"%1 is the same file as %2, which this run also reads or writes",
              "%1 は %2 と同じファイルで、この実行が読み込むか書き込むファイルです"};
    // From here to SignatureUncheckable the texts that name the image also state that nothing was
    // sent. They are true only for checks that finish before the transfer starts.
    case CauseText::DigestMismatch:
      return {"the SHA-256 of %1 is %2, not the one given; nothing was sent",
              "%1 の SHA-256 は %2 で、指定された値と違います。何も送信していません"};
    case CauseText::SignatureMissing:
      return {"%1 has no signature: there is no %2; nothing was sent",
              "%1 に署名がありません(%2 がありません)。何も送信していません"};
    case CauseText::SignatureUnreadable:
      return {"cannot read the signature %1: %2; nothing was sent",
              "署名 %1 を読み込めません: %2。何も送信していません"};
    // Leaves out the promise that nothing was sent, because as %2 of SignatureUnreadable it stands
    // in front of that very clause and would repeat it.
    case CauseText::SignatureNotRegularFile:
      return {"it is not a regular file (a FIFO, device or folder)",
              "通常のファイルではありません(FIFO、デバイスまたはフォルダー)"};
    case CauseText::SignatureMalformed:
      return {"the signature of %1, %2, is no minisign signature file; nothing was sent",
              "%1 の署名 %2 は minisign の署名ファイルではありません。何も送信していません"};
    // Says nothing about whether the signature matches the file: the key it names is simply not
    // among the trusted ones. SignatureInvalid is the case where the contents do not match.
    case CauseText::KeyNotTrusted:
      return {"%1 is signed by key %2, which is none of the trusted keys; nothing was sent",
              "%1 は鍵 %2 で署名されていますが、信頼する鍵ではありません。何も送信していません"};
    case CauseText::SignatureInvalid:
      // Adjacent literals are joined with nothing between them, so the space after "was" has to
      // stay inside its piece or the text would end in "wassent".
      return {
          "%1 is not what key %2 signed: the file or its signature was changed; nothing was "
          "sent",
          "%1 は鍵 %2 が署名したものと違います(ファイルか署名が変更されています)。"
          "何も送信していません"};
    // A minisign file carries a second signature that covers the trusted comment. The image can
    // therefore match its own signature while the comment does not.
    case CauseText::TrustedCommentInvalid:
      return {
          "the trusted comment of the signature of %1 is not what key %2 signed; nothing was "
          "sent",
          "%1 の署名の信頼済みコメントは鍵 %2 が署名したものと違います。何も送信していません"};
    // A legacy minisign signature is made over the whole file instead of over its hash, so
    // checking it needs the image in one piece; that is why size matters here.
    case CauseText::SignatureUncheckable:
      return {
          "the signature of %1 could not be checked (a legacy signature of an image too large "
          "to hold in memory, or no signature library); nothing was sent",
          "%1 の署名を確認できませんでした(メモリに収まらない大きさのイメージのレガシー署名、"
          "または署名ライブラリがありません)。何も送信していません"};
    case CauseText::CompressionFailed:
      return {"the compressor could not get the memory for its tables",
              "圧縮処理に必要なメモリを確保できませんでした"};
    // The test is on the decoded bytes: two compressors may write different streams for one image,
    // and both are right if they decode to it.
    case CauseText::VerifyFailed:
      return {"%1 does not decode to the converted image; nothing was sent",
              "%1 を展開しても変換したイメージと一致しません。何も送信していません"};
    // The position is given in bits because the codes and fields of the stream have widths of
    // their own and need not begin at a byte boundary. %2 is a place for a reason such as the
    // Stream texts further down.
    case CauseText::StreamDamaged:
      return {"%1 is damaged: %2 (at bit %3)", "%1 は壊れています: %2 (ビット %3)"};
    case CauseText::CanaryFailed:
      return {"not started: %1 of the canary routers did not finish",
              "開始していません: カナリアのルーターのうち %1 台が完了しませんでした"};
    case CauseText::NeverStarted:
      return {"not started: the run was interrupted before this router's turn",
              "開始していません: このルーターの順番が来る前に実行が中断されました"};
    // %1 is the limit itself, shown as the option is typed, and not the number of routers that
    // failed.
    case CauseText::FailureLimit:
      return {"not started: the limit of failed routers was reached (--max-failures %1)",
              "開始していません: 失敗したルーターが上限に達しました (--max-failures %1)"};
    // The text adds no 0x, unlike Nak, so a hexadecimal address must bring its own prefix.
    case CauseText::ModuleAddressMismatch:
      return {"the module starts at %1, but the address given is %2",
              "モジュールの先頭アドレスは %1 ですが、指定されたアドレスは %2 です"};

    // The connection causes from here on fit after the colon of ConnectFailed or ReconnectFailed.
    case CauseText::ConnectionRefused:
      return {"the router refused the connection (nothing listens on that port)",
              "ルーターが接続を拒否しました(そのポートで待ち受けているものがありません)"};
    case CauseText::HostNotFound:
      return {"the host name was not found", "ホスト名が見つかりません"};
    // The name was found in this case, but without an address of the IPv4 kind; HostNotFound is
    // for a name that does not resolve.
    case CauseText::HostHasNoIpv4Address:
      return {"the host name has no IPv4 address", "ホスト名に IPv4 アドレスがありません"};
    case CauseText::ConnectionTimedOut:
      return {"no connection within %1 seconds", "%1 秒以内に接続できませんでした"};
    // Gives no number of seconds, because here the time limit was the system's and not one the
    // program set.
    case CauseText::ConnectionTimedOutBySystem:
      return {"the connection attempt timed out", "接続の試みが時間切れになりました"};
    case CauseText::NetworkUnreachable:
      return {"the network is unreachable", "ネットワークに到達できません"};
    case CauseText::HostUnreachable:
      return {"there is no route to the router", "ルーターへの経路がありません"};
    case CauseText::ConnectionNotPermitted:
      return {"the system does not permit the connection", "システムが接続を許可していません"};
    case CauseText::LocalAddressInUse:
      return {"the local address is already in use", "ローカルアドレスはすでに使用中です"};
    case CauseText::LocalAddressUnavailable:
      return {"the local address is not available", "ローカルアドレスを使えません"};
    case CauseText::ConnectionReset:
      return {"the router reset the connection", "ルーターが接続をリセットしました"};
    case CauseText::NoMemoryForConnection:
      return {"the system has no memory left for the connection",
              "接続に使うメモリがシステムに残っていません"};
    // Fits as %2 of ImageReadFailed, which names the file that "it" refers to.
    case CauseText::ImageBecameShorter:
      return {"it became shorter than its announced length while it was sent",
              "送信中に通知した長さより短くなりました"};

    case CauseText::StreamUndecodable:
      return {"the stream cannot be decoded", "ストリームを展開できません"};
    case CauseText::StreamTruncated:
      return {"the stream ends inside a block", "ブロックの途中でストリームが終わっています"};
    // The item count that heads a block is a 16-bit field, so the format is able to express a
    // count of 0.
    case CauseText::StreamEmptyBlock:
      return {"a block with no items", "項目が1つもないブロックがあります"};
    // The count fields hold more than their alphabets need: 5 bits reach 31 for 19 table symbols,
    // and 9 bits reach 511 for 510 main symbols. A long zero run can reach 20 + 511 = 531 lengths,
    // also past 510.
    case CauseText::StreamCountOutOfRange:
      return {"a code-length count or zero run beyond its alphabet",
              "符号長の個数かゼロの連続が、アルファベットの範囲を超えています"};
    // A count of 0 is followed by one symbol in a field of the same width. The 4-bit field of the
    // distance code can hold 14 or 15, although its classes end at 13.
    case CauseText::StreamSymbolOutOfRange:
      return {"a single-symbol code names a symbol outside its alphabet",
              "1記号だけの符号が、アルファベットにない記号を指しています"};
    // After the escape value 7 every 1 bit adds one to the length: nine of them give 16, and a
    // tenth would give 17.
    case CauseText::StreamCodeLengthTooLong:
      return {"a code length above 16 bits", "16 ビットを超える符号長があります"};
    // Example: three codes of length 1 would need 3 x 32768 = 98304 of the 65536 patterns of 16
    // bits.
    case CauseText::StreamOversubscribedCode:
      return {"code lengths with more codes than bit patterns",
              "符号長の符号の数がビットパターンの数を超えています"};
    // Example: a single code of length 1 covers 32768 of the 65536 patterns and leaves the other
    // half without a symbol.
    case CauseText::StreamIncompleteCode:
      return {"code lengths that leave bit patterns unused",
              "符号長で使われないビットパターンが残ります"};
    // Distance class 13 can spell the values 4096 to 8191, but the largest allowed is 8190, so its
    // last value gives distance 8192 where 8191 is the limit.
    case CauseText::StreamDistanceBeyondWindow:
      return {"a match distance beyond the 8 KiB window", "一致の距離が 8 KiB の窓を超えています"};
    // The distance may be within the window and still be wrong: after 10 bytes of output, a
    // distance of 11 points before the first byte.
    case CauseText::StreamDistanceBeforeStart:
      return {"a match reaches before the start of the output",
              "一致が出力の先頭より前を指しています"};
    case CauseText::StreamTrailingBits:
      return {"non-zero bits after the last block",
              "最後のブロックの後に 0 でないビットがあります"};
    case CauseText::StreamOutputLimit:
      return {"the output exceeds its limit", "出力が上限を超えています"};
    case CauseText::StreamMissingTrailer:
      return {"the compressed image does not end with its trailer",
              "圧縮イメージがトレーラーで終わっていません"};

    // The file system causes from here on fit as %2 of texts such as FileUnreadable: cannot open
    // a.bin: no such file or folder.
    case CauseText::NoSuchFile:
      return {"no such file or folder", "ファイルまたはフォルダーがありません"};
    case CauseText::PermissionDenied:
      return {"permission denied", "アクセスが許可されていません"};
    case CauseText::IsAFolder:
      return {"it is a folder", "フォルダーです"};
    case CauseText::PathPartNotAFolder:
      return {"a part of the path is not a folder", "パスの途中にフォルダーでないものがあります"};
    case CauseText::NoSpaceLeft:
      return {"no space left on the device", "デバイスに空き容量がありません"};
    case CauseText::QuotaExceeded:
      return {"the disk quota is used up", "ディスクの使用量が上限に達しています"};
    case CauseText::ReadOnlyFileSystem:
      return {"the file system is read-only", "読み取り専用のファイルシステムです"};
    case CauseText::TooManyOpenFiles:
      return {"too many files are open", "開いているファイルが多すぎます"};
    case CauseText::NameTooLong:
      return {"the name is too long", "名前が長すぎます"};
    case CauseText::TooManySymbolicLinks:
      return {"too many symbolic links in the path", "パスのシンボリックリンクが多すぎます"};
    case CauseText::InputOutputError:
      return {"the device reported an input/output error", "デバイスで入出力エラーが起きました"};
    case CauseText::FileInUse:
      return {"the file is in use", "ファイルは使用中です"};
    case CauseText::FileLockedByAnother:
      return {"another program holds the file", "別のプログラムがファイルを使用しています"};
    case CauseText::FileTooLarge:
      return {"the file is too large", "ファイルが大きすぎます"};
    case CauseText::FileExists:
      return {"the file already exists", "ファイルはすでにあります"};
    case CauseText::NoSuchDevice:
      return {"no such device", "デバイスがありません"};
    case CauseText::NotEnoughMemory:
      return {"not enough memory", "メモリが足りません"};
    // Passes on whatever the system says in %1, for an error that none of the fixed wordings above
    // describes.
    case CauseText::SystemReports:
      return {"the system reports: %1", "システムのエラーです: %1"};

    // From here on the texts advise the user what to do next instead of naming a cause. FILE is
    // meant for the reader to replace and is not a mark to be filled in.
    case CauseText::HintSignImage:
      return {
          "sign the file with minisign (minisign -S -m FILE) and keep FILE.minisig beside it, "
          "or name its signature with --signature",
          "minisign で署名し(minisign -S -m FILE)、FILE.minisig をその横に置くか、"
          "--signature で署名を指定してください"};
    case CauseText::HintTrustSigner:
      return {
          "give the signer's public key with --trusted-key or as a .pub file in the Trusted "
          "Keys Folder, or check who signed the file",
          "署名者の公開鍵を --trusted-key で指定するか、信頼する鍵のフォルダーに .pub "
          "ファイルとして置くか、誰が署名したか確認してください"};
    // Asks for both files, since a signature matches only the exact bytes it was made for and a
    // mixed pair would fail again.
    case CauseText::HintSignedRelease:
      return {"take the file and its signature again from the release",
              "リリースからファイルと署名をもう一度取得してください"};
    // minisign's -l selects the legacy form, the one that SignatureUncheckable describes as too
    // large to hold in memory.
    case CauseText::HintSignPrehashed:
      return {"sign large images in minisign's default form (without -l)",
              "大きなイメージは minisign の標準の形式(-l なし)で署名してください"};
    case CauseText::HintRouterBusy:
      return {"check that no other program is talking to the router, then try again",
              "他のプログラムがルーターと通信していないか確認してから、もう一度試してください"};
    case CauseText::HintCheckConnection:
      return {"check the host name, the port and that the router is on",
              "ホスト名、ポート番号、ルーターの電源を確認してください"};
    case CauseText::HintCheckFile:
      return {"check that the file exists, is readable and is not in use",
              "ファイルが存在し、読み込み可能で、使用中でないことを確認してください"};
    case CauseText::HintNakInvalidFirmware:
      return {"check that the image is firmware for this router",
              "このルーター用のファームウェアか確認してください"};
    case CauseText::HintNakDialIn:
      return {"end the dial-in/dial-out connection, then try again",
              "ダイヤルイン/ダイヤルアウト接続を終了してから、もう一度試してください"};
    case CauseText::HintNakTelnet:
      return {"close the router's telnet session, then try again",
              "ルーターのtelnetセッションを閉じてから、もう一度試してください"};
    case CauseText::HintNakInProgress:
      return {"wait until the other download ends", "他のダウンロードが終わるまで待ってください"};
    case CauseText::HintNakFlash:
      // The Japanese text is split in the middle of a word, so a space added at either edge of the
      // split would show up inside it.
      return {"restart the router and try again; if it persists, the flash may be faulty",
              "ルーターを再起動してもう一度試してください。続く場合はフラッシュの故障の可能性があり"
              "ます"};
    case CauseText::HintNakSize:
      return {"check that the image fits this router",
              "イメージがこのルーターに合うか確認してください"};
    case CauseText::HintRaiseTimeout:
      return {"check the router, or allow more time with --timeout",
              "ルーターを確認するか、--timeout で待ち時間を延ばしてください"};
    case CauseText::HintRestartRouter:
      return {"restart the router, then try again",
              "ルーターを再起動してから、もう一度試してください"};
    case CauseText::HintDoNotChangeImage:
      return {"leave the image file unchanged until the download ends",
              "ダウンロードが終わるまでイメージファイルを変更しないでください"};
    case CauseText::HintChooseFirmware:
      return {"choose a firmware image, or an S-record file ending in \".mot\"",
              "ファームウェアイメージか、拡張子 \".mot\" のSレコードファイルを選んでください"};
    case CauseText::HintCheckFolder:
      return {"check the folder's permissions and free space",
              "フォルダーの書き込み権限と空き容量を確認してください"};
    case CauseText::HintNameAFile:
      return {"name a regular file (or a new one) as the output",
              "出力には通常のファイル(または新しいファイル)を指定してください"};
    case CauseText::HintStartReader:
      return {"start the program that reads the FIFO first, or name a regular file",
              "先に FIFO を読み込むプログラムを起動するか、通常のファイルを指定してください"};
    case CauseText::HintReaderStopped:
      return {
          "keep the program that reads the output running until the command ends, then try again",
          "コマンドが終わるまで出力を読み込むプログラムを動かしたまま、もう一度試してください"};
    case CauseText::HintSeparateOutput:
      return {"name an output of its own, apart from every file the run reads or writes",
              "この実行が読み書きするファイルとは別の出力ファイルを指定してください"};
    case CauseText::HintReleasedImage:
      return {"check that the image is the released one, and the SHA-256 its release names",
              "イメージがリリースされたものか、リリースの SHA-256 と合っているか確認してください"};
    // File and conversion both have to agree with the earlier run, because the same source
    // converted differently can give other bytes to send.
    case CauseText::HintRerunImage:
      return {"rerun with the image the run of %1 sent, converted as that run converted it",
              "%1 の実行が送ったイメージを、その実行と同じ変換で指定してください"};
    case CauseText::HintReportFault:
      return {"this is a fault of the program: please report it with the image",
              "プログラムの不具合です。イメージを添えて報告してください"};
    case CauseText::HintRerunNotStarted:
      return {"write the routers that were not started with --rerun and this run's report",
              "開始していないルーターには、この実行のレポートと --rerun で書き込んでください"};
    // HintRerunNotStarted goes straight to the rerun; this one first asks for the reason of the
    // failures, which might otherwise stop the remaining routers too.
    case CauseText::HintRerunRest:
      return {
          "find out why the others failed, then write the rest with --rerun and this run's "
          "report",
          "他のルーターが失敗した原因を確かめてから、この実行のレポートと --rerun "
          "で残りに書き込んでください"};
    case CauseText::HintFewerAtOnce:
      return {
          "write into fewer routers at once (a lower --parallel), or raise the open-files "
          "limit (ulimit -n)",
          "同時に書き込むルーターを減らす(--parallel を小さくする)か、開けるファイル数の上限"
          "(ulimit -n)を上げてください"};
    // %1 is the address to type, which is the module's own start: %1 of ModuleAddressMismatch, not
    // its %2.
    case CauseText::HintModuleAddress:
      return {"give the address %1, or check the module",
              "アドレス %1 を指定するか、モジュールを確認してください"};
  }
  // Reached by a value that has no case above. The result is then an empty-initialized pair;
  // without this return, control would run off the end of a function that must return a value,
  // which is undefined behaviour.
  return {};
}

}  // namespace zentrova
