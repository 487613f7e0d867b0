// The reader of --rerun REPORT on any bytes: a plan or a reason, never a
// crash; a plan names the image by a SHA-256 and only routers a --host value
// could name, each with where it came from.

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "cli/RerunReport.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto read = zentrova::RerunPlanFromJson(json, "report.json", "download");
  if (const auto* problem = std::get_if<std::string>(&read)) {
    Require(problem->rfind("report.json", 0) == 0);
    return 0;
  }
  const auto& plan = std::get<zentrova::RerunPlan>(read);
  Require(plan.sha256.size() == 64 && plan.sha256 == plan.sha256.toLower());
  Require(plan.routers.size() == plan.origins.size());
  Require(plan.finished >= 0);
  for (const zentrova::RouterAddress& router : plan.routers) {
    Require(router.port >= 1 && router.port <= static_cast<int>(zentrova::kMaxPort));
    const auto again = zentrova::ParseRouterAddress(router.Name().toStdString(), 1);
    Require(std::holds_alternative<zentrova::RouterAddress>(again) &&
            std::get<zentrova::RouterAddress>(again) == router);
  }
  return 0;
}
