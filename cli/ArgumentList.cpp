/*
 * Parses a command line by removal: each Take call erases what it recognises, so options must be
 * taken before TakePositionals, which hands back the rest and reports a leftover option. Failures
 * share one error string, where a later one replaces an earlier one.
 */
#include "cli/ArgumentList.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zentrova {

ArgumentList::ArgumentList(int argc, char* argv[], int first) {
  for (int i = first; i < argc; ++i) m_args.emplace_back(argv[i]);
}

bool ArgumentList::TakeFlag(std::string_view name) {
  for (auto it = m_args.begin(); it != m_args.end(); ++it) {
    if (*it == name) {
      m_args.erase(it);
      return true;
    }
  }
  return false;
}

std::optional<std::string> ArgumentList::TakeValue(std::string_view name) {
  const std::string withEquals = std::string(name) + '=';
  for (auto it = m_args.begin(); it != m_args.end(); ++it) {
    if (it->rfind(withEquals, 0) == 0) {
      std::string value = it->substr(withEquals.size());
      m_args.erase(it);
      return value;
    }
    if (*it == name) {
      // The name is erased here too, or TakePositionals would replace this error with "unknown
      // option".
      if (std::next(it) == m_args.end()) {
        m_error = std::string(name) + " needs a value";
        m_args.erase(it);
        return std::nullopt;
      }
      std::string value = *std::next(it);
      m_args.erase(it, std::next(it, 2));
      return value;
    }
  }
  return std::nullopt;
}

std::optional<long long> ArgumentList::TakeNumber(std::string_view name, long long low,
                                                  long long high) {
  const std::optional<std::string> text = TakeValue(name);
  if (!text) return std::nullopt;
  // strtoll sets errno on overflow but never clears it, so a stale ERANGE would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text->c_str(), &end, 10);
  // Empty text needs its own test: strtoll gives 0 with end on the terminator, which could pass as
  // in range. "12k" fails because end stops at 'k'.
  if (text->empty() || *end != '\0' || errno == ERANGE || value < low || value > high) {
    m_error = std::string(name) + " takes a whole number from " + std::to_string(low) + " to " +
              std::to_string(high) + ", not '" + *text + "'";
    return std::nullopt;
  }
  return value;
}

std::vector<std::string> ArgumentList::TakePositionals() {
  for (const std::string& arg : m_args) {
    // One dash is enough, so "-5" is reported too, while a lone "-" stays a positional.
    if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      m_error = "unknown option '" + arg + "'";
      break;
    }
  }
  return std::exchange(m_args, {});
}

bool TakeHelp(ArgumentList& args, const char* usage) {
  if (!args.TakeFlag("--help")) return false;
  std::fputs(usage, stdout);
  return true;
}

int UsageError(const char* usage, const std::string& error) {
  if (!error.empty()) std::fprintf(stderr, "zentrova-cli: %s\n\n", error.c_str());
  std::fputs(usage, stderr);
  return 2;
}

}  // namespace zentrova
