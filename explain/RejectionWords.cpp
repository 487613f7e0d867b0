#include "explain/RejectionWords.h"

#include <optional>

#include "res/ConversionTexts.h"

namespace zentrova {

namespace {

// Where the rejected text stands: the line, and the piece of it when the
// firmware reader had cut the line before it.
ConversionText Where(LineSplit splitBefore) {
  switch (splitBefore) {
    case LineSplit::None:
      return ConversionText::Line;
    case LineSplit::Tab:
      return ConversionText::LineAfterTab;
    case LineSplit::CarriageReturn:
      return ConversionText::LineAfterCarriageReturn;
    case LineSplit::LengthLimit:
      return ConversionText::LineBeyondLimit;
  }
  return ConversionText::Line;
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
std::optional<ConversionText> Cut(LineSplit splitAfter) {
  switch (splitAfter) {
    case LineSplit::None:
      return std::nullopt;
    case LineSplit::Tab:
      return ConversionText::CutAtTab;
    case LineSplit::CarriageReturn:
      return ConversionText::CutAtCarriageReturn;
    case LineSplit::LengthLimit:
      return ConversionText::CutAtLengthLimit;
  }
  return std::nullopt;
}

// The reason; its "%1" is the record type digit.
ConversionText Reason(const LineRejection& rejection) {
  switch (rejection.reason) {
    case RejectReason::Blank:
      // A piece of a line is not a line.
      if (rejection.splitBefore != LineSplit::None || rejection.splitAfter != LineSplit::None) {
        return ConversionText::EmptyPiece;
      }
      return ConversionText::Blank;
    case RejectReason::BlankAtEnd:
      return ConversionText::BlankAtEnd;
    case RejectReason::NotARecord:
      return ConversionText::NotARecord;
    case RejectReason::TypeNotDigit:
      return ConversionText::TypeNotDigit;
    case RejectReason::TypeNotAccepted:
      return ConversionText::TypeNotAccepted;
    case RejectReason::CountTooSmall:
      return ConversionText::CountTooSmall;
    case RejectReason::LineCutShort:
      return ConversionText::LineCutShort;
    case RejectReason::BelowBase:
      return ConversionText::BelowBase;
    case RejectReason::BeyondImage:
      return ConversionText::BeyondImage;
    case RejectReason::OutsideModuleBuffer:
      return ConversionText::OutsideModuleBuffer;
    case RejectReason::NoDataRecord:
      return ConversionText::NoDataRecord;
    case RejectReason::SourceUnreadable:
      return ConversionText::SourceUnreadable;
  }
  return ConversionText::NotARecord;
}

// The hint for a piece the firmware reader cut: the cut is the real fault.
std::optional<ConversionText> CutHint(LineSplit split) {
  switch (split) {
    case LineSplit::None:
      return std::nullopt;
    case LineSplit::Tab:
      return ConversionText::HintTabCut;
    case LineSplit::CarriageReturn:
      return ConversionText::HintCarriageReturnCut;
    case LineSplit::LengthLimit:
      return ConversionText::HintLengthCut;
  }
  return std::nullopt;
}

std::optional<ConversionText> ReasonHint(const LineRejection& rejection) {
  switch (rejection.reason) {
    case RejectReason::Blank:
      return ConversionText::HintBlank;
    case RejectReason::BlankAtEnd:
      return ConversionText::HintBlankAtEnd;
    case RejectReason::TypeNotAccepted:
      if (rejection.recordType == 5) return ConversionText::HintS5Record;
      if (rejection.recordType == 6) return ConversionText::HintS6Record;
      return std::nullopt;
    case RejectReason::BelowBase:
      return ConversionText::HintBelowBase;
    case RejectReason::BeyondImage:
      return ConversionText::HintBeyondImage;
    case RejectReason::NoDataRecord:
      return ConversionText::HintNoDataRecord;
    case RejectReason::NotARecord:
    case RejectReason::TypeNotDigit:
    case RejectReason::CountTooSmall:
    case RejectReason::LineCutShort:
    case RejectReason::OutsideModuleBuffer:
    case RejectReason::SourceUnreadable:
      return std::nullopt;
  }
  return std::nullopt;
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
    const std::string line = std::to_string(rejection.lineNumber);
    const std::string column = std::to_string(rejection.column);
    text = FormatText(Where(rejection.splitBefore), {line, column}, language) + ": ";
  }
  if (NamesRecord(rejection.reason) && rejection.recordType >= 0) {
    text += FormatText(ConversionText::Record, {type}, language) + ": ";
  }
  text += FormatText(Reason(rejection), {type}, language);
  if (CutCanCause(rejection.reason)) {
    if (const std::optional<ConversionText> cut = Cut(rejection.splitAfter)) {
      text += FormatText(*cut, {}, language);
    }
  }
  return text;
}

std::string RejectionHint(const LineRejection& rejection, Language language) {
  // A cut explains the rejection better than the reason: the text the
  // operator sees in the line is not the text that was parsed.
  std::optional<ConversionText> hint = CutHint(rejection.splitBefore);
  if (!hint && CutCanCause(rejection.reason)) hint = CutHint(rejection.splitAfter);
  if (!hint) hint = ReasonHint(rejection);
  return hint ? FormatText(*hint, {}, language) : std::string();
}

}  // namespace zentrova
