#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrova {

// A small parser for "--flag", "--option VALUE" / "--option=VALUE" and
// positional arguments, enough for the commands of zentrova-cli.
class ArgumentList {
 public:
  // Reads argv[first] to argv[argc - 1].
  ArgumentList(int argc, char* argv[], int first);

  // Takes a flag; true when it was given.
  bool TakeFlag(std::string_view name);
  // Takes an option's value; nothing when absent. Sets an error when the
  // option is given without a value.
  std::optional<std::string> TakeValue(std::string_view name);
  // Takes an option's value as a whole number in [low, high].
  std::optional<long long> TakeNumber(std::string_view name, long long low, long long high);

  // The remaining arguments; an error for any that still starts with "--".
  std::vector<std::string> TakePositionals();

  bool HasError() const { return !m_error.empty(); }
  const std::string& Error() const { return m_error; }

 private:
  std::vector<std::string> m_args;
  std::string m_error;
};

// Takes "--help": prints `usage` on standard output and gives true when it
// was asked for.
bool TakeHelp(ArgumentList& args, const char* usage);

// Wrong usage: prints the error (when there is one) and `usage` on standard
// error and gives the exit status of wrong usage, 2.
int UsageError(const char* usage, const std::string& error = {});

}  // namespace zentrova
