#pragma once

// The words for why an S-record conversion failed, in English and Japanese:
// where the rejected text stands, the record it names, what was wrong with
// it, how the firmware reader cut it, and what the operator can do about it.
// explain/RejectionWords puts a rejected line into them. "%1", "%2" stand for
// the values filled in.

#include "res/Language.h"
#include "res/TextFormat.h"

namespace zentrova {

enum class ConversionText {
  // Where the rejected text stands: %1 the line, %2 the character it starts at.
  Line,                     // the whole line
  LineAfterTab,             // a piece of it after a TAB
  LineAfterCarriageReturn,  // a piece of it after a CR
  LineBeyondLimit,          // a piece of it beyond the 1023 characters of one read
  Record,                   // %1 the record type digit

  // What was wrong with it; %1 the record type digit.
  Blank,       // a blank line
  EmptyPiece,  // a blank piece of a line: a piece of a line is not a line
  BlankAtEnd,
  NotARecord,
  TypeNotDigit,
  TypeNotAccepted,
  CountTooSmall,
  LineCutShort,
  BelowBase,
  BeyondImage,
  OutsideModuleBuffer,
  NoDataRecord,
  SourceUnreadable,

  // How the rejected text ended when the firmware reader cut it short.
  CutAtTab,
  CutAtCarriageReturn,
  CutAtLengthLimit,

  // Hints: for a piece the firmware reader cut (the cut is the real fault),
  // then for the reasons.
  HintTabCut,
  HintCarriageReturnCut,
  HintLengthCut,
  HintBlank,
  HintBlankAtEnd,
  HintS5Record,
  HintS6Record,
  HintBelowBase,
  HintBeyondImage,
  HintNoDataRecord,
};

// The pair of a text; FormatText (res/TextFormat.h) puts it into words.
TextPair TextsOf(ConversionText text);

}  // namespace zentrova
