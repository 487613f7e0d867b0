#pragma once

// A command's options as one table. Each row names an option and the member
// of the command's options struct its value goes into; the member's type says
// how the option is read:
//   bool                         a flag
//   std::optional<std::string>   an option with one value
//   std::vector<std::string>     an option that may repeat, one value each
//   std::optional<long long>     a whole number from `low` to `high`
// The command declares its arguments from the table and reads them into the
// struct in one step, so no option is looked up by its name. The same table
// tells what the shell completes after each option; tests hold the usage
// text and the bash completion to it.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "cli/CommandArguments.h"

namespace zentrova {

// What the shell offers for an option's value.
enum class Completion {
  None,  // nothing: a host, a number, an address
  File,  // file names
};

template <typename Values>
struct OptionRow {
  using Target =
      std::variant<bool Values::*, std::optional<std::string> Values::*,
                   std::vector<std::string> Values::*, std::optional<long long> Values::*>;

  std::string_view name;  // "--host"
  Target target;
  Completion completion = Completion::None;
  long long low = 0;  // the range of a number
  long long high = 0;
  CommandArguments::Check check = {};  // what is wrong with a value, if anything
  std::string_view shortName = {};     // "-y" for the most typed flags, else empty
};

// An option as the usage and the completion see it, whatever the command.
struct OptionInfo {
  std::string_view name;
  bool takesValue = false;
  Completion completion = Completion::None;
  std::string_view shortName = {};
};

template <typename Values>
void DeclareOptions(CommandArguments& args, std::span<const OptionRow<Values>> rows) {
  for (const OptionRow<Values>& row : rows) {
    const std::string name(row.name);
    std::visit(
        [&](auto member) {
          using Member = std::remove_reference_t<decltype(std::declval<Values&>().*member)>;
          if constexpr (std::is_same_v<Member, bool>) {
            args.AddFlag(name, std::string(row.shortName));
          } else if constexpr (std::is_same_v<Member, std::vector<std::string>>) {
            args.AddRepeatedOption(name, row.check);
          } else if constexpr (std::is_same_v<Member, std::optional<long long>>) {
            args.AddNumber(name, row.low, row.high);
          } else {
            args.AddOption(name, row.check);
          }
        },
        row.target);
  }
}

// After a successful Parse: every option's value in its member.
//
// Every kind of member is compiled for every table; for an options struct
// smaller than a string (one flag) GCC then sees accesses that no row can
// reach and warns of them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
template <typename Values>
Values ReadOptions(const CommandArguments& args, std::span<const OptionRow<Values>> rows) {
  Values values{};
  for (const OptionRow<Values>& row : rows) {
    std::visit(
        [&](auto member) {
          auto& field = values.*member;
          using Member = std::remove_reference_t<decltype(field)>;
          if constexpr (std::is_same_v<Member, bool>) {
            field = args.Has(row.name);
          } else if constexpr (std::is_same_v<Member, std::vector<std::string>>) {
            field = args.Values(row.name);
          } else if constexpr (std::is_same_v<Member, std::optional<long long>>) {
            field = args.Number(row.name);
          } else {
            field = args.Value(row.name);
          }
        },
        row.target);
  }
  return values;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

template <typename Values>
std::vector<OptionInfo> DescribeOptions(std::span<const OptionRow<Values>> rows) {
  std::vector<OptionInfo> infos;
  for (const OptionRow<Values>& row : rows) {
    const bool flag = std::holds_alternative<bool Values::*>(row.target);
    infos.push_back({row.name, !flag, row.completion, row.shortName});
  }
  return infos;
}

}  // namespace zentrova
