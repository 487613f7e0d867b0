#include "explain/Endings.h"

#include <iterator>
#include <optional>

#include "explain/EndingWords.h"
#include "explain/Explanation.h"
#include "res/CauseTexts.h"

namespace zentrova {

namespace {

namespace w = ending_words;
using enum ResultClass;
using T = CauseText;

// One text of an ending's words, and what fills in its values.
struct Said {
  std::optional<CauseText> text;  // none: nothing to say
  w::Values values = w::NoValues;
};

struct EndingRow {
  Ending ending;
  const char* name;  // for machines: the same in every language
  ResultClass result;
  Said cause = {};  // no text: the ending needs no explaining
  Said hint = {};
  // For an ending whose texts depend on its value: its words, in place of
  // `cause` and `hint`.
  w::Words words = nullptr;
};

// Every ending: its name, its class of result and its words, in the order of
// transfer/Outcome.h.
// clang-format off
constexpr EndingRow kEndingTable[] = {
    // The endings of a started transfer.
    {Ending::Finished, "finished", Finished},
    {Ending::Cancelled, "cancelled", Failed, {T::Cancelled}},
    {Ending::Closed, "closed", Cancelled, {T::Closed}},
    {Ending::ShortReply, "short-reply", Failed, {}, {}, w::ShortReply},
    {Ending::RouterClosed, "router-closed", Failed, {T::RouterClosed}, {T::HintRouterBusy}},
    {Ending::UnexpectedAck, "unexpected-ack", Failed,
     {T::UnexpectedAck, w::State}, {T::HintRouterBusy}},
    {Ending::UnknownStatus, "unknown-status", Failed,
     {T::UnknownStatus, w::Reply}, {T::HintRouterBusy}},
    {Ending::Nak, "nak", Failed, {}, {}, w::Nak},
    {Ending::UnknownClass, "unknown-class", Failed,
     {T::UnknownClass, w::Reply}, {T::HintRouterBusy}},
    {Ending::NoReply, "no-reply", Failed, {T::NoReply, w::Number}, {T::HintRaiseTimeout}},
    {Ending::ReconnectFailed, "reconnect-failed", Failed, {}, {}, w::ReconnectFailed},
    {Ending::TooManySwitches, "too-many-switches", Failed,
     {T::TooManySwitches, w::Number}, {T::HintRestartRouter}},
    {Ending::ImageChanged, "image-changed", Failed,
     {T::ImageChanged, w::File}, {T::HintDoNotChangeImage}},
    {Ending::ImageReadFailed, "image-read-failed", Failed,
     {T::ImageReadFailed, w::FileAndReadError}, {T::HintCheckFile}},

    // The stops of a command before any transfer.
    {Ending::Stopped, "stopped", Failed},  // the operator's own choice needs no explaining
    {Ending::HostMissing, "host-missing", Failed, {T::HostMissing}},
    {Ending::PortInvalid, "port-invalid", Failed, {T::PortInvalid}},
    {Ending::ConnectFailed, "connect-failed", Failed, {}, {}, w::ConnectFailed},
    {Ending::SocketUnavailable, "socket-unavailable", Failed, {}, {}, w::SocketUnavailable},
    {Ending::FileUnreadable, "file-unreadable", Failed,
     {T::FileUnreadable, w::FileAndError}, {T::HintCheckFile}},
    {Ending::NotRegularFile, "not-regular-file", Failed,
     {T::NotRegularFile, w::File}, {T::HintChooseFirmware}},
    {Ending::OutputIsSource, "output-is-source", Failed, {T::OutputIsSource, w::File}},
    {Ending::OutputIsInput, "output-is-input", Failed,
     {T::OutputIsInput, w::FileAndOther}, {T::HintSeparateOutput}},
    {Ending::ImageTooLarge, "image-too-large", Failed, {T::ImageTooLarge, w::File}},
    {Ending::NoImageTag, "no-image-tag", Failed,
     {T::NoImageTag, w::File}, {T::HintChooseFirmware}},
    {Ending::ConversionRejected, "conversion-rejected", Failed, {}, {}, w::ConversionRejected},
    {Ending::ConversionUnreadable, "conversion-unreadable", Failed,
     {T::ConversionUnreadable, w::FileAndError}, {T::HintCheckFile}},
    {Ending::OutputUnwritable, "output-unwritable", Failed, {}, {}, w::OutputUnwritable},
    {Ending::CompressionFailed, "compression-failed", Failed, {T::CompressionFailed}},
    {Ending::VerifyFailed, "verify-failed", Failed,
     {T::VerifyFailed, w::File}, {T::HintReportFault}},
    {Ending::StreamDamaged, "stream-damaged", Failed, {T::StreamDamaged, w::StreamFault}},
    // The hint's %1 is the first of the addresses: the module's own.
    {Ending::ModuleAddressMismatch, "module-address-mismatch", Failed,
     {T::ModuleAddressMismatch, w::ModuleAddresses}, {T::HintModuleAddress, w::ModuleAddresses}},
    {Ending::DigestMismatch, "digest-mismatch", Failed, {}, {}, w::DigestMismatch},
    {Ending::SignatureMissing, "signature-missing", Failed,
     {T::SignatureMissing, w::FileAndOther}, {T::HintSignImage}},
    {Ending::SignatureUnreadable, "signature-unreadable", Failed,
     {T::SignatureUnreadable, w::SignatureAndError}, {T::HintCheckFile}},
    {Ending::SignatureMalformed, "signature-malformed", Failed,
     {T::SignatureMalformed, w::FileAndOther}, {T::HintSignImage}},
    {Ending::KeyNotTrusted, "key-not-trusted", Failed,
     {T::KeyNotTrusted, w::FileAndKey}, {T::HintTrustSigner}},
    {Ending::SignatureInvalid, "signature-invalid", Failed,
     {T::SignatureInvalid, w::FileAndKey}, {T::HintSignedRelease}},
    {Ending::TrustedCommentInvalid, "trusted-comment-invalid", Failed,
     {T::TrustedCommentInvalid, w::FileAndKey}, {T::HintSignedRelease}},
    {Ending::SignatureUncheckable, "signature-uncheckable", Failed,
     {T::SignatureUncheckable, w::File}, {T::HintSignPrehashed}},

    // The routers of a fleet that were never started: held back by a rule of
    // the rollout, or left when the run was interrupted.
};

struct RolloutRow {
  RolloutEnding ending;
  const char* name;  // for machines: the same in every language
  ResultClass result;
  Said cause;  // its values read the stop's count as an outcome's number
  Said hint;
};

// Every reason a router of a run was never started, in the order of
// rollout/Rollout.h.
constexpr RolloutRow kRolloutTable[] = {
    {RolloutEnding::CanaryFailed, "canary-failed", Skipped,
     {T::CanaryFailed, w::Number}, {T::HintRerunRest}},
    {RolloutEnding::FailureLimit, "failure-limit", Skipped,
     {T::FailureLimit, w::Number}, {T::HintRerunRest}},
    {RolloutEnding::NeverStarted, "never-started", Cancelled,
     {T::NeverStarted}, {T::HintRerunNotStarted}},
};
// clang-format on
static_assert(std::size(kRolloutTable) == kRolloutEndingCount, "one row for each reason");

consteval bool EachRolloutRowAtItsEnding() {
  for (std::size_t index = 0; index < std::size(kRolloutTable); ++index) {
    if (kRolloutTable[index].ending != static_cast<RolloutEnding>(index)) return false;
  }
  return true;
}
static_assert(EachRolloutRowAtItsEnding(), "the row of each reason stands at its value");

const RolloutRow& RowOf(RolloutEnding ending) {
  return kRolloutTable[static_cast<std::size_t>(ending)];
}

static_assert(std::size(kEndingTable) == kEndingCount, "one row for each ending");

consteval bool EachRowAtItsEnding() {
  for (std::size_t index = 0; index < std::size(kEndingTable); ++index) {
    if (kEndingTable[index].ending != static_cast<Ending>(index)) return false;
  }
  return true;
}
static_assert(EachRowAtItsEnding(), "the row of each ending stands at its value");

const EndingRow& RowOf(Ending ending) { return kEndingTable[static_cast<std::size_t>(ending)]; }

QString Say(const Said& said, const Outcome& outcome, Language language) {
  if (!said.text) return {};
  return w::Say(*said.text, said.values(outcome, language), language);
}

}  // namespace

const char* EndingName(Ending ending) { return RowOf(ending).name; }

ResultClass ResultClassOf(Ending ending) { return RowOf(ending).result; }

Explanation Explain(const Outcome& outcome, Language language) {
  const EndingRow& row = RowOf(outcome.ending);
  if (row.words != nullptr) return row.words(outcome, language);
  return {Say(row.cause, outcome, language), Say(row.hint, outcome, language)};
}

Explanation Explain(const Outcome& outcome) { return Explain(outcome, CurrentLanguage()); }

namespace {

// A rollout stop's count, as the values of the words read it.
Outcome Counted(const RolloutStop& stop) {
  Outcome outcome;
  outcome.number = stop.count;
  return outcome;
}

}  // namespace

const char* EndingName(const RouterEnding& ending) {
  if (const auto* stop = std::get_if<RolloutStop>(&ending)) return RowOf(stop->ending).name;
  return EndingName(std::get<Outcome>(ending).ending);
}

ResultClass ResultClassOf(const RouterEnding& ending) {
  if (const auto* stop = std::get_if<RolloutStop>(&ending)) return RowOf(stop->ending).result;
  return ResultClassOf(std::get<Outcome>(ending).ending);
}

Explanation Explain(const RouterEnding& ending, Language language) {
  const auto* stop = std::get_if<RolloutStop>(&ending);
  if (stop == nullptr) return Explain(std::get<Outcome>(ending), language);
  const RolloutRow& row = RowOf(stop->ending);
  return {Say(row.cause, Counted(*stop), language), Say(row.hint, Counted(*stop), language)};
}

Explanation Explain(const RouterEnding& ending) { return Explain(ending, CurrentLanguage()); }

QString Explanation::AsDetails() const { return hint.isEmpty() ? cause : cause + u'\n' + hint; }

}  // namespace zentrova
