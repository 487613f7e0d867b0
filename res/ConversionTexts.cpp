/*
 * Supplies the English and Japanese wording for S-record lines that a conversion rejects. The
 * texts are pieces to be combined: where the line or part of a line is, what is wrong with it, a
 * note on where it was cut off, and a hint on how to mend the file. The lookup returns a pair with
 * its "%n" marks unfilled and keeps no state; choosing and joining the pieces is left to the
 * caller.
 */
#include "res/ConversionTexts.h"

namespace zentrova {

TextPair TextsOf(ConversionText text) {
  switch (text) {
    case ConversionText::Line:
      return {"line %1", "%1 行目"};
    case ConversionText::LineAfterTab:
      return {"line %1, from character %2 (after a TAB)", "%1 行目 %2 文字目から (タブの後)"};
    case ConversionText::LineAfterCarriageReturn:
      return {"line %1, from character %2 (after a CR)", "%1 行目 %2 文字目から (CR の後)"};
    case ConversionText::LineBeyondLimit:
      return {"line %1, from character %2 (beyond 1023 characters)",
              "%1 行目 %2 文字目から (1023 文字を超えた部分)"};
    case ConversionText::Record:
      return {"S%1 record", "S%1 レコード"};

    // The reasons start in lower case and have no full stop in either language, so they can follow
    // a place or precede a note.
    case ConversionText::Blank:
      return {"blank line", "空行です"};
    case ConversionText::EmptyPiece:
      return {"empty", "空です"};
    case ConversionText::BlankAtEnd:
      return {"blank line at the end of the file", "ファイル末尾の空行です"};
    case ConversionText::NotARecord:
      return {"not an S-record (does not start with \"S\")",
              "S レコードではありません (先頭が \"S\" ではありません)"};
    case ConversionText::TypeNotDigit:
      return {"the record type after \"S\" is not a digit 0 to 9",
              "\"S\" の後のレコード種別が数字 (0〜9) ではありません"};
    case ConversionText::TypeNotAccepted:
      return {"record type %1 is not accepted in a firmware file",
              "ファームウェアファイルではレコード種別 %1 は使えません"};
    // The count covers address, data and checksum, so the least it can be depends on the type: 3
    // for S1 with its 2 address bytes, 4 for S2 and 5 for S3.
    case ConversionText::CountTooSmall:
      return {"the byte count is too small for the address and checksum",
              "バイト数がアドレスとチェックサムの分に足りません"};
    case ConversionText::LineCutShort:
      return {"the line ends before its checksum", "チェックサムより前で行が終わっています"};
    case ConversionText::BelowBase:
      return {"address below the base address", "アドレスがベースアドレスより小さいです"};
    // The size is written out here and again in HintBeyondImage, in both languages; a changed
    // buffer size has to be changed in all four strings. 0x1F0000 is 2,031,616 bytes.
    case ConversionText::BeyondImage:
      return {"beyond the end of the image buffer (0x1F0000 bytes)",
              "イメージバッファ (0x1F0000 バイト) の終わりを超えています"};
    case ConversionText::OutsideModuleBuffer:
      return {"beyond the end of the module buffer (0x100000 bytes)",
              "モジュールバッファ (0x100000 バイト) の終わりを超えています"};
    case ConversionText::NoDataRecord:
      return {"no data record", "データレコードがありません"};
    case ConversionText::SourceUnreadable:
      return {"the file could not be read", "ファイルを読み込めませんでした"};

    // The leading blank belongs to the text: these notes are appended directly to other words, and
    // without it the bracket would touch them.
    case ConversionText::CutAtTab:
      return {" (cut off at a TAB)", " (タブで区切られています)"};
    case ConversionText::CutAtCarriageReturn:
      return {" (cut off at a CR)", " (CR で区切られています)"};
    case ConversionText::CutAtLengthLimit:
      return {" (cut off after 1023 characters)", " (1023 文字で区切られています)"};

    // Japanese hints are full sentences ending in "。", while the English ones end without a full
    // stop.
    case ConversionText::HintTabCut:
      return {
          "a TAB ends a record in a firmware file; remove the TABs from the line",
          "ファームウェアファイルではタブでレコードが区切られます。行からタブを削除してください。"};
    case ConversionText::HintCarriageReturnCut:
      return {"a CR alone ends a record in a firmware file; end the lines with LF or CR LF",
              "ファームウェアファイルでは単独の CR でレコードが区切られます。改行は LF か CR LF "
              "にしてください。"};
    // The 1022 here is one less than the 1023 in the two texts about the cut, so the numbers must
    // be moved together but not made equal.
    case ConversionText::HintLengthCut:
      return {"a line of a firmware file holds at most 1022 characters; shorten the line",
              "ファームウェアファイルの 1 行は 1022 文字までです。行を短くしてください。"};
    case ConversionText::HintBlank:
      return {"remove the blank line; every line must be a record",
              "空行を削除してください。すべての行がレコードでなければなりません。"};
    case ConversionText::HintBlankAtEnd:
      return {"remove the blank line at the end of the file",
              "ファイル末尾の空行を削除してください。"};
    case ConversionText::HintS5Record:
      return {
          "srec_cat writes an S5 record by default; write the file with "
          "-disable=data-count",
          "srec_cat は標準で S5 レコードを書き出します。-disable=data-count "
          "を付けてファイルを書き出してください。"};
    case ConversionText::HintS6Record:
      return {"an S6 record only counts the data records; write the file without it",
              "S6 レコードはデータレコードの数を示すだけです。S6 レコードを含めずに"
              "ファイルを書き出してください。"};
    case ConversionText::HintBelowBase:
      return {"check the base address", "ベースアドレスを確認してください。"};
    case ConversionText::HintBeyondImage:
      return {"check the base address; a firmware image holds at most 0x1F0000 bytes",
              "ベースアドレスを確認してください。ファームウェアイメージは最大 0x1F0000 "
              "バイトです。"};
    case ConversionText::HintNoDataRecord:
      return {"a user module needs at least one S1, S2 or S3 record",
              "ユーザーモジュールには S1、S2、S3 のいずれかのレコードが 1 つ以上必要です。"};
  }
  // A value without a case above ends here and gets a pair without words.
  return {};
}

}  // namespace zentrova
