#include "res/ConversionTexts.h"

#include <initializer_list>
#include <string_view>
#include <vector>

#include "res/TextFormat.h"

namespace zentrova {

namespace {

using Pair = TextPair;

// `pattern` with "%1", "%2", ... replaced by the arguments in their order.
std::string Format(std::string_view pattern, std::initializer_list<std::string> arguments) {
  const std::vector<std::string_view> values(arguments.begin(), arguments.end());
  return ReplacePlaceholders(pattern, values);
}

// Where the rejected text stands: the line, and the piece of it when the
// firmware reader had cut the line before it.
Pair Where(LineSplit splitBefore) {
  switch (splitBefore) {
    case LineSplit::None:
      return {"line %1", "%1 行目"};
    case LineSplit::Tab:
      return {"line %1, from character %2 (after a TAB)", "%1 行目 %2 文字目から (タブの後)"};
    case LineSplit::CarriageReturn:
      return {"line %1, from character %2 (after a CR)", "%1 行目 %2 文字目から (CR の後)"};
    case LineSplit::LengthLimit:
      return {"line %1, from character %2 (beyond 1023 characters)",
              "%1 行目 %2 文字目から (1023 文字を超えた部分)"};
  }
  return {};
}

// A cut at the end of the text explains these reasons: the record, or its
// type, went on behind the cut. Any other reason stands on its own.
bool CutCanCause(RejectReason reason) {
  switch (reason) {
    case RejectReason::Blank:
    case RejectReason::TypeNotDigit:
    case RejectReason::LineCutShort:
      return true;
    case RejectReason::BlankAtEnd:
    case RejectReason::NotARecord:
    case RejectReason::TypeNotAccepted:
    case RejectReason::CountTooSmall:
    case RejectReason::BelowBase:
    case RejectReason::BeyondImage:
    case RejectReason::OutsideModuleBuffer:
    case RejectReason::NoDataRecord:
    case RejectReason::SourceUnreadable:
      return false;
  }
  return false;
}

// How the rejected text ended when the firmware reader cut it short.
Pair Ending(LineSplit splitAfter) {
  switch (splitAfter) {
    case LineSplit::None:
      return {};
    case LineSplit::Tab:
      return {" (cut off at a TAB)", " (タブで区切られています)"};
    case LineSplit::CarriageReturn:
      return {" (cut off at a CR)", " (CR で区切られています)"};
    case LineSplit::LengthLimit:
      return {" (cut off after 1023 characters)", " (1023 文字で区切られています)"};
  }
  return {};
}

// The reason; "%1" is the record type digit.
Pair Reason(const LineRejection& rejection) {
  switch (rejection.reason) {
    case RejectReason::Blank:
      // A piece of a line is not a line.
      if (rejection.splitBefore != LineSplit::None || rejection.splitAfter != LineSplit::None) {
        return {"empty", "空です"};
      }
      return {"blank line", "空行です"};
    case RejectReason::BlankAtEnd:
      return {"blank line at the end of the file", "ファイル末尾の空行です"};
    case RejectReason::NotARecord:
      return {"not an S-record (does not start with \"S\")",
              "S レコードではありません (先頭が \"S\" ではありません)"};
    case RejectReason::TypeNotDigit:
      return {"the record type after \"S\" is not a digit 0 to 9",
              "\"S\" の後のレコード種別が数字 (0〜9) ではありません"};
    case RejectReason::TypeNotAccepted:
      return {"record type %1 is not accepted in a firmware file",
              "ファームウェアファイルではレコード種別 %1 は使えません"};
    case RejectReason::CountTooSmall:
      return {"the byte count is too small for the address and checksum",
              "バイト数がアドレスとチェックサムの分に足りません"};
    case RejectReason::LineCutShort:
      return {"the line ends before its checksum", "チェックサムより前で行が終わっています"};
    case RejectReason::BelowBase:
      return {"address below the base address", "アドレスがベースアドレスより小さいです"};
    case RejectReason::BeyondImage:
      return {"beyond the end of the image buffer (0x1F0000 bytes)",
              "イメージバッファ (0x1F0000 バイト) の終わりを超えています"};
    case RejectReason::OutsideModuleBuffer:
      return {"beyond the end of the module buffer (0x100000 bytes)",
              "モジュールバッファ (0x100000 バイト) の終わりを超えています"};
    case RejectReason::NoDataRecord:
      return {"no data record", "データレコードがありません"};
    case RejectReason::SourceUnreadable:
      return {"the file could not be read", "ファイルを読み込めませんでした"};
  }
  return {};
}

// The hint for a piece the firmware reader cut: the cut is the real fault.
Pair SplitHint(LineSplit split) {
  switch (split) {
    case LineSplit::None:
      return {};
    case LineSplit::Tab:
      return {
          "a TAB ends a record in a firmware file; remove the TABs from the line",
          "ファームウェアファイルではタブでレコードが区切られます。行からタブを削除してください。"};
    case LineSplit::CarriageReturn:
      return {"a CR alone ends a record in a firmware file; end the lines with LF or CR LF",
              "ファームウェアファイルでは単独の CR でレコードが区切られます。改行は LF か CR LF "
              "にしてください。"};
    case LineSplit::LengthLimit:
      return {"a line of a firmware file holds at most 1022 characters; shorten the line",
              "ファームウェアファイルの 1 行は 1022 文字までです。行を短くしてください。"};
  }
  return {};
}

Pair ReasonHint(const LineRejection& rejection) {
  switch (rejection.reason) {
    case RejectReason::Blank:
      return {"remove the blank line; every line must be a record",
              "空行を削除してください。すべての行がレコードでなければなりません。"};
    case RejectReason::BlankAtEnd:
      return {"remove the blank line at the end of the file",
              "ファイル末尾の空行を削除してください。"};
    case RejectReason::TypeNotAccepted:
      if (rejection.recordType == 5) {
        return {
            "srec_cat writes an S5 record by default; write the file with "
            "-disable=data-count",
            "srec_cat は標準で S5 レコードを書き出します。-disable=data-count "
            "を付けてファイルを書き出してください。"};
      }
      if (rejection.recordType == 6) {
        return {"an S6 record only counts the data records; write the file without it",
                "S6 レコードはデータレコードの数を示すだけです。S6 レコードを含めずに"
                "ファイルを書き出してください。"};
      }
      return {};
    case RejectReason::BelowBase:
      return {"check the base address", "ベースアドレスを確認してください。"};
    case RejectReason::BeyondImage:
      return {"check the base address; a firmware image holds at most 0x1F0000 bytes",
              "ベースアドレスを確認してください。ファームウェアイメージは最大 0x1F0000 "
              "バイトです。"};
    case RejectReason::NoDataRecord:
      return {"a user module needs at least one S1, S2 or S3 record",
              "ユーザーモジュールには S1、S2、S3 のいずれかのレコードが 1 つ以上必要です。"};
    case RejectReason::NotARecord:
    case RejectReason::TypeNotDigit:
    case RejectReason::CountTooSmall:
    case RejectReason::LineCutShort:
    case RejectReason::OutsideModuleBuffer:
    case RejectReason::SourceUnreadable:
      return {};
  }
  return {};
}

// Reasons that concern a record whose type is known: the text names it.
bool NamesRecord(RejectReason reason) {
  switch (reason) {
    case RejectReason::TypeNotAccepted:
    case RejectReason::CountTooSmall:
    case RejectReason::LineCutShort:
    case RejectReason::BelowBase:
    case RejectReason::BeyondImage:
    case RejectReason::OutsideModuleBuffer:
      return true;
    case RejectReason::Blank:
    case RejectReason::BlankAtEnd:
    case RejectReason::NotARecord:
    case RejectReason::TypeNotDigit:
    case RejectReason::NoDataRecord:
    case RejectReason::SourceUnreadable:
      return false;
  }
  return false;
}

}  // namespace

std::string RejectionText(const LineRejection& rejection, Language language) {
  const std::string type = std::to_string(rejection.recordType);
  std::string text;
  if (rejection.lineNumber != 0) {
    text = Format(Where(rejection.splitBefore).In(language),
                  {std::to_string(rejection.lineNumber), std::to_string(rejection.column)});
    text += ": ";
  }
  if (NamesRecord(rejection.reason) && rejection.recordType >= 0) {
    text += Format(Pair{"S%1 record", "S%1 レコード"}.In(language), {type});
    text += ": ";
  }
  text += Format(Reason(rejection).In(language), {type});
  if (CutCanCause(rejection.reason)) text += Ending(rejection.splitAfter).In(language);
  return text;
}

std::string RejectionText(const LineRejection& rejection) {
  return RejectionText(rejection, CurrentLanguage());
}

std::string RejectionHint(const LineRejection& rejection, Language language) {
  // A cut explains the rejection better than the reason: the text the
  // operator sees in the line is not the text that was parsed.
  Pair hint = SplitHint(rejection.splitBefore);
  if (hint.english.empty() && CutCanCause(rejection.reason)) {
    hint = SplitHint(rejection.splitAfter);
  }
  if (hint.english.empty()) hint = ReasonHint(rejection);
  return std::string(hint.In(language));
}

std::string RejectionHint(const LineRejection& rejection) {
  return RejectionHint(rejection, CurrentLanguage());
}

}  // namespace zentrova
