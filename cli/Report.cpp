#include "cli/Report.h"

namespace zentrova {

void PrintExplanation(std::FILE* err, const Explanation& explanation) {
  if (explanation.IsEmpty()) return;
  std::fprintf(err, "  cause: %s\n", explanation.cause.toLocal8Bit().constData());
  if (!explanation.hint.isEmpty()) {
    std::fprintf(err, "  hint: %s\n", explanation.hint.toLocal8Bit().constData());
  }
  std::fflush(err);
}

int ReportFailure(std::FILE* err, const std::string& message, const Outcome& outcome) {
  if (!message.empty()) std::fprintf(err, "%s\n", message.c_str());
  PrintExplanation(err, Explain(outcome));
  return 1;
}

}  // namespace zentrova
