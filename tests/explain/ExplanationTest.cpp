// Every ending is explained in both languages from the outcome alone.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "explain/Endings.h"
#include "explain/Explanation.h"
#include "image/OutputFile.h"
#include "tests/support/AsciiSentence.h"
#include "tests/support/QtPrinters.h"

namespace zentrova {
namespace {

using test::AsciiSentence;

// Builds outcomes by hand and checks the words Explain makes of them, so no connection or output
// file is needed. With changes just the fields a case is about, on top of what MakeOutcome sets,
// and Filled sets them all. The first tests look for expected fragments of text in tables of
// cases. The later ones sweep every value of Ending below kEndingCount, plus lists of typed
// errors, and check that words exist, differ between the languages and hold no English in the
// Japanese.
Outcome With(Ending ending, const std::function<void(Outcome&)>& fill = {}) {
  Outcome outcome = MakeOutcome(ending);
  if (fill) fill(outcome);
  return outcome;
}

TEST(Explanation, WordsFitWhereTheEndingCameFrom) {
  struct Case {
    const char* name;
    Outcome outcome;
    const char* cause;  // part of the English cause
    const char* hint;   // part of the English hint
  };
  // Both rows built with this have the same ending and the same digest and differ in otherPath
  // alone. The row with first.json expects a hint that names that run, so the hint has to follow
  // the field and not just the ending.
  const auto mismatch = [](const char* report) {
    return With(Ending::DigestMismatch, [report](Outcome& o) {
      o.path = QStringLiteral("fw.img");
      o.systemText = QStringLiteral("d296ba76");
      o.otherPath = QString::fromLatin1(report);
    });
  };
  // The last row puts a line feed and a terminal escape sequence into a file name. They must come
  // out as the visible text \x0A and \x1B, or a name could break the message into lines or clear
  // the screen.
  const Case cases[] = {
      {"a digest the operator gave", mismatch(""), "d296ba76", "the SHA-256 its release names"},
      {"a digest from a rerun's report", mismatch("first.json"), "d296ba76",
       "the image the run of first.json sent"},
      {"a name with a line feed and an escape",
       With(Ending::ImageTooLarge,
            [](Outcome& o) { o.path = QStringLiteral("fw\n\x1b[2Jnew.img"); }),
       "fw\\x0A\\x1B[2Jnew.img", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Explanation explanation = Explain(c.outcome, Language::English);
    // Only a fragment is compared, so the sentence around it can be reworded without touching the
    // table.
    EXPECT_TRUE(explanation.cause.contains(QString::fromUtf8(c.cause)))
        << explanation.cause.toStdString();
    EXPECT_TRUE(explanation.hint.contains(QString::fromUtf8(c.hint)))
        << explanation.hint.toStdString();
  }
}

TEST(Explanation, EachEndingNamesItsCauseInBothLanguages) {
  struct Case {
    const char* name;
    Outcome outcome;
    const char* english;   // part of the English cause
    const char* japanese;  // part of the Japanese cause
    bool hasHint;
  };
  // The field number means something else for each ending: seconds for NoReply (7) and a connect
  // timeout (5), a count for TooManySwitches (4), an address for ModuleAddressMismatch (0x4000)
  // and a bit position for StreamDamaged (77). A new row must fill it in the sense of its ending.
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
      {"refused connection, from its typed error",
       With(Ending::ConnectFailed,
            [](Outcome& o) {
              // The text and the typed error say the same thing here, but the row expects the
              // program's own sentence, which comes from error. The system's words are for errors
              // that have no sentence, as in the row of the proxy.
              o.systemText = QStringLiteral("Connection refused");
              o.error = ECONNREFUSED;
            }),
       "the router refused the connection", "ルーターが接続を拒否しました", true},
      {"connect timeout with its seconds",
       With(Ending::ConnectFailed,
            [](Outcome& o) {
              o.systemText = QStringLiteral("Socket operation timed out");
              o.error = ETIMEDOUT;
              // The system's text names no time, so the 5 in the expected words can only come from
              // here.
              o.number = 5;
            }),
       "no connection within 5 seconds", "5 秒以内に接続できませんでした", true},
      {"host name not found",
       With(Ending::ConnectFailed,
            [](Outcome& o) {
              o.systemText = QStringLiteral("Host not found");
              // This code is the program's own and stands in the same field as the errno values.
              o.error = kErrorHostNotFound;
            }),
       "the host name was not found", "ホスト名が見つかりません", true},
      {"a rare socket error keeps the system's words",
       With(Ending::ConnectFailed,
            [](Outcome& o) { o.systemText = QStringLiteral("Proxy connection refused"); }),
       "Proxy connection refused", "Proxy connection refused", true},
      {"no descriptor left for the socket, in a fleet or alone",
       With(Ending::ReconnectFailed,
            [](Outcome& o) {
              o.systemText = QStringLiteral("Insufficient resources");
              // EMFILE is the limit of one process, so a run to many routers can use it up by
              // itself. The expected words speak of open files and connections instead of the
              // vague text of the system.
              o.error = EMFILE;
            }),
       "too many files and connections are open", "同時に開いているファイルと接続が多すぎます",
       true},
      {"file with errno",
       With(Ending::FileUnreadable,
            [](Outcome& o) {
              o.path = QStringLiteral("fw.img");
              // No systemText is set, so the reason in both languages has to come from the errno
              // value alone.
              o.error = ENOENT;
            }),
       "cannot open fw.img: no such file or folder",
       "fw.img を開けません: ファイルまたはフォルダーがありません", true},
      {"a rare errno adds the system's words to the program's",
       With(Ending::FileUnreadable,
            [](Outcome& o) {
              o.path = QStringLiteral("fw.img");
              // There is no sentence of the program for EPROTO. The English fragment is asked of
              // strerror when the table is built, because its wording depends on the C library,
              // while the Japanese one is the program's general phrase.
              o.error = EPROTO;
            }),
       std::strerror(EPROTO), "システムのエラーです", true},
      {"output unwritable",
       With(Ending::OutputUnwritable,
            [](Outcome& o) {
              o.path = QStringLiteral("Inter.img");
              o.error = EROFS;
            }),
       "cannot write Inter.img: the file system is read-only",
       "Inter.img に書き込めません: 読み取り専用のファイルシステムです", true},
      {"module address",
       With(Ending::ModuleAddressMismatch,
            [](Outcome& o) {
              // Addresses are shown in hexadecimal without a prefix: 0x4000 must read 4000, where
              // decimal would give 16384. number is the address found in the file and expected the
              // one the operator gave.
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
      {"damaged stream with the decoder's reason",
       With(Ending::StreamDamaged,
            [](Outcome& o) {
              o.path = QStringLiteral("Inter.img");
              o.decodeError = DecodeError::Truncated;
              // This appears as "at bit 77". The row is the only one in the table that expects no
              // hint.
              o.number = 77;
            }),
       "Inter.img is damaged: the stream ends inside a block (at bit 77)",
       "ブロックの途中でストリームが終わっています (ビット 77)", false},
      {"image that became shorter while it was sent",
       With(Ending::ImageReadFailed, [](Outcome& o) { o.path = QStringLiteral("fw.img"); }),
       "fw.img could not be read while it was sent: it became shorter",
       "送信中に通知した長さより短くなりました", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Explanation english = Explain(c.outcome, Language::English);
    const Explanation japanese = Explain(c.outcome, Language::Japanese);
    EXPECT_TRUE(english.cause.contains(QString::fromUtf8(c.english)))
        << english.cause.toStdString();
    EXPECT_TRUE(japanese.cause.contains(QString::fromUtf8(c.japanese)))
        << japanese.cause.toStdString();
    // This also covers the rows whose fragment is the same in both languages, such as the proxy's,
    // where the two checks above would pass even if the language were ignored.
    EXPECT_NE(english.cause, japanese.cause);
    EXPECT_EQ(!english.hint.isEmpty(), c.hasHint);
    EXPECT_EQ(!japanese.hint.isEmpty(), c.hasHint);
  }
}

TEST(Explanation, TheS5HintNamesTheConverterOption) {
  Outcome outcome = MakeOutcome(Ending::ConversionRejected);
  // An S5 record holds a count of the data records, and the option in the hint makes the converter
  // leave it out. The test reads the hint alone, so the outcome needs no path.
  outcome.rejection = LineRejection{3, 1, 5, RejectReason::TypeNotAccepted};
  EXPECT_TRUE(
      Explain(outcome, Language::English).hint.contains(QStringLiteral("-disable=data-count")));
}

// English words planted in outcomes that are then explained in Japanese. If Explain copied them
// where it should use the typed error, the check with AsciiSentence would find them.
const QString kRefusedInEnglish = QStringLiteral("Connection refused");

// An outcome of `ending` with every field filled as the core fills it.
Outcome Filled(Ending ending) {
  Outcome outcome = MakeOutcome(ending);
  outcome.path = QStringLiteral("fw.img");
  outcome.otherPath = QStringLiteral("hosts.txt");
  // The length is given because the bytes hold a zero. Without it the array would end after the
  // second byte.
  outcome.reply = QByteArray("\x52\x05\x00\x03", 4);
  outcome.nakCode = kNakInvalidFirmware;
  outcome.state = 3;
  outcome.number = 7;
  outcome.expected = 0x8000;
  outcome.rejection = LineRejection{12, 1, 5, RejectReason::TypeNotAccepted};
  outcome.decodeError = DecodeError::Truncated;
  outcome.error = ENOENT;
  // For a digest mismatch systemText carries a digest that the cause quotes, as in the first
  // table, and not an error message. It therefore gets a digest here, and every other ending gets
  // the English sentence.
  outcome.systemText = ending == Ending::DigestMismatch
                           ? QStringLiteral("d296ba76aa8c1ee3e5b27d5f1e0b2e5d9a1c8e2f")
                           : kRefusedInEnglish;
  return outcome;
}

// Each row of the table of endings has words: a cause in both languages, and
// a hint in both or in neither. Only a finish and a plain stop (the
// operator's own choice) need no explaining.
TEST(Explanation, EveryEndingButAFinishOrAPlainStopHasACauseInBothLanguages) {
  // The sweep relies on the endings being numbered from 0 without gaps. A new one is picked up
  // once kEndingCount includes it, and fails here until Explain has words for it in both
  // languages.
  for (std::size_t value = 0; value < kEndingCount; ++value) {
    const auto ending = static_cast<Ending>(value);
    SCOPED_TRACE(EndingName(ending));
    const Explanation english = Explain(Filled(ending), Language::English);
    const Explanation japanese = Explain(Filled(ending), Language::Japanese);
    if (ending == Ending::Finished || ending == Ending::Stopped) {
      // Every field is filled here too, so the silence must come from the ending and not from a
      // lack of data. The hint is checked by itself, which catches a hint that stands without a
      // cause.
      EXPECT_TRUE(english.IsEmpty() && english.hint.isEmpty());
      EXPECT_TRUE(japanese.IsEmpty() && japanese.hint.isEmpty());
      continue;
    }
    EXPECT_FALSE(english.cause.isEmpty());
    EXPECT_FALSE(japanese.cause.isEmpty());
    EXPECT_NE(english.cause, japanese.cause);
    EXPECT_EQ(english.hint.isEmpty(), japanese.hint.isEmpty());
    if (!english.hint.isEmpty()) {
      EXPECT_NE(english.hint, japanese.hint);
    }
  }
}

// Every ending, with every typed value behind it that the explanation has
// words for, in Japanese: its cause and hint hold no English sentence, though
// the outcome carries the system's English words beside its typed error.
std::vector<std::pair<std::string, Outcome>> EveryEndingWithItsValues() {
  // The string of each pair names the case in the trace of a failure. It carries the error number
  // or reason, since many cases share one ending.
  std::vector<std::pair<std::string, Outcome>> cases;
  // Each ending once, with every field filled.
  for (std::size_t value = 0; value < kEndingCount; ++value) {
    const auto ending = static_cast<Ending>(value);
    cases.emplace_back(EndingName(ending), Filled(ending));
  }
  // The endings of a connection, for each typed error the socket gives.
  const int socketErrors[] = {
      ECONNREFUSED, ETIMEDOUT,          ENETUNREACH,        EHOSTUNREACH, EACCES,
      EADDRINUSE,   EADDRNOTAVAIL,      ECONNRESET,         ENOBUFS,      EMFILE,
      ENFILE,       kErrorHostNotFound, kErrorNoIpv4Address};
  for (const Ending ending : {Ending::ConnectFailed, Ending::ReconnectFailed,
                              Ending::SocketUnavailable, Ending::ShortReply}) {
    // Each of the 4 endings meets each of the 13 errors with 2 values of seconds, which makes 104
    // outcomes. Pairs that a real socket may never produce are included, so the words cannot
    // depend on a likely combination.
    for (const int error : socketErrors) {
      // A timeout quotes the seconds in its cause, so zero is tried as well as an ordinary limit.
      for (const std::uint64_t seconds : {std::uint64_t{0}, std::uint64_t{60}}) {
        Outcome outcome = MakeOutcome(ending);
        outcome.error = error;
        outcome.number = seconds;
        // The same sentence goes with every error, even where it does not fit, so an explanation
        // that trusts the text over the typed error shows up.
        outcome.systemText = kRefusedInEnglish;
        cases.emplace_back(std::string(EndingName(ending)) + " errno " + std::to_string(error) +
                               " after " + std::to_string(seconds) + " s",
                           outcome);
      }
    }
  }
  // The endings of a file, for each common errno value and the outputs
  // refused as they stood.
  const int fileErrors[] = {ENOENT, EACCES, EPERM,       EISDIR,       ENOTDIR, ENOSPC,  EDQUOT,
                            EROFS,  EMFILE, ENFILE,      ENAMETOOLONG, ELOOP,   EIO,     EBUSY,
                            EFBIG,  EEXIST, EWOULDBLOCK, ENXIO,        ENOMEM,  ETXTBSY, 0};
  for (const Ending ending : {Ending::FileUnreadable, Ending::ConversionUnreadable,
                              Ending::OutputUnwritable, Ending::ImageReadFailed}) {
    // The 21 values end with 0, which is no errno value: an ending must have words even when the
    // system reported no error.
    for (const int error : fileErrors) {
      Outcome outcome = MakeOutcome(ending);
      outcome.path = QStringLiteral("Inter.img");
      outcome.error = error;
      // These are the words the system itself would give for the error. strerror answers in the
      // encoding of the locale, hence fromLocal8Bit.
      outcome.systemText = QString::fromLocal8Bit(std::strerror(error));
      cases.emplace_back(std::string(EndingName(ending)) + " errno " + std::to_string(error),
                         outcome);
    }
  }
  // These codes are the program's own reasons for refusing an output, so they are paired with
  // OutputUnwritable alone and have no system text to go with them.
  for (const int refused : {kErrorOutputIsFolder, kErrorOutputDanglingLink, kErrorOutputUnsupported,
                            kErrorOutputNoReader}) {
    Outcome outcome = MakeOutcome(Ending::OutputUnwritable);
    outcome.path = QStringLiteral("Inter.img");
    outcome.error = refused;
    cases.emplace_back("refused output " + std::to_string(refused), outcome);
  }
  // Each reason of the decoder and of the S-record readers.
  for (int value = 0; value <= static_cast<int>(DecodeError::MissingTrailer); ++value) {
    Outcome outcome = MakeOutcome(Ending::StreamDamaged);
    outcome.path = QStringLiteral("Inter.img");
    outcome.decodeError = static_cast<DecodeError>(value);
    outcome.number = 4242;
    cases.emplace_back("decode error " + std::to_string(value), outcome);
  }
  // The loop stops at the enumerator named here, as the one above stops at MissingTrailer. A
  // reason added behind either of them is not visited until the bound is moved.
  for (int value = 0; value <= static_cast<int>(RejectReason::SourceUnreadable); ++value) {
    for (const LineSplit split :
         {LineSplit::None, LineSplit::Tab, LineSplit::CarriageReturn, LineSplit::LengthLimit}) {
      // S5 and S6 are the two record types that hold a count, and -1 is no record type at all.
      // With the 4 kinds of split this makes 12 outcomes for each reason.
      for (const int type : {-1, 5, 6}) {
        Outcome outcome = MakeOutcome(Ending::ConversionRejected);
        outcome.path = QStringLiteral("FW.MOT");
        outcome.rejection =
            LineRejection{40, 3, type, static_cast<RejectReason>(value), split, split};
        cases.emplace_back("rejection " + std::to_string(value) + " type " + std::to_string(type),
                           outcome);
      }
    }
  }
  // Each kind of NAK, for its hint.
  for (int bit = 0; bit < 16; ++bit) {
    Outcome outcome = MakeOutcome(Ending::Nak);
    // One bit is set at a time, from 0x0001 to 0x8000; bit 6 gives the 0x0040 of the first table.
    // Codes with several bits set are not part of this sweep.
    outcome.nakCode = static_cast<std::uint16_t>(1u << bit);
    cases.emplace_back("NAK bit " + std::to_string(bit), outcome);
  }
  return cases;
}

TEST(Explanation, EveryEndingReadsInJapaneseWithNoEnglishSentence) {
  // Collects the endings actually met. An ending missing from the list would otherwise go
  // unnoticed, since a case that is not there cannot fail.
  std::set<Ending> covered;
  for (const auto& [name, outcome] : EveryEndingWithItsValues()) {
    SCOPED_TRACE(name);
    covered.insert(outcome.ending);
    const Explanation english = Explain(outcome, Language::English);
    const Explanation japanese = Explain(outcome, Language::Japanese);
    if (outcome.ending == Ending::Finished || outcome.ending == Ending::Stopped) {
      EXPECT_TRUE(japanese.IsEmpty());
      continue;
    }
    // This has to stop the test, because an empty cause contains no English either and would pass
    // the next check.
    ASSERT_FALSE(japanese.cause.isEmpty());
    // AsciiSentence returns the English it finds, so an empty result means none. A null QString
    // compares equal to an empty one.
    EXPECT_EQ(AsciiSentence(japanese.cause), QString()) << japanese.cause.toStdString();
    EXPECT_EQ(AsciiSentence(japanese.hint), QString()) << japanese.hint.toStdString();
    // The same check finds the English words where they belong.
    EXPECT_NE(AsciiSentence(english.cause), QString()) << english.cause.toStdString();
    EXPECT_EQ(japanese.hint.isEmpty(), english.hint.isEmpty());
  }
  for (std::size_t value = 0; value < kEndingCount; ++value) {
    EXPECT_TRUE(covered.count(static_cast<Ending>(value)))
        << EndingName(static_cast<Ending>(value));
  }
}

TEST(Explanation, AFinishOrAPlainStopNeedsNoWords) {
  for (const Ending ending : {Ending::Finished, Ending::Stopped}) {
    // These outcomes hold only what MakeOutcome sets, where the sweep above used filled ones; both
    // must stay without words.
    EXPECT_TRUE(Explain(MakeOutcome(ending), Language::English).IsEmpty());
  }
  const Explanation nak =
      Explain(With(Ending::Nak, [](Outcome& o) { o.nakCode = 0x10; }), Language::English);
  // The comparison is exact: one line feed stands between cause and hint, with no label before
  // them and nothing after.
  EXPECT_EQ(nak.AsDetails(), nak.cause + u'\n' + nak.hint);
}

}  // namespace
}  // namespace zentrova
