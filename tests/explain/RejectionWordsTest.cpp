/*
 * Pins the wording that RejectionText and RejectionHint give for a rejected S-record line, in
 * English and Japanese. The first test builds a LineRejection per table row through At and
 * compares text and hint in full. The second walks a list of reasons and checks what must hold
 * across them: the two languages differ, the line prefix comes first, and no two reasons share an
 * English text. The rejections are made by hand and no file is parsed, so a failure here points at
 * the wording and not at the reading of records.
 */
#include <gtest/gtest.h>

#include <string>

#include "explain/RejectionWords.h"

namespace zentrova {
namespace {

using R = RejectReason;
using S = LineSplit;

// The column comes late and defaults to 1, so a row about a whole line names just line, type and
// reason; the braces below pass it second. Rows pass type -1 where the text names no record.
// `before` is the split ahead of the rejected piece and gives "(after a TAB)"; `after` is the
// split behind it and gives "(cut off at a TAB)".
LineRejection At(std::size_t line, int type, RejectReason reason, LineSplit before = S::None,
                 std::size_t column = 1, LineSplit after = S::None) {
  return {line, column, type, reason, before, after};
}

// Shared by the plain S5 row and the row with a TAB behind the S5, which must give the same hint.
const std::string kS5HintEnglish =
    "srec_cat writes an S5 record by default; write the file with -disable=data-count";
// Expected for a TAB on either side of the piece: one that cut a record short and one that stands
// before stray text.
const std::string kTabHintEnglish =
    "a TAB ends a record in a firmware file; remove the TABs from the line";

TEST(SRecordRejectionTexts, SayLineRecordAndReasonWithAHintWhereOneHelps) {
  // An empty `hint` is a demand too: RejectionHint must then return an empty string.
  struct Case {
    const char* name;
    LineRejection rejection;
    Language language;
    std::string text;
    std::string hint;
  };
  const Case cases[] = {
      {"S5 in a firmware file", At(12, 5, R::TypeNotAccepted), Language::English,
       "line 12: S5 record: record type 5 is not accepted in a firmware file", kS5HintEnglish},
      {"S5 in a firmware file, Japanese", At(12, 5, R::TypeNotAccepted), Language::Japanese,
       "12 行目: S5 レコード: ファームウェアファイルではレコード種別 5 は使えません",
       "srec_cat は標準で S5 レコードを書き出します。-disable=data-count "
       "を付けてファイルを書き出してください。"},
      {"S4 has no hint", At(3, 4, R::TypeNotAccepted), Language::English,
       "line 3: S4 record: record type 4 is not accepted in a firmware file", ""},
      {"trailing blank line", At(40, -1, R::BlankAtEnd), Language::English,
       "line 40: blank line at the end of the file",
       "remove the blank line at the end of the file"},
      {"trailing blank line, Japanese", At(40, -1, R::BlankAtEnd), Language::Japanese,
       "40 行目: ファイル末尾の空行です", "ファイル末尾の空行を削除してください。"},
      {"blank line between records", At(40, -1, R::Blank), Language::English, "line 40: blank line",
       "remove the blank line; every line must be a record"},
      {"byte count too small", At(3, 1, R::CountTooSmall), Language::English,
       "line 3: S1 record: the byte count is too small for the address and checksum", ""},
      {"line cut short", At(9, 1, R::LineCutShort), Language::English,
       "line 9: S1 record: the line ends before its checksum", ""},
      {"line cut short at a TAB", At(9, 1, R::LineCutShort, S::None, 1, S::Tab), Language::English,
       "line 9: S1 record: the line ends before its checksum (cut off at a TAB)", kTabHintEnglish},
      {"below the base", At(2, 2, R::BelowBase), Language::English,
       "line 2: S2 record: address below the base address", "check the base address"},
      {"below the base, Japanese", At(2, 2, R::BelowBase), Language::Japanese,
       "2 行目: S2 レコード: アドレスがベースアドレスより小さいです",
       "ベースアドレスを確認してください。"},
      {"beyond the image", At(2, 3, R::BeyondImage), Language::English,
       "line 2: S3 record: beyond the end of the image buffer (0x1F0000 bytes)",
       "check the base address; a firmware image holds at most 0x1F0000 bytes"},
      {"beyond the module buffer", At(5, 3, R::OutsideModuleBuffer), Language::English,
       "line 5: S3 record: beyond the end of the module buffer (0x100000 bytes)", ""},
      {"not a record", At(1, -1, R::NotARecord), Language::English,
       "line 1: not an S-record (does not start with \"S\")", ""},
      {"type not a digit", At(4, -1, R::TypeNotDigit), Language::English,
       "line 4: the record type after \"S\" is not a digit 0 to 9", ""},
      {"text after a TAB", At(7, -1, R::NotARecord, S::Tab, 47), Language::English,
       "line 7, from character 47 (after a TAB): not an S-record (does not start with \"S\")",
       kTabHintEnglish},
      {"text after a TAB, Japanese", At(7, -1, R::NotARecord, S::Tab, 47), Language::Japanese,
       "7 行目 47 文字目から (タブの後): S レコードではありません (先頭が \"S\" ではありません)",
       "ファームウェアファイルではタブでレコードが区切られます。行からタブを削除してください。"},
      {"empty text after a CR", At(7, -1, R::Blank, S::CarriageReturn, 46), Language::English,
       "line 7, from character 46 (after a CR): empty",
       "a CR alone ends a record in a firmware file; end the lines with LF or CR LF"},
      {"text beyond 1023 characters", At(2, -1, R::NotARecord, S::LengthLimit, 1024),
       Language::English,
       "line 2, from character 1024 (beyond 1023 characters): not an S-record (does not start "
       "with \"S\")",
       "a line of a firmware file holds at most 1022 characters; shorten the line"},
      // The TAB behind an S5 record does not explain the S5.
      {"S5 cut off at a TAB keeps its own hint", At(3, 5, R::TypeNotAccepted, S::None, 1, S::Tab),
       Language::English, "line 3: S5 record: record type 5 is not accepted in a firmware file",
       kS5HintEnglish},
      {"no data record", At(0, -1, R::NoDataRecord, S::None, 0), Language::English,
       "no data record", "a user module needs at least one S1, S2 or S3 record"},
      {"no data record, Japanese", At(0, -1, R::NoDataRecord, S::None, 0), Language::Japanese,
       "データレコードがありません",
       "ユーザーモジュールには S1、S2、S3 のいずれかのレコードが 1 つ以上必要です。"},
      {"read failure", At(5, -1, R::SourceUnreadable, S::None, 17), Language::English,
       "line 5: the file could not be read", ""},
  };
  // Both strings are compared whole, so a change of punctuation or spacing in the texts has to be
  // made in this table as well.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RejectionText(c.rejection, c.language), c.text);
    EXPECT_EQ(RejectionHint(c.rejection, c.language), c.hint);
  }
}

TEST(SRecordRejectionTexts, EveryReasonHasItsOwnTextInBothLanguages) {
  // Written out by hand: a reason added to the enum is not covered by this test until it is added
  // here.
  const RejectReason reasons[] = {
      R::Blank,           R::BlankAtEnd,          R::NotARecord,   R::TypeNotDigit,
      R::TypeNotAccepted, R::CountTooSmall,       R::LineCutShort, R::BelowBase,
      R::BeyondImage,     R::OutsideModuleBuffer, R::NoDataRecord, R::SourceUnreadable,
  };
  for (const RejectReason reason : reasons) {
    SCOPED_TRACE(static_cast<int>(reason));
    const LineRejection rejection = At(3, 1, reason);
    const std::string english = RejectionText(rejection, Language::English);
    const std::string japanese = RejectionText(rejection, Language::Japanese);
    EXPECT_NE(english, japanese);
    // rfind with position 0 can match at the very start only, which makes it a "starts with" test.
    EXPECT_EQ(english.rfind("line 3: ", 0), 0u) << english;
    EXPECT_EQ(japanese.rfind("3 行目: ", 0), 0u) << japanese;
    // A hint exists in both languages or in neither.
    EXPECT_EQ(RejectionHint(rejection, Language::English).empty(),
              RejectionHint(rejection, Language::Japanese).empty());
    for (const RejectReason other : reasons) {
      // A reason's text equals itself, so that pair is left out; the 12 reasons leave 132
      // comparisons, each pair in both orders.
      if (other == reason) continue;
      EXPECT_NE(english, RejectionText(At(3, 1, other), Language::English));
    }
  }
}

}  // namespace
}  // namespace zentrova
