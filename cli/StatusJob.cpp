/*
 * Turns the end of a router's status query into one RouterState, and that state into its machine
 * name and JSON fields. StatusJobs gives the run engine a factory; each StatusJob it makes owns
 * one StatusQuery and passes the query's events on through the run's hooks. When the results come
 * back, StateFields goes through StateOf, which treats a router without an Outcome as cancelled.
 */
#include "cli/StatusJob.h"

#include <memory>

namespace zentrova {

RouterState StateOf(const Outcome& outcome) {
  switch (outcome.ending) {
    case Ending::Finished: {
      // Finished alone does not tell the two statuses apart, so the reply's bytes are classified
      // again: Status1 gives Normal, Status2 gives DownloadMode, and anything else falls to
      // UnknownStatus.
      const ClassifiedReply reply = ClassifyReply(outcome.reply.constData(), outcome.reply.size());
      if (reply.reply == Reply::Status1) return RouterState::Normal;
      if (reply.reply == Reply::Status2) return RouterState::DownloadMode;
      return RouterState::UnknownStatus;
    }
    case Ending::UnknownStatus:
    case Ending::UnexpectedAck:
    case Ending::UnknownClass:
      return RouterState::UnknownStatus;
    case Ending::Nak:
      return RouterState::Nak;
    case Ending::NoReply:
    case Ending::RouterClosed:
    case Ending::ShortReply:
      return RouterState::NoReply;
    case Ending::ConnectFailed:
    case Ending::SocketUnavailable:
    case Ending::ReconnectFailed:
    case Ending::HostMissing:
    case Ending::PortInvalid:
      return RouterState::Unreachable;
    case Ending::Closed:
    case Ending::Cancelled:
    case Ending::Stopped:
    // The endings of a download's image and of its preparation: a query has
    // none, so a router that met one was never asked.
    case Ending::TooManySwitches:
    case Ending::ImageChanged:
    case Ending::ImageReadFailed:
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
      return RouterState::Cancelled;
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new Ending has no case.
  return RouterState::Cancelled;
}

const char* StateName(RouterState state) {
  switch (state) {
    case RouterState::Normal:
      return "normal";
    case RouterState::DownloadMode:
      return "download-mode";
    case RouterState::UnknownStatus:
      return "unknown-status";
    case RouterState::Nak:
      return "nak";
    case RouterState::NoReply:
      return "no-reply";
    case RouterState::Unreachable:
      return "unreachable";
    case RouterState::Cancelled:
      return "cancelled";
  }
  return "cancelled";
}

RouterState StateOf(const RouterEnding& ending) {
  // A router never started was never asked.
  const auto* outcome = std::get_if<Outcome>(&ending);
  return outcome != nullptr ? StateOf(*outcome) : RouterState::Cancelled;
}

QJsonObject StateFields(const RouterResult& result) {
  const RouterState state = StateOf(result.ending);
  QJsonObject fields{{"state", StateName(state)}};
  if (state == RouterState::UnknownStatus) {
    // std::get cannot throw here: UnknownStatus comes only from the Outcome overload of StateOf,
    // as an ending without an Outcome gives Cancelled. Two bytes 0x52 0x0a become "52 0A".
    const QByteArray reply = std::get<Outcome>(result.ending).reply;
    fields.insert("value", QString::fromLatin1(reply.toHex(' ').toUpper()));
  }
  return fields;
}

// Both callbacks capture `this` and read m_hooks, so the job must stay at its address while the
// query can call back. m_hooks is declared before m_query and is therefore built first and
// destroyed last.
StatusJob::StatusJob(const RouterAddress& router, int timeoutSeconds, JobHooks hooks)
    : m_router(router),
      m_hooks(std::move(hooks)),
      m_query(
          timeoutSeconds, [this] { m_hooks.step(TransferStep::Connected, 0); },
          [this](const Outcome& outcome) { m_hooks.ended(outcome, 0); }) {}

MakeJob StatusJobs(int timeoutSeconds) {
  return [timeoutSeconds](const RouterAddress& router, JobHooks hooks) {
    return std::make_unique<StatusJob>(router, timeoutSeconds, std::move(hooks));
  };
}

}  // namespace zentrova
