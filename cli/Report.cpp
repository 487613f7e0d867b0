/*
 * Prints failures as plain text lines: ReportFailure writes the message, then passes the explained
 * outcome to PrintExplanation, which prints what ExplanationLines builds.
 */
#include "cli/Report.h"

namespace zentrova {

QStringList ExplanationLines(const Explanation& explanation) {
  if (explanation.IsEmpty()) return {};
  QStringList lines{QStringLiteral("  cause: ") + explanation.cause};
  if (!explanation.hint.isEmpty()) lines << QStringLiteral("  hint: ") + explanation.hint;
  return lines;
}

void PrintExplanation(std::FILE* err, const Explanation& explanation) {
  for (const QString& line : ExplanationLines(explanation)) {
    std::fprintf(err, "%s\n", line.toLocal8Bit().constData());
  }
  std::fflush(err);
}

int ReportFailure(std::FILE* err, const std::string& message, const Outcome& outcome) {
  if (!message.empty()) std::fprintf(err, "%s\n", message.c_str());
  PrintExplanation(err, Explain(outcome));
  return 1;
}

bool PrintWrittenName(std::FILE* out, const std::string& name, const FileDescriptor& written) {
  std::fflush(out);
  // Compares the open files themselves, not their names, so a path that merely leads to `out` is
  // recognised too.
  if (written.IsOpen() && SameFile(written.Get(), ::fileno(out))) return false;
  std::fprintf(out, "%s\n", name.c_str());
  return true;
}

}  // namespace zentrova
