#pragma once

// --rerun REPORT: a rollout that partly failed is finished from its own
// report. The routers whose result was not "finished" run again, with their
// host and port, and only with the image that run sent.

#include <QByteArray>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "transfer/RouterAddress.h"

namespace zentrova {

struct RerunPlan {
  std::vector<RouterAddress> routers;  // not finished, in the report's order
  std::vector<std::string> origins;    // "REPORT: routers[i]", for messages
  QByteArray sha256;                   // the image that run sent, lower-case hex
  int finished = 0;                    // routers of the report that finished
};

// Reads the report of an earlier `command` run ("download" or "module").
// Gives what is wrong, naming the report, when it cannot be read (only a
// regular file of at most 64 MiB is), is no report of that command, has a
// field of the wrong type (named), or names no image digest or an unusable
// router.
std::variant<RerunPlan, std::string> ReadRerunReport(const std::string& path,
                                                     const std::string& command);

// The same for the report's bytes, `json`, read from the file `path`.
std::variant<RerunPlan, std::string> RerunPlanFromJson(const QByteArray& json,
                                                       const std::string& path,
                                                       const std::string& command);

// What is wrong when `file` is sent as it is (no S-record to convert) and
// its SHA-256 is not `sha256`: a rerun writes the image of the earlier run,
// never another one. Nothing when it matches, is converted before it is
// sent (the bytes sent are checked then), or is no regular file that can
// be read (the command says why).
std::optional<std::string> RerunImageProblem(const std::string& file, bool convertedFirst,
                                             const QByteArray& sha256);

}  // namespace zentrova
