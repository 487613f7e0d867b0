#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Console.h"
#include "res/Language.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace zentrova {

// The arguments of one zentrova-cli command, read with CLI11.
//
// A command declares its flags, its options that take a value and how many
// positional arguments it takes, then calls Parse. "--help" prints the
// command's usage; "--" ends the options; "--name=VALUE" passes a value that
// starts with dashes. Every wrong usage is one line on standard error,
//   zentrova-cli COMMAND: WHAT IS WRONG (see 'zentrova-cli COMMAND --help')
// and exit status 2. The usage goes to the console's output, wrong usage to
// its error stream, both in the operator's language (res/UsageTexts.h,
// res/HelpTexts.h).
//
// Values and positional arguments are the bytes of argv, untouched: file
// names need not be valid in any encoding.
class CommandArguments {
 public:
  enum class Count {
    None,  // no positional argument at all
    ExactlyOne,
    AtMostOne,
    AtLeastOne,
  };

  // What is wrong with an option's value, or nothing when it is fine.
  using Check = std::function<std::optional<std::string>(const std::string& value)>;

  // `usage` is the command's help in both languages; `positional` names the
  // positional argument as the usage does ("IMAGE").
  CommandArguments(const Console& console, std::string command, TextPair usage,
                   std::string positional, Count count);
  ~CommandArguments();
  CommandArguments(const CommandArguments&) = delete;
  CommandArguments& operator=(const CommandArguments&) = delete;

  // Declarations, before Parse. Names are long options: "--yes". A flag may
  // also have a short name ("-y"); short flags may be given together ("-yq").
  void AddFlag(const std::string& name, const std::string& shortName = {});
  void AddOption(const std::string& name, Check check = {});
  // An option that may be given several times, each with a value.
  void AddRepeatedOption(const std::string& name, Check check = {});
  // An option whose value is a whole number from `low` to `high`.
  void AddNumber(const std::string& name, long long low, long long high);

  // Reads argv[1] to argv[argc - 1] (argv[0] is the command's name). Gives
  // the exit status when the command ends here: 0 after --help, 2 after a
  // wrong usage; nothing when the command should run.
  std::optional<int> Parse(int argc, char* argv[]);

  // After Parse: whether a flag or an option was given, and the values.
  bool Has(std::string_view name) const;
  std::optional<std::string> Value(std::string_view name) const;
  // Every value of a repeated option, in the order given.
  std::vector<std::string> Values(std::string_view name) const;
  std::optional<long long> Number(std::string_view name) const;
  const std::vector<std::string>& Positionals() const { return m_positionals; }

  // A wrong usage that the command finds itself (conflicting or missing
  // options): prints its one line, `what` in the operator's words, and gives 2.
  int Wrong(const std::string& what) const;

 private:
  struct Declared {
    std::string name;
    CLI::Option* option = nullptr;  // owned by m_app
    bool takesValue = false;
    Check check;
    bool repeatable = false;
  };

  // Nothing for a name that was not declared.
  const Declared* Declaration(std::string_view name) const;
  // The declaration of a name the command itself asks for.
  const Declared* Find(std::string_view name) const;
  const Declared* Find(const CLI::Option* option) const;
  static std::string MissingValue(const std::string& name, const std::vector<std::string>& args);
  std::optional<std::string> ProblemWith(const Declared& declared,
                                         const std::vector<std::string>& args) const;
  std::optional<std::string> TakePositionals(const std::vector<std::string>& afterOptions);

  Console m_console;
  std::string m_command;
  TextPair m_usage;
  std::string m_positionalName;
  Count m_count;
  std::unique_ptr<CLI::App> m_app;
  CLI::Option* m_help = nullptr;
  std::vector<Declared> m_declared;
  std::vector<std::string> m_positionals;
};

}  // namespace zentrova
