#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace zentrova {

QtTranslations::QtTranslations(Language language, const QString& folder) {
  switch (language) {
    case Language::English:
      return;  // Qt's texts are English in the first place
    case Language::Japanese:
      // "qtbase" holds the texts of the widgets and dialogs the window uses.
      m_inLanguage = m_translator.load(QLocale(QLocale::Japanese, QLocale::Japan),
                                       QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
                     QCoreApplication::installTranslator(&m_translator);
      return;
  }
}

QString QtTranslations::QtFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

}  // namespace zentrova
