/*
 * Chooses between English and Japanese from the locale variables; CurrentLanguage reads the
 * environment and leaves the decision to LanguageFromLocale.
 */
#include "res/Language.h"

#include <cstdlib>

namespace zentrova {

namespace {

// An unset variable becomes an empty view, because building a string_view from a null pointer is
// undefined.
std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

}  // namespace

Language LanguageFromLocale(std::string_view language, std::string_view lcAll,
                            std::string_view lcMessages, std::string_view lang) {
  for (std::string_view value : {language, lcAll, lcMessages, lang}) {
    if (value.empty()) continue;
    // LANGUAGE may list several languages ("ja:en"); the first one rules.
    const std::string_view first = value.substr(0, value.find(':'));
    // The character after "ja" must end the language code: "ja_JP" matches, "jam" does not.
    const bool japanese =
        first.substr(0, 2) == "ja" && (first.size() == 2 || first[2] == '_' || first[2] == '.' ||
                                       first[2] == '@' || first[2] == '-');
    return japanese ? Language::Japanese : Language::English;
  }
  return Language::English;
}

Language CurrentLanguage() {
  static const Language language =
      LanguageFromLocale(Env("LANGUAGE"), Env("LC_ALL"), Env("LC_MESSAGES"), Env("LANG"));
  return language;
}

}  // namespace zentrova
