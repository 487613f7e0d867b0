#include "cli/RouterSession.h"

namespace zentrova {

SettingsStore WindowSettings() {
  return SettingsStore(QStringLiteral("zentrova"), SettingsStore::Access::ReadOnly);
}

// The values a window would hold after the exchange: the host and port of
// the flags, the port defaulting as the window's does.
WindowValues ConnectionValues(const TransferOptions& options, const SettingsStore& settings) {
  WindowValues values;
  values.m_strHost = options.FirstHost();
  values.m_nPort = static_cast<int>(options.PortNumber().value_or(settings.DefaultPort()));
  return values;
}

CliAnswers AnswersFrom(const TransferOptions& options, const std::string& chosenFile) {
  CliAnswers answers;
  answers.chosenFile = chosenFile;
  answers.confirmWrite = options.yes;
  answers.retries = options.Retries();
  answers.verbose = options.verbose;
  return answers;
}

}  // namespace zentrova
