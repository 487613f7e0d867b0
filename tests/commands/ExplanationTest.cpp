// Every ending is explained in both languages from the outcome alone.

#include <gtest/gtest.h>

#include <cerrno>

#include "commands/Explanation.h"
#include "tests/support/QtPrinters.h"

namespace zentrova {
namespace {

// Starts from MakeOutcome and lets the caller set just the fields its ending needs. The test of
// fill matters because calling an empty std::function throws.
Outcome With(Ending ending, const std::function<void(Outcome&)>& fill = {}) {
  Outcome outcome = MakeOutcome(ending);
  if (fill) fill(outcome);
  return outcome;
}

TEST(Explanation, EachEndingNamesItsCauseInBothLanguages) {
  struct Case {
    const char* name;
    Outcome outcome;
    const char* english;   // part of the English cause
    const char* japanese;  // part of the Japanese cause
    bool hasHint;
  };
  // Each row fills only the fields its explanation draws on, and the expected texts are fragments,
  // so the wording around them may change freely. The short reply passes its length of 3
  // explicitly, because its last byte is zero and would otherwise end the string early.
  const Case cases[] = {
      {"NAK with its code", With(Ending::Nak, [](Outcome& o) { o.nakCode = 0x0040; }),
       "NAK code 0x0040", "NAK コード 0x0040", true},
      {"short reply with its bytes",
       With(Ending::ShortReply, [](Outcome& o) { o.reply = QByteArray("\x52\x03\x00", 3); }),
       "3 byte(s) where an 8-byte reply was due: 52 03 00", "3 バイト", true},
      {"router closed", With(Ending::RouterClosed), "closed the connection", "接続を切りました",
       true},
      {"unexpected ack with its state",
       With(Ending::UnexpectedAck, [](Outcome& o) { o.state = 3; }), "transfer state 3",
       "転送状態 3", true},
      {"no reply", With(Ending::NoReply, [](Outcome& o) { o.number = 7; }), "within 7 seconds",
       "7 秒以内", true},
      {"too many switches", With(Ending::TooManySwitches, [](Outcome& o) { o.number = 4; }),
       "download mode 4 times", "4 回", true},
      {"connect failed with the system's words",
       With(Ending::ConnectFailed,
            [](Outcome& o) { o.systemText = QStringLiteral("Connection refused"); }),
       "Connection refused", "Connection refused", true},
      {"no descriptor left for the socket, in a fleet or alone",
       With(Ending::ReconnectFailed,
            [](Outcome& o) {
              o.systemText = QStringLiteral("Insufficient resources");
              // The cause is expected to spell out what EMFILE means, even though a system text is
              // set as well; that text alone would not tell the user that files and connections
              // ran out.
              o.error = EMFILE;
            }),
       "too many files and connections are open", "同時に開いているファイルと接続が多すぎます",
       true},
      {"file with errno",
       With(Ending::FileUnreadable,
            [](Outcome& o) {
              o.path = QStringLiteral("fw.img");
              o.error = ENOENT;
            }),
       "cannot open fw.img", "fw.img を開けません", true},
      {"output unwritable",
       With(Ending::OutputUnwritable,
            [](Outcome& o) {
              o.path = QStringLiteral("Inter.img");
              o.error = EROFS;
            }),
       "cannot write Inter.img", "Inter.img に書き込めません", true},
      {"module address",
       With(Ending::ModuleAddressMismatch,
            [](Outcome& o) {
              // Addresses are shown in hexadecimal without a prefix: 0x4000 has to appear as 4000,
              // not as 16384.
              o.number = 0x4000;
              o.expected = 0x8000;
            }),
       "starts at 4000, but the address given is 8000", "4000", true},
      {"S5 record in a firmware file",
       With(Ending::ConversionRejected,
            [](Outcome& o) {
              o.path = QStringLiteral("fw.mot");
              o.rejection = LineRejection{12, 1, 5, RejectReason::TypeNotAccepted};
            }),
       "fw.mot, line 12: S5 record", "12 行目", true},
      {"verify failed",
       With(Ending::VerifyFailed, [](Outcome& o) { o.path = QStringLiteral("Inter.img"); }),
       "Inter.img does not decode", "Inter.img を展開", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Explanation english = Explain(c.outcome, Language::English);
    const Explanation japanese = Explain(c.outcome, Language::Japanese);
    EXPECT_TRUE(english.cause.contains(QString::fromUtf8(c.english)))
        << english.cause.toStdString();
    EXPECT_TRUE(japanese.cause.contains(QString::fromUtf8(c.japanese)))
        << japanese.cause.toStdString();
    // Needed besides the fragments: the row with the system's words expects "Connection refused"
    // in both languages, so it would pass even if one language were returned for both.
    EXPECT_NE(english.cause, japanese.cause);
    // Compares the presence of a hint in both directions, so a row with hasHint set to false would
    // fail on an unexpected hint.
    EXPECT_EQ(!english.hint.isEmpty(), c.hasHint);
    EXPECT_EQ(!japanese.hint.isEmpty(), c.hasHint);
  }
}

TEST(Explanation, TheS5HintNamesTheConverterOption) {
  Outcome outcome = MakeOutcome(Ending::ConversionRejected);
  // Record type 5 together with TypeNotAccepted is what calls for this particular hint. No path is
  // set, so the hint must not depend on one.
  outcome.rejection = LineRejection{3, 1, 5, RejectReason::TypeNotAccepted};
  EXPECT_TRUE(
      Explain(outcome, Language::English).hint.contains(QStringLiteral("-disable=data-count")));
}

TEST(Explanation, AFinishOrAPlainStopNeedsNoWords) {
  // These two endings leave nothing to explain: the work is done, or the operator stopped it, as
  // by cancelling a dialog.
  for (const Ending ending : {Ending::Finished, Ending::Stopped}) {
    EXPECT_TRUE(Explain(MakeOutcome(ending), Language::English).IsEmpty());
  }
  const Explanation nak =
      Explain(With(Ending::Nak, [](Outcome& o) { o.nakCode = 0x10; }), Language::English);
  // The details are the cause and the hint on separate lines. A NAK is used because it has both
  // parts, as the table above checks.
  EXPECT_EQ(nak.AsDetails(), nak.cause + u'\n' + nak.hint);
}

}  // namespace
}  // namespace zentrova
