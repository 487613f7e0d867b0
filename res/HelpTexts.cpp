/*
 * Holds the Japanese help of the command-line tool, the window program and the router simulator as
 * string constants, and hands out one of them per HelpText value. JapaneseHelp is the single way
 * out of the unnamed namespace; HelpPair calls it to set the Japanese text beside the English one,
 * and the language is picked from that pair later. The constants have static storage, so the
 * returned views stay valid for the whole run and no order of calls matters. Nothing here parses
 * options: a changed option, default or exit status has to be carried over into these texts by
 * hand.
 */
#include "res/HelpTexts.h"

namespace zentrova {

namespace {

// Head of the program help. It ends with the heading of the command list and a newline, so the
// summary lines can follow directly and kProgramEnd can close the list. Adjacent literals are
// joined with nothing between them, so each output line needs its own newline escape; without it
// two lines would run together.
constexpr char kProgram[] =
    "使い方: zentrova-cli COMMAND [OPTIONS]\n"
    "        zentrova-cli --help | --version\n"
    "\n"
    "Korvane ルーターにファームウェアイメージとユーザーモジュールを書き込み、\n"
    "イメージを準備します。Zentrova のウィンドウと同じことを行います。\n"
    "\n"
    "コマンド:\n";

// Starts with an empty line to set the options apart from the command list, which works only if
// the last summary line has already been ended. COMMAND and the option names stay untranslated
// because they are what the operator types.
constexpr char kProgramEnd[] =
    "\n"
    "  --help     この説明\n"
    "  --version  プログラムのバージョン\n"
    "\n"
    "各コマンドの説明は 'zentrova-cli COMMAND --help' で表示します。\n";

// The summaries carry neither the command's name nor a newline, unlike the full help texts, which
// end in one. Whoever prints the list has to add both, with the padding that lines the summaries
// up.
constexpr char kInfoSummary[] = "イメージのファームウェアのバージョンを表示します";

// Covers both modes of the command in one line; only kConvert tells the base address mode and the
// --module mode apart.
constexpr char kConvertSummary[] = "S レコードファイルをバイナリイメージに変換します";

// Inter.img is the default output name that kCompress states as well, so the two have to change
// together.
constexpr char kCompressSummary[] = "変換したイメージを Inter.img に圧縮します";

// The reverse of the compress summary: the result is the converted image, not the S-record file
// that image may have been made from.
constexpr char kDecompressSummary[] = "圧縮イメージを変換したイメージに展開します";

constexpr char kDownloadSummary[] = "ファームウェアイメージをルーターに書き込みます";

// The special sector is the one that --address refers to in kModule; keep the same term in both,
// or they read as two different places.
constexpr char kModuleSummary[] = "ユーザーモジュールをルーターの特別なセクターに書き込みます";

// The message quoted for a missing tag is the Japanese text of string 107 in res/Texts.cpp, word
// for word; if one is reworded, the other must follow, or the operator cannot match the output to
// the help. The JSON keys and kinds stay in English because scripts compare them. A compressed
// image is described as giving a second line, so output for one file is not necessarily one line.
constexpr char kInfo[] =
    "使い方: zentrova-cli info [--json] IMAGE...\n"
    "\n"
    "バイナリイメージのヘッダーにあるファームウェアのバージョン (ダウンロードの\n"
    "コマンドが表示するテキスト) を表示します。圧縮イメージ (Inter.img のように\n"
    "\"-lh5-\" ストリームとトレーラーからなるもの) は展開して、展開したヘッダーの\n"
    "バージョンと、両方のサイズを書いた2行目を表示します。S レコードファイルには\n"
    "そのことを、データレコードと埋めるアドレスの範囲とともに表示します (convert で\n"
    "イメージにできます)。ファイルが複数のときは、各行の先頭にそのファイル (FILE: )\n"
    "が付きます。- は標準入力からイメージを読みます。イメージのオフセット8に\n"
    "タグ \"REV-\" がないときは \"ファイルフォーマットが不正です\" と表示して 1 で\n"
    "終了します。開けないときも 1 で終了します (ほかのファイルは表示します)。\n"
    "\n"
    "  --json  ファイルごとに1つの JSON のオブジェクトを標準出力に書きます:\n"
    "          \"file\"、\"kind\" (\"image\"、\"compressed\"、\"s-record\"、\"error\")、\n"
    "          \"version\"、サイズ、S レコードファイルではレコードとアドレスの範囲\n";

// Has two usage lines because the modes count addresses differently. With base address 10000, data
// at 10020 lands at offset 20 (hex); with --module and 10020 as the lowest address, the same data
// lands at offset 0. The default output differs too: beside SOURCE for firmware, in the working
// directory for a module. The base address is read up to the first character that is no hex digit,
// so 0x10000 would stop at the x and yield 0, which is why the text rules out the prefix.
constexpr char kConvert[] =
    "使い方: zentrova-cli convert --base-address HEX SOURCE [--output FILE]\n"
    "        zentrova-cli convert --module SOURCE [--output FILE]\n"
    "\n"
    "Motorola S レコードファイルをバイナリイメージに変換します。ウィンドウが\n"
    "ダウンロードの前に行う変換と同じです。\n"
    "\n"
    "  --base-address HEX  ファームウェア: アドレスを HEX から数えます (16進数字で、\n"
    "                      \"0x\" は付けません。ベースアドレスのダイアログと同じく、\n"
    "                      15文字までを、16進数字でない最初の文字の前まで読みます)。\n"
    "                      イメージは HEX から最後のデータレコードの終わりまでです。\n"
    "                      --output がなければ SOURCE と同じフォルダーに書きます。\n"
    "                      SOURCE は \".mot\" で終わっていなければなりません:\n"
    "                      Dir/FW.MOT からは Dir/fw.img ができます。\n"
    "  --module            ユーザーモジュール: アドレスは絶対アドレスです。イメージは\n"
    "                      最も低いアドレスから最も高い終わりまでで、最も低い\n"
    "                      アドレスを表示します。--output がなければ作業ディレクトリ\n"
    "                      の inter.img に書きます。\n"
    "  --output FILE       イメージの書き込み先です (- は標準出力)。\n"
    "\n"
    "出力は変換が完了したときにだけ現れます。変換に失敗したときは、既にある出力は\n"
    "そのまま残ります。SOURCE そのもの (名前は問いません) を指す出力は拒否します。\n"
    "失敗すると \"Could not convert file\" と表示して 1 で終了します。\n";

// The stream tag and the trailer are named in kDecompress too, which takes back what this command
// writes, so a change of the file layout touches both texts. The verbose lines are described as
// going to standard error because standard output may carry the compressed file itself when FILE
// is a dash.
constexpr char kCompress[] =
    "使い方: zentrova-cli compress SOURCE [--output FILE] [-v|--verbose]\n"
    "\n"
    "変換したイメージを、圧縮が有効なときにダウンロードのコマンドが送るファイルに\n"
    "圧縮します。\"-lh5-\" ストリームの後にトレーラー \"VUXO\" が続くファイルです。\n"
    "\n"
    "  --output FILE  書き込み先 (既定は作業ディレクトリの Inter.img。- は標準出力)\n"
    "  -v, --verbose  エンコーダーのメモリの行と進み具合を標準エラー出力に表示します\n";

// The default name swaps the ending, so Inter.img gives Inter.decoded.img and the compressed file
// is not overwritten. Standard input has no name to derive one from, hence the separate default of
// standard output for a dash.
constexpr char kDecompress[] =
    "使い方: zentrova-cli decompress FILE [--output OUTPUT]\n"
    "\n"
    "圧縮イメージ (Inter.img のように \"-lh5-\" ストリームの後にトレーラー \"VUXO\"\n"
    "が続くもの) を、元のイメージに展開します。トレーラーを確かめてから取り除き、\n"
    "壊れたストリームは理由を示して拒否します。FILE が - のときは標準入力から読み\n"
    "ます (--output がなければ標準出力に書きます)。\n"
    "\n"
    "  --output OUTPUT  イメージの書き込み先 (既定: FILE の \".img\" を\n"
    "                   \".decoded.img\" に替えた名前。- は標準出力)\n";

// Some phrases are quoted from res/Texts.cpp and must keep matching it: the download button, the
// update question (110), the retry question (130), the cancel line (134) and the form of
// Notice::SignedBy. With ten routers and --canary 2, the other eight start only once both have
// finished; otherwise they are reported as skipped. Exit statuses 130 and 143 are 128 plus the
// signal number, 2 for SIGINT and 15 for SIGTERM. kModule points back here for the shared options,
// so their wording has to hold for modules too.
constexpr char kDownload[] =
    "使い方: zentrova-cli download --host HOST... | --hosts FILE | --rerun REPORT\n"
    "                              [--port N] [--parallel N] [--canary N]\n"
    "                              [--max-failures N] [--base-address HEX]\n"
    "                              [--compress | --no-compress] [-y|--yes]\n"
    "                              [--retries N] [--timeout SECONDS] [--dry-run]\n"
    "                              [-v|--verbose] [-q|--quiet] [--json]\n"
    "                              [--report FILE] [--record FILE] [--sha256 HEX]\n"
    "                              [--trusted-key FILE]... [--signature FILE]\n"
    "                              IMAGE\n"
    "\n"
    "ファームウェアの IMAGE を HOST のルーターに書き込みます。ウィンドウの\n"
    "\"ダウンロード開始\" ボタンと同じです。IMAGE はバイナリイメージ (オフセット8に\n"
    "タグ \"REV-\") か、拡張子が \"mot\" の Motorola S レコードファイルです。S レコード\n"
    "ファイルはベースアドレスをもとに同じフォルダーのイメージ (NAME.img) に変換し、\n"
    "圧縮が有効なときは、さらに作業ディレクトリの Inter.img に圧縮します。\n"
    "\n"
    "  --host HOST          ルーターのホスト名または IPv4 アドレス。別のポートは\n"
    "                       HOST:PORT で指定します。繰り返すと、1つのイメージを\n"
    "                       複数のルーターに送ります (各ルーターに1回だけ。IPv6 は\n"
    "                       使えません)\n"
    "  --hosts FILE         ルーターの一覧。1行に1つの HOST[:PORT] を書きます (空行と\n"
    "                       '#' からのコメントは読み飛ばします)。- は標準入力から\n"
    "                       読みます\n"
    "  --port N             TCP ポート (既定は 2222、Merquon モードでは 55550)\n"
    "  --rerun REPORT       以前の実行の --report のうち、結果が \"finished\" でない\n"
    "                       ルーターに、そのホストとポートで書き込みます。IMAGE は\n"
    "                       その実行で送ったイメージでなければなりません (その\n"
    "                       SHA-256 は REPORT にあります)\n"
    "  --parallel N         同時に書き込むルーターを N 台までにします (既定は 16)\n"
    "  --canary N           最初の N 台のルーターだけを先に実行します。残りは N 台\n"
    "                       すべてが完了してから開始し、1台でも完了しなければ\n"
    "                       スキップします\n"
    "  --max-failures N     N 台のルーターが失敗したら、それ以上ルーターを開始\n"
    "                       しません (実行中のものは最後まで続け、残りはスキップ\n"
    "                       します)\n"
    "  --base-address HEX   S レコードイメージのベースアドレス (既定はウィンドウで\n"
    "                       最後に使った値)\n"
    "  --compress, --no-compress\n"
    "                       変換したイメージを圧縮するかどうか (既定はウィンドウの\n"
    "                       設定。Merquon モードでは圧縮しません)\n"
    "  -y, --yes            \"ファームウェアを更新します。よろしいですか?\" に OK と\n"
    "                       答えます (付けなければ端末で問い合わせ、o、ok、y、yes\n"
    "                       が OK です。端末がなければルーターに触れる前に実行を\n"
    "                       断ります)\n"
    "  --retries N          接続に失敗したとき \"もう一度接続しますか?\" に N 回まで\n"
    "                       \"はい\" と答えます (既定は 0)\n"
    "  --timeout SECONDS    接続の試み、またはルーターの応答を待つ時間がこれを\n"
    "                       超えたらあきらめます (既定は 60、0 はいつまでも\n"
    "                       待ちます)。1回のダウンロードで 3 回を超えて\n"
    "                       ダウンロードモードを要求するルーターもあきらめます。\n"
    "  --dry-run            イメージを準備 (変換、圧縮、検証) して、接続せずに何を\n"
    "                       送るかを表示します。書き込むのは作業用のフォルダー\n"
    "                       だけで、そのフォルダーは最後に削除します\n"
    "  -v, --verbose        すべてのフレームを標準エラー出力に表示します\n"
    "  -q, --quiet          ログ行、お知らせ、進み具合を表示しません。表示するのは\n"
    "                       うまくいかなかったこと、結果、一覧表だけです\n"
    "  --json               ログ行の代わりに、1行に1つの JSON のイベント (\"connect\"、\n"
    "                       \"switch\"、\"start\"、\"batch\"、\"end\"、\"summary\") を標準出力\n"
    "                       に書きます\n"
    "  --report FILE        実行の JSON のレポートを FILE に書きます。イメージ (その\n"
    "                       SHA-256 も) と、各ルーターの結果、終わり方、原因です\n"
    "                       (docs/report-format.md を参照)\n"
    "  --record FILE        各ルーターとのやり取りの記録を FILE に書きます。すべての\n"
    "                       フレームと応答をその時刻とともに、イメージの各バッチは\n"
    "                       長さと SHA-256 だけを、そして各接続の終わりを記録します\n"
    "                       (docs/capture-format.md を参照)。この記録は\n"
    "                       zentrova-router-sim で再生できます\n"
    "  --sha256 HEX         送るイメージ (圧縮するときは圧縮したもの) の SHA-256 が\n"
    "                       これでなければ何も送りません。リリースが公開する\n"
    "                       ダイジェストなどを指定します\n"
    "  --trusted-key FILE   minisign の公開鍵 FILE で署名を確認します (繰り返すと、\n"
    "                       そのどれかの鍵)。選んだファイル (.img、変換前の .mot)\n"
    "                       の署名が確認できなければ、変換も接続もせず何も送りません。\n"
    "                       ログ行 \"署名 鍵ID: 信頼済みコメント\" が版の行の後に出ます。\n"
    "                       指定しないときは、ウィンドウの設定 \"Trusted Keys Folder\"\n"
    "                       がフォルダーを指していれば、その中のすべての *.pub\n"
    "                       ファイルの鍵を使います (読めないフォルダーや鍵は使い方の\n"
    "                       誤りです)\n"
    "  --signature FILE     署名ファイル (既定は IMAGE の横の IMAGE.minisig)\n"
    "\n"
    "ルーターが複数のときは、イメージを1回だけ準備し、すべてのルーターに同じ\n"
    "バイトを送ります。\"ファームウェアを更新します。よろしいですか?\" もまとめて\n"
    "1回だけ問い合わせます。ログ行とメッセージの先頭にはそのルーター (HOST:PORT: )\n"
    "が付き、最後に一覧表 (ルーター、結果、秒、原因)、ヒント、合計を表示します。\n"
    "開始しなかったルーター (--canary、--max-failures) の結果は \"skipped\" です。\n"
    "終了ステータスは、すべてのルーターが完了したときだけ 0 です。\n"
    "\n"
    "ログ行は標準出力に、メッセージは標準エラー出力に書きます。設定はウィンドウの\n"
    "プログラムの設定から読むだけで、書き込みません。\n"
    "送るイメージは確認したイメージそのものです。開いたファイルから一度だけ専用の\n"
    "コピーを作り、ヘッダー、レポートの SHA-256、送るすべてのバイトをそこから取る\n"
    "ので、その後でファイルを変えてもルーターには届きません。圧縮イメージは送る前に\n"
    "もう一度展開して、変換したイメージと比べます。実行で使うファイルを指す\n"
    "--report や作成できない --report は、ルーターに触れる前に使い方の誤りとして\n"
    "拒否します。\n"
    "終了ステータス: ダウンロードが完了したとき 0、停止、拒否、エラー、キャンセルの\n"
    "ときは 1、使い方の誤りは 2、SIGINT/SIGTERM で終了したときは 130/143 です\n"
    "(実行中の転送は順に閉じ、\"ダウンロードがキャンセルされました\" を記録します)。\n";

// Lists the shared options by name only and refers to download for their meaning, which keeps
// their defaults in one place; --address alone is explained here. MODULE stands in brackets
// because it falls back to the value last used in the window. An S-record file is recognised here
// by its first byte, whereas kDownload goes by the extension. The converted file is inter.img in
// lower case, which on a case-sensitive file system is not the Inter.img of compress.
constexpr char kModule[] =
    "使い方: zentrova-cli module --host HOST... | --hosts FILE | --rerun REPORT\n"
    "                            [--port N] [--parallel N] [--canary N]\n"
    "                            [--max-failures N] [--address HEX] [-y|--yes]\n"
    "                            [--retries N] [--timeout SECONDS] [-v|--verbose]\n"
    "                            [-q|--quiet] [--json] [--report FILE]\n"
    "                            [--record FILE] [--sha256 HEX]\n"
    "                            [--trusted-key FILE]... [--signature FILE] [MODULE]\n"
    "\n"
    "ユーザーモジュールを、ルーターの特別なフラッシュセクターのアドレス HEX に\n"
    "書き込みます。ウィンドウのユーザーモジュールのダウンロードと同じです。MODULE\n"
    "はバイナリイメージか S レコードファイル (先頭のバイトが \"S\") です。S レコード\n"
    "ファイルは作業ディレクトリの inter.img に変換し、HEX から始まっていなければ\n"
    "なりません。MODULE と HEX の既定は、ウィンドウで最後に使ったものです。\n"
    "\n"
    "  --address HEX        特別なセクターでのモジュールのアドレス (既定はウィンドウで\n"
    "                       最後に使った値)\n"
    "  --host, --hosts, --rerun, --port, --parallel, --canary, --max-failures,\n"
    "  -y, --yes, --retries, --timeout, -v, --verbose, -q, --quiet, --json,\n"
    "  --report, --record, --sha256, --trusted-key, --signature\n"
    "                       download と同じです (複数のルーターにも書き込めます)\n"
    "\n"
    "終了ステータス: ダウンロードの完了は 0、それ以外は 1、使い方の誤りは 2 です。\n";

// The window program takes no command, so its help names the other two programs and what they are
// for. That makes it one more place to edit when a program is renamed.
constexpr char kWindow[] =
    "使い方: zentrova [--help | --version]\n"
    "\n"
    "Zentrova のウィンドウを開きます。ウィンドウはネットワーク経由で Korvane\n"
    "ルーターにファームウェアイメージとユーザーモジュールを書き込み、送るイメージを\n"
    "準備します。ディスプレイが必要です。zentrova-cli は同じコマンドを端末や\n"
    "スクリプトから実行し、zentrova-router-sim はそれを試すためのルーターの役を\n"
    "します。\n"
    "\n"
    "  --help     この説明\n"
    "  --version  プログラムのバージョン\n";

constexpr char kRouterSim[] =
    "使い方: zentrova-router-sim [--listen ADDR:PORT] [--routers N] [--scenario [I=]NAME]...\n"
    "                           [--save FILE|DIR] [--once]\n"
    "       zentrova-router-sim [--listen ADDR:PORT] --replay FILE [--replay-speed X]\n"
    "       zentrova-router-sim --help | --version\n"
    "\n"
    "Korvane ルーターのダウンロードサービスの役をして、ルーターなしで zentrova と\n"
    "zentrova-cli を試せるようにします。標準出力の最初の行は待ち受けるアドレスです\n"
    "(\"listening on 127.0.0.1:2222\")。続いて段階ごとに 1 行を出力します (英語)。\n"
    "\n"
    "オプション:\n"
    "  --listen ADDR:PORT  待ち受けるアドレス (既定は 127.0.0.1:2222。ポート 0 は空いて\n"
    "                      いるポートを選ぶ)\n"
    "  --routers N         N 台のルーターを --listen のポートから N 個のポートで演じる\n"
    "                      (ポート 0 ではそれぞれ空いているポート)。段階の行はポートで\n"
    "                      始まる。ルーター 1 台に開いたファイルが 2 つ (待ち受けの\n"
    "                      ソケットと接続) 要る: ソフトリミットをハードリミット\n"
    "                      (ulimit -Hn) まで上げ、それでも収まらない N は開始時に断る\n"
    "  --scenario NAME     ルーターのふるまい (既定は normal。下を参照)\n"
    "  --scenario I=NAME   ルーター I (最初は 0) のふるまい。繰り返し指定できる\n"
    "  --save FILE         ダウンロードが終わると受け取ったイメージを FILE に書く。\n"
    "                      ルーターが複数なら FILE はフォルダーで、それぞれ PORT.img を\n"
    "                      書く。開始フレームを受け取らなかった接続は何も書かない\n"
    "  --once              (どのルーターも) 1 回のダウンロードで終わる。終了ステータスは\n"
    "                      それぞれがプロトコルどおりに完了したとき (最後を除くバッチが\n"
    "                      すべて 65,536 バイトで、開始フレームの長さが受け取った\n"
    "                      バイト数と等しい) だけ 0。複数のルーターではルーターごとに\n"
    "                      1 行を出力する\n"
    "  --replay FILE       zentrova-cli --record FILE が書いたキャプチャーのルーターを\n"
    "                      演じる (それぞれ --listen のポートから自分のポートで): 同じ\n"
    "                      フレームとイメージのバッチのあとに同じ応答を、同じ切断と\n"
    "                      沈黙とともに返す。ツールがキャプチャーにないことをすると、\n"
    "                      ツールが記録から外れた箇所を示してステータス 1 で終わる。\n"
    "                      すべての記録を最後までたどれば 0\n"
    "  --replay-speed X    記録された間を X で割る。0.001 から 1000000 まで (既定は 1。\n"
    "                      10 で 10 倍速)\n"
    "  --help              この説明\n"
    "  --version           プログラムのバージョン\n"
    "\n"
    "シナリオ:\n"
    "  normal           最初の問い合わせにステータス 1、\"Q SWITCH\" に ack を返して切断。\n"
    "                   次の接続の問い合わせにステータス 2、開始フレームに ack、\n"
    "                   65,536 バイトのバッチごとと最後の短いバッチのあとに ack\n"
    "  ready            すでにダウンロードモード: すぐにステータス 2\n"
    "  module           normal と同じで、開始フレームの前にセクターフレームが要る\n"
    "                   (ステータス 3 で応答)\n"
    "  swapped-status   ステータス 1 と 2 のバイト順が逆 (52 05 00 01 ...)\n"
    "  switch-twice     ステータス 2 を返すまでに切り替えが 2 回要る\n"
    "  nak:PHASE:CODE   PHASE への応答として 16 ビットの 16 進数 CODE (例 0x0040) の\n"
    "                   NAK: query、switch、sector、start、batchN (N = 1, 2, ...)\n"
    "  short            最初の問い合わせに 7 バイトで応答\n"
    "  bad-class        最初の問い合わせに未知のクラスの応答 (52 04 ...)\n"
    "  bad-status       最初の問い合わせに未知のステータス (52 05 00 03 ...)\n"
    "  ack-query        最初の問い合わせに ack\n"
    "  ack-sector       セクターフレームにステータス 3 ではなく ack\n"
    "  silent           応答しない\n"
    "  silent-after-switch  切り替えまでは normal と同じ。再接続には応答しない\n"
    "  close-mid-image  イメージの半分が届いたところで切断\n"
    "ツールが壊れないことを確かめる、敵対的な相手:\n"
    "  junk[:COUNT[:BYTE]]  最初の問い合わせに BYTE を COUNT バイト返す (既定は 0x41\n"
    "                   \"A\" を 1000000 バイト)\n"
    "  flood-after-finish  normal と同じで、最後の ack のあと送り続ける\n"
    "  trickle          normal と同じだが、応答を 1 秒に 1 バイトずつ送る\n"
    "  huge-reply       最初の問い合わせにステータス 1、続けて 1 メガバイトのゼロ\n";

// Belongs to the command list like the summaries further up; its position here has no effect,
// since JapaneseHelp selects by enumerator. Its promise that nothing is changed is the one kStatus
// spells out: only the query frame is sent.
constexpr char kStatusSummary[] = "ルーターの状態を、何も変えずに問い合わせます";

// The state names stay in English, as the text gives them as literal values and the JSON events
// carry a state too. Download mode counts as a good answer for the exit status: one router at
// status 1 and one at status 2 give 0, while a single nak or unreachable among them gives 1. The
// host, port and parallel options repeat kDownload with wording for a query instead of a write, so
// a new default has to be entered in both.
constexpr char kStatus[] =
    "使い方: zentrova-cli status --host HOST... | --hosts FILE [--port N]\n"
    "                            [--parallel N] [--timeout SECONDS] [-q|--quiet]\n"
    "                            [--json] [--report FILE]\n"
    "\n"
    "各ルーターの状態を、何も変えずに問い合わせます。接続して問い合わせのフレームを\n"
    "送り、1つの応答を読んで切断します (切り替え、開始、セクターのフレームは決して\n"
    "送りません)。各ルーターの状態は次のどれかです: normal (ステータス 1:\n"
    "ダウンロードモードではない)、download-mode (ステータス 2: ダウンロードモードで\n"
    "イメージを待っている。書き込みが途中で切れた後など)、unknown-status (それ以外の\n"
    "応答: セクターのフレームにだけ返るステータス 3、ack、種類が不明な応答。値は\n"
    "応答のバイト)、nak (ルーターが NAK コードで問い合わせを拒否した)、no-reply\n"
    "(タイムアウトまで応答がない、切断された、8 バイトに満たない。詳細にどれかを\n"
    "示します)、unreachable (接続できない: 拒否された、ホスト名が見つからない、\n"
    "タイムアウトまでに接続できない、など)、cancelled (ルーターが応答する前に実行が\n"
    "中断された)。\n"
    "\n"
    "  --host HOST          ルーターのホスト名または IPv4 アドレス。別のポートは\n"
    "                       HOST:PORT で指定します。繰り返すと複数のルーターに\n"
    "                       問い合わせます (各ルーターに1回だけ。IPv6 は使えません)\n"
    "  --hosts FILE         ルーターの一覧。1行に1つの HOST[:PORT] を書きます (空行と\n"
    "                       '#' からのコメントは読み飛ばします)。- は標準入力から\n"
    "                       読みます\n"
    "  --port N             TCP ポート (既定は 2222、Merquon モードでは 55550)\n"
    "  --parallel N         同時に問い合わせるルーターを N 台までにします (既定は 16)\n"
    "  --timeout SECONDS    接続の試み、または応答を待つ時間がこれを超えたら\n"
    "                       あきらめます (既定は 60、0 はいつまでも待ちます)\n"
    "  -q, --quiet          進み具合を表示しません。表だけを表示します\n"
    "  --json               表の代わりに、1行に1つの JSON のイベント (\"connect\"、\n"
    "                       \"end\"、\"summary\") を標準出力に書きます。\"end\" には\n"
    "                       ルーターの \"state\" が入ります\n"
    "  --report FILE        実行の JSON のレポートを FILE に書きます。各ルーターの\n"
    "                       状態、その値か NAK コード、終わり方、原因です\n"
    "                       (docs/report-format.md を参照)\n"
    "\n"
    "標準出力には表 (ルーター、状態、秒、詳細) と、状態ごとのルーターの台数を\n"
    "書きます。ホスト名はどのルーターにも問い合わせる前に1回だけ引きます。同じ\n"
    "アドレスとポートになる2つの指定は使い方の誤りで、その両方を示します。引けない\n"
    "名前のルーターだけが unreachable になります。設定はウィンドウのプログラムの\n"
    "設定から読むだけで、書き込みません。\n"
    "終了ステータス: すべてのルーターがステータス 1 か 2 を返したとき 0、それ以外は\n"
    "1、使い方の誤りは 2、SIGINT/SIGTERM で終了したときは 130/143 です (すべての\n"
    "接続を順に閉じ、そのルーターは cancelled になります)。\n";

}  // namespace

// Each returned view is made from a character array by measuring up to its terminating NUL, so a
// NUL inside a text would cut it short. The switch has no default label, which lets a compiler
// that warns about unhandled enumerators point at a HelpText added without a case.
std::string_view JapaneseHelp(HelpText text) {
  switch (text) {
    case HelpText::Program:
      return kProgram;
    case HelpText::ProgramEnd:
      return kProgramEnd;
    case HelpText::InfoSummary:
      return kInfoSummary;
    case HelpText::ConvertSummary:
      return kConvertSummary;
    case HelpText::CompressSummary:
      return kCompressSummary;
    case HelpText::DecompressSummary:
      return kDecompressSummary;
    case HelpText::DownloadSummary:
      return kDownloadSummary;
    case HelpText::ModuleSummary:
      return kModuleSummary;
    case HelpText::Info:
      return kInfo;
    case HelpText::Convert:
      return kConvert;
    case HelpText::Compress:
      return kCompress;
    case HelpText::Decompress:
      return kDecompress;
    case HelpText::Download:
      return kDownload;
    case HelpText::Module:
      return kModule;
    case HelpText::Window:
      return kWindow;
    case HelpText::RouterSim:
      return kRouterSim;
    case HelpText::StatusSummary:
      return kStatusSummary;
    case HelpText::Status:
      return kStatus;
  }
  // Reached only by a value without a case above. The result is an empty view, not the English
  // help, so HelpPair would then show nothing to a Japanese reader.
  return {};
}

}  // namespace zentrova
