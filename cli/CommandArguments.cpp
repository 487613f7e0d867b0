#include "cli/CommandArguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "res/UsageTexts.h"

namespace zentrova {

namespace {

constexpr std::string_view kEndOfOptions = "--";

// CLI11 gives an option that found no value its default text. No argument
// can hold a NUL byte, so this default marks "no value".
const std::string kNoValue(1, '\0');

// "--fast=3" -> "--fast".
std::string OptionName(const std::string& token) { return token.substr(0, token.find('=')); }

std::optional<long long> WholeNumber(const std::string& text, long long low, long long high) {
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

CommandArguments::CommandArguments(const Console& console, std::string command, TextPair usage,
                                   std::string positional, Count count)
    : m_console(console),
      m_command(std::move(command)),
      m_usage(usage),
      m_positionalName(std::move(positional)),
      m_count(count),
      m_app(std::make_unique<CLI::App>()) {
  // The usage and the messages are the command's own. What CLI11 cannot
  // place (positional arguments, unknown options) is left over for
  // TakePositionals, in the order given.
  m_app->set_help_flag();
  m_app->allow_extras();
  m_help = m_app->add_flag("--help");
}

CommandArguments::~CommandArguments() = default;

void CommandArguments::AddFlag(const std::string& name, const std::string& shortName) {
  m_declared.push_back(
      {name, m_app->add_flag(shortName.empty() ? name : shortName + "," + name), false, {}});
}

void CommandArguments::AddOption(const std::string& name, Check check) {
  // At most one value, and only one that does not look like an option:
  // "--host --yes" leaves "--yes" alone (and the host without a value),
  // where a required value would swallow it.
  CLI::Option* option =
      m_app->add_option(name)->expected(0, 1)->default_str(kNoValue)->multi_option_policy(
          CLI::MultiOptionPolicy::TakeAll);
  m_declared.push_back({name, option, true, std::move(check)});
}

void CommandArguments::AddRepeatedOption(const std::string& name, Check check) {
  AddOption(name, std::move(check));
  m_declared.back().repeatable = true;
}

void CommandArguments::AddNumber(const std::string& name, long long low, long long high) {
  AddOption(name, [name, low, high](const std::string& value) -> std::optional<std::string> {
    if (WholeNumber(value, low, high)) return std::nullopt;
    return FormatText(UsageText::WholeNumber,
                      {name, std::to_string(low), std::to_string(high), value});
  });
}

std::optional<int> CommandArguments::Parse(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Everything after the first "--" is positional. CLI11 is given only what
  // comes before it: it would drop a "--" that follows an option's value.
  const auto endOfOptions = std::find(args.begin(), args.end(), kEndOfOptions);
  const std::vector<std::string> afterOptions(
      endOfOptions == args.end() ? args.end() : std::next(endOfOptions), args.end());
  std::vector<std::string> options(std::make_reverse_iterator(endOfOptions), args.rend());
  try {
    m_app->parse(options);  // takes them last first
  } catch (const CLI::ParseError& error) {
    // Nothing declared above makes CLI11 refuse; should it, its reason is
    // still one line.
    return Wrong(FormatText(UsageText::UnreadableArguments, {error.what()}));
  }
  if (m_help->count() > 0) {
    const std::string_view usage = m_usage.In(CurrentLanguage());
    std::fwrite(usage.data(), 1, usage.size(), m_console.out);
    return 0;
  }

  // "--host=" gives CLI11 no value, and it would take the next argument
  // instead: refused before anything else is read.
  for (auto arg = args.begin(); arg != endOfOptions; ++arg) {
    const std::string name = OptionName(*arg);
    const Declared* declared = Declaration(name);
    if (declared != nullptr && declared->takesValue && arg->size() == name.size() + 1) {
      return Wrong(FormatText(UsageText::NeedsValue, {name}));
    }
  }

  // The options in the order given, each once.
  std::vector<const CLI::Option*> seen;
  for (const CLI::Option* option : m_app->parse_order()) {
    const Declared* declared = Find(option);
    if (declared == nullptr || std::find(seen.begin(), seen.end(), option) != seen.end()) continue;
    seen.push_back(option);
    if (const auto problem = ProblemWith(*declared, args)) return Wrong(*problem);
  }
  if (const auto problem = TakePositionals(afterOptions)) return Wrong(*problem);
  return std::nullopt;
}

std::string CommandArguments::MissingValue(const std::string& name,
                                           const std::vector<std::string>& args) {
  // The place of the option whose value is missing: at the end, before
  // "--", or before another option.
  for (auto at = std::find(args.begin(), args.end(), name); at != args.end();
       at = std::find(std::next(at), args.end(), name)) {
    if (std::next(at) == args.end()) break;
    const std::string& next = *std::next(at);
    if (next == kEndOfOptions) return FormatText(UsageText::NeedsValueBeforeEnd, {name});
    if (next.size() > 1 && next[0] == '-') {
      return FormatText(UsageText::NeedsValueNotOption, {name, OptionName(next)});
    }
  }
  return FormatText(UsageText::NeedsValue, {name});
}

std::optional<std::string> CommandArguments::ProblemWith(
    const Declared& declared, const std::vector<std::string>& args) const {
  if (declared.repeatable) {
    for (const std::string& value : declared.option->results()) {
      if (value == kNoValue) return MissingValue(declared.name, args);
      if (value.empty()) return FormatText(UsageText::NeedsValue, {declared.name});
      if (declared.check) {
        if (auto problem = declared.check(value)) return problem;
      }
    }
    return std::nullopt;
  }
  if (declared.option->count() > 1) return FormatText(UsageText::GivenTwice, {declared.name});
  const std::string& value = declared.option->results().front();
  if (!declared.takesValue) {
    // CLI11 reads "--yes=VALUE" as a value for the flag; a plain "--yes" is "true".
    if (value != "true") return FormatText(UsageText::TakesNoValue, {declared.name});
    return std::nullopt;
  }
  if (value == kNoValue) return MissingValue(declared.name, args);
  if (value.empty()) return FormatText(UsageText::NeedsValue, {declared.name});
  if (declared.check) return declared.check(value);
  return std::nullopt;
}

std::optional<std::string> CommandArguments::TakePositionals(
    const std::vector<std::string>& afterOptions) {
  // What CLI11 left over from before "--" is positional unless it looks
  // like an option ("-" alone names a file).
  for (const std::string& arg : m_app->remaining()) {
    if (arg.size() > 1 && arg[0] == '-') {
      return FormatText(UsageText::UnknownOption, {OptionName(arg)});
    }
    m_positionals.push_back(arg);
  }
  m_positionals.insert(m_positionals.end(), afterOptions.begin(), afterOptions.end());
  const std::size_t count = m_positionals.size();
  if (count > 0 && m_count == Count::None) {
    return FormatText(UsageText::TakesNoArgument, {m_command, m_positionals.front()});
  }
  if (count > 1 && m_count != Count::AtLeastOne) {
    return FormatText(
        m_count == Count::ExactlyOne ? UsageText::TakesOne : UsageText::TakesAtMostOne,
        {m_command, m_positionalName, std::to_string(count)});
  }
  if (count == 0 && m_count != Count::AtMostOne && m_count != Count::None) {
    return FormatText(UsageText::NameOne, {m_positionalName});
  }
  return std::nullopt;
}

bool CommandArguments::Has(std::string_view name) const { return Find(name)->option->count() > 0; }

std::optional<std::string> CommandArguments::Value(std::string_view name) const {
  const Declared* declared = Find(name);
  if (declared->option->count() == 0) return std::nullopt;
  return declared->option->results().front();
}

std::vector<std::string> CommandArguments::Values(std::string_view name) const {
  const Declared* declared = Find(name);
  if (declared->option->count() == 0) return {};
  return declared->option->results();
}

std::optional<long long> CommandArguments::Number(std::string_view name) const {
  const std::optional<std::string> value = Value(name);
  if (!value) return std::nullopt;
  return WholeNumber(*value, LLONG_MIN, LLONG_MAX);  // its range was checked by Parse
}

int CommandArguments::Wrong(const std::string& what) const {
  std::fprintf(m_console.err, "%s\n",
               FormatText(UsageText::CommandLine, {m_command, what}).c_str());
  return 2;
}

const CommandArguments::Declared* CommandArguments::Declaration(std::string_view name) const {
  for (const Declared& declared : m_declared) {
    if (declared.name == name) return &declared;
  }
  return nullptr;
}

const CommandArguments::Declared* CommandArguments::Find(std::string_view name) const {
  if (const Declared* declared = Declaration(name)) return declared;
  throw std::logic_error("CommandArguments::Find " + std::string(name));  // not declared
}

const CommandArguments::Declared* CommandArguments::Find(const CLI::Option* option) const {
  for (const Declared& declared : m_declared) {
    if (declared.option == option) return &declared;
  }
  return nullptr;  // --help, or a positional argument
}

}  // namespace zentrova
