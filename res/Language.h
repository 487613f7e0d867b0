#pragma once

#include <string_view>

namespace zentrova {

// The two languages the program speaks. Every table text exists in both.
enum class Language {
  English,   // every system whose user interface language is not Japanese
  Japanese,  // a system whose user interface language is Japanese
};

// One text in both languages.
struct TextPair {
  std::string_view english;
  std::string_view japanese;

  constexpr std::string_view In(Language language) const {
    return language == Language::Japanese ? japanese : english;
  }
};

// Picks the language from POSIX locale variables, in their order of
// precedence (LANGUAGE, LC_ALL, LC_MESSAGES, LANG): the first one that is set
// and not empty decides. Japanese when it names Japanese ("ja", "ja_JP.UTF-8",
// "ja:en"), English otherwise. Pure, so it can be tested without touching the
// process environment.
Language LanguageFromLocale(std::string_view language, std::string_view lcAll,
                            std::string_view lcMessages, std::string_view lang);

// The language of this process, decided once from the environment at the
// first call and kept for the rest of the run.
Language CurrentLanguage();

}  // namespace zentrova
