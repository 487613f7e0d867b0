#pragma once

// zentrova-cli status: each router's part of the run is one status query,
// and how the query ended is the router's state.

#include <QJsonObject>
#include <cstddef>

#include "cli/RouterResult.h"
#include "cli/RunEngine.h"
#include "transfer/StatusQuery.h"

namespace zentrova {

// How a router stands, as its answer to the query tells.
enum class RouterState {
  Normal,         // status 1: not in download mode
  DownloadMode,   // status 2: in download mode, waiting for an image
  UnknownStatus,  // any other reply (status 3, an ack, a reply of unknown class)
  Nak,            // the router refused the query
  NoReply,        // silent for the timeout, a close, or fewer than 8 bytes
  Unreachable,    // no connection
  Cancelled,      // the run was interrupted before the router answered
};
inline constexpr std::size_t kRouterStates = 7;

// The state a router's query ended in, or a router never asked.
RouterState StateOf(const Outcome& outcome);
RouterState StateOf(const RouterEnding& ending);
// The state's name for machines, the same in every language: "normal",
// "download-mode", "unknown-status", "nak", "no-reply", "unreachable",
// "cancelled".
const char* StateName(RouterState state);
// What a router's entry in the JSON events and the report says beyond the
// download's fields: its `state`, and for an unknown status its `value`,
// the reply's bytes ("52 05 00 03 00 00 00 00").
QJsonObject StateFields(const RouterResult& result);

// One router's status query, which answers the run through its hooks.
class StatusJob final : public RouterJob {
 public:
  StatusJob(const RouterAddress& router, int timeoutSeconds, JobHooks hooks);

  void Start() override { m_query.Start(m_router); }
  void Close() override { m_query.Close(); }

 private:
  RouterAddress m_router;
  JobHooks m_hooks;
  StatusQuery m_query;
};

// Makes the status job of each router of a run.
MakeJob StatusJobs(int timeoutSeconds);

}  // namespace zentrova
