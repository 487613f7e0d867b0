#pragma once

// Every ending (transfer/Outcome.h) has one row in one table, in
// explain/Endings.cpp: its name for machines, its words (Explain, in
// explain/Explanation.h) and the class of result it counts as. The table is
// checked against the endings when it is compiled, so an ending cannot be
// added without its name, its words and its class.

#include <cstddef>
#include <variant>

#include "explain/Explanation.h"
#include "rollout/Rollout.h"
#include "transfer/Outcome.h"

namespace zentrova {

// How a router's run counts in the summary, the totals and the reports.
enum class ResultClass {
  Finished,   // the router acknowledged the whole image
  Failed,     // the router, the connection, the image or the operator ended it unfinished
  Cancelled,  // the program was closed or interrupted before the router finished
  Skipped,    // never started: a rollout's rule held the router back
};
inline constexpr std::size_t kResultClasses = 4;

// How many endings there are. Each ending is named once here and the switch
// has no default, so an ending added to transfer/Outcome.h stops the build
// here until it is counted, and then at the table until it has its row.
consteval std::size_t CountEndings() {
  for (std::size_t value = 0;; ++value) {
    switch (static_cast<Ending>(value)) {
      case Ending::Finished:
      case Ending::Cancelled:
      case Ending::Closed:
      case Ending::ShortReply:
      case Ending::RouterClosed:
      case Ending::UnexpectedAck:
      case Ending::UnknownStatus:
      case Ending::Nak:
      case Ending::UnknownClass:
      case Ending::NoReply:
      case Ending::ReconnectFailed:
      case Ending::TooManySwitches:
      case Ending::ImageChanged:
      case Ending::ImageReadFailed:
      case Ending::Stopped:
      case Ending::HostMissing:
      case Ending::PortInvalid:
      case Ending::ConnectFailed:
      case Ending::SocketUnavailable:
      case Ending::FileUnreadable:
      case Ending::NotRegularFile:
      case Ending::OutputIsSource:
      case Ending::OutputIsInput:
      case Ending::ImageTooLarge:
      case Ending::NoImageTag:
      case Ending::ConversionRejected:
      case Ending::ConversionUnreadable:
      case Ending::OutputUnwritable:
      case Ending::CompressionFailed:
      case Ending::VerifyFailed:
      case Ending::StreamDamaged:
      case Ending::ModuleAddressMismatch:
      case Ending::DigestMismatch:
      case Ending::SignatureMissing:
      case Ending::SignatureUnreadable:
      case Ending::SignatureMalformed:
      case Ending::KeyNotTrusted:
      case Ending::SignatureInvalid:
      case Ending::TrustedCommentInvalid:
      case Ending::SignatureUncheckable:
        continue;
    }
    return value;  // the first value past the endings
  }
}
inline constexpr std::size_t kEndingCount = CountEndings();

// The same for the reasons a router of a run was never started
// (rollout/Rollout.h), which have a table of their own.
consteval std::size_t CountRolloutEndings() {
  for (std::size_t value = 0;; ++value) {
    switch (static_cast<RolloutEnding>(value)) {
      case RolloutEnding::CanaryFailed:
      case RolloutEnding::FailureLimit:
      case RolloutEnding::NeverStarted:
        continue;
    }
    return value;
  }
}
inline constexpr std::size_t kRolloutEndingCount = CountRolloutEndings();

// How a router of a run ended: its transfer's ending (or the preparation's
// stop), or why it was never started.
using RouterEnding = std::variant<Outcome, RolloutStop>;

// The ending's name for machines (reports, JSON events), the same in every
// language: "finished", "nak", "connect-failed", ...
const char* EndingName(Ending ending);

// The class of result a router's run with this ending counts as.
ResultClass ResultClassOf(Ending ending);

// The same for a router of a run, whichever way it ended.
const char* EndingName(const RouterEnding& ending);
ResultClass ResultClassOf(const RouterEnding& ending);
Explanation Explain(const RouterEnding& ending, Language language);
Explanation Explain(const RouterEnding& ending);  // in CurrentLanguage()

}  // namespace zentrova
