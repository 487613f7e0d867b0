#pragma once

// What zentrova-cli itself prints beyond the window's texts: its results, the
// answers it gives in the operator's place and its own failures, in English
// and Japanese. "%1", "%2", "%3" stand for the values filled in. (Its help
// and wrong-usage lines are English, as the options they name are.)

#include <initializer_list>
#include <string>
#include <string_view>

#include "res/Language.h"
#include "res/TextFormat.h"

namespace zentrova {

enum class CliText {
  WouldSend,            // %1 the image, %2 its length, %3 the version text
  WouldSendCompressed,  // as WouldSend, for a compressed and verified image
  CompressedInfo,       // %1 the file's bytes, %2 the decoded bytes
  SRecordInfo,     // %1 data records, %2 data bytes, %3 lowest address, %4 highest (hexadecimal)
  LowestAddress,   // %1 the address in hexadecimal
  CannotCompress,  // %1 the source, %2 the output
  NotACompressedImage,  // %1 the file
  CannotOpen,           // %1 the file, %2 the file error's words (FileErrorWords)
  StandardInput,        // the name of standard input ("-") in messages
  NoUserModule,
  AnsweredOk,      // "Permanent write! Continue?" answered by --yes
  AnsweredCancel,  // ... answered Cancel, for want of a terminal
  AnsweredRetry,   // "Retry?" answered by --retries
  AnsweredNo,
  OkCancelChoices,      // the choices offered at a terminal
  Progress,             // %1 bytes sent, %2 of the total, %3 per cent, %4 the rate, %5 time left
  ProgressWithoutRate,  // %1 bytes sent, %2 of the total, %3 per cent, %4 time left
  ProgressBytes,        // %1 bytes sent, %2 of the total, %3 per cent
  FleetProgress,        // %1 routers ended of %2: %3 finished, %4 failed, %5 skipped, %6 cancelled;
                        // %7 running, %8 waiting for a restart, %9 bytes sent
  ParallelLowered,      // %1 routers at a time, %2 the open-files limit
  FleetTotals,          // %1 routers finished of %2, %3 failed, %4 cancelled, %5 skipped
  SummaryHint,          // %1 how many routers, %2 the hint
  CanaryFirst,          // %1 canary routers, %2 the others
  CanaryAll,            // %1 routers, every one of them a canary
  CanaryPassed,         // %1 canary routers, %2 the others
  CanaryHeldBack,       // %1 canaries that did not finish, %2 routers skipped
  FailureLimitReached,  // %1 the limit of failed routers, %2 routers skipped
  ColumnRouter,         // the summary table's column headings
  ColumnResult,
  ColumnSeconds,
  ColumnCause,
  ResultFinished,  // a router's result in the summary
  ResultFailed,
  ResultCancelled,
  ResultSkipped,
  CannotWriteReport,   // %1 the report file
  CannotWriteCapture,  // %1 the capture file
  NothingToRerun,      // %1 the report, %2 how many routers of it finished
  // zentrova-cli status: its table's own columns, each router's state, the
  // detail of a router that answered status 1 or 2, the totals, the status line.
  ColumnState,
  ColumnDetail,
  StateNormal,
  StateDownloadMode,
  StateUnknownStatus,
  StateNak,
  StateNoReply,
  StateUnreachable,
  StateCancelled,
  DetailNormal,        // status 1
  DetailDownloadMode,  // status 2
  StatusTotals,        // %1 routers: %2 normal, %3 download-mode, %4 unknown-status, %5 nak,
                       // %6 no-reply, %7 unreachable, %8 cancelled
  StatusProgress,      // %1 routers ended of %2: %3 answered status 1 or 2, %4 something
                       // else, %5 cancelled; %6 running
};

// The pair of a text; FormatText (res/TextFormat.h) puts it into words.
TextPair TextsOf(CliText text);

// A file error cause (0..14, the causes of image/FileErrorCause.h) in the
// words of the command line's own lines: in English the window's text
// without its line feed ("File not found"), in Japanese their Japanese
// words, where the window shows its English text in both languages. A cause
// outside 0..14 gives "".
std::string FileErrorWords(int cause, Language language = CurrentLanguage());

}  // namespace zentrova
