#pragma once

#include <QString>
#include <QTranslator>

#include "res/Language.h"

namespace zentrova {

// Qt's own texts in the window's language: the file dialog, the standard
// buttons of the message boxes and their "Show Details...", the fields'
// context menus. On a Japanese system the platform's own dialogs speak
// Japanese, and Qt's speak it too from the catalogue Qt keeps in its
// translations folder (on Debian, in qt6-translations-l10n). English needs
// no catalogue. The program's own texts, the framework's English messages
// among them, come from its own tables and are no business of Qt's.
class QtTranslations {
 public:
  // Installs Qt's catalogue for `language` from `folder` for as long as this
  // object lives (the translator leaves the application with it). A missing
  // catalogue is no failure: Qt's texts stay English.
  explicit QtTranslations(Language language, const QString& folder = QtFolder());

  // True when Qt's texts are in the language asked for.
  bool InLanguage() const { return m_inLanguage; }

  // Where Qt looks for its translations on this system.
  static QString QtFolder();

 private:
  QTranslator m_translator;
  bool m_inLanguage = true;
};

}  // namespace zentrova
