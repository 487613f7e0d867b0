#pragma once

// The one way every text of the program is put into words. Each catalogue
// (CauseText, CliText, WindowText, Notice, DialogText) gives the pair of a
// text by its id, TextsOf(id); FormatText takes that pair's text in the
// language and replaces "%1" .. "%9" by the arguments in order (a missing
// argument by nothing).

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "res/Language.h"

namespace zentrova {

std::string ReplacePlaceholders(std::string_view pattern,
                                std::span<const std::string_view> arguments);

template <typename Id>
std::string FormatText(Id id, std::span<const std::string_view> arguments,
                       Language language = CurrentLanguage()) {
  return ReplacePlaceholders(TextsOf(id).In(language), arguments);
}

template <typename Id>
std::string FormatText(Id id, std::initializer_list<std::string_view> arguments = {},
                       Language language = CurrentLanguage()) {
  return FormatText(id, std::span<const std::string_view>(arguments.begin(), arguments.size()),
                    language);
}

}  // namespace zentrova
