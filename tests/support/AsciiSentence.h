#pragma once

// Whether a text meant to be Japanese still holds English prose: two plain
// English words in a row ("Connection refused", "the stream ends"). Passed
// over, as they read the same in both languages: quoted text ("REV-",
// 'zentrova-cli --help'), option names (--parallel), file names, numbers and
// hex, words of capitals only (HOST, NAK, TCP) and words joined to Japanese
// ("telnetセッション").

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace zentrova::test {

// The first two plain English words in a row in `text`, or an empty text
// when there are none.
inline QString AsciiSentence(const QString& text) {
  static const QRegularExpression quoted(QStringLiteral(R"("[^"\n]*"|'[^'\n]*')"));
  static const QRegularExpression separators(QStringLiteral(R"([\s、。:]+)"));
  static const QRegularExpression plainWord(QStringLiteral("^[A-Za-z]{2,}$"));
  static const QRegularExpression capitalsOnly(QStringLiteral("^[A-Z]+$"));
  QString unquoted = text;
  unquoted.replace(quoted, QStringLiteral(" "));
  const auto plain = [](QString token) {
    while (!token.isEmpty() && QStringLiteral(".,;!?()[]").contains(token.front())) {
      token.remove(0, 1);
    }
    while (!token.isEmpty() && QStringLiteral(".,;!?()[]").contains(token.back())) token.chop(1);
    return plainWord.match(token).hasMatch() && !capitalsOnly.match(token).hasMatch();
  };
  const QStringList tokens = unquoted.split(separators, Qt::SkipEmptyParts);
  for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
    if (plain(tokens[i]) && plain(tokens[i + 1])) return tokens[i] + u' ' + tokens[i + 1];
  }
  return {};
}

}  // namespace zentrova::test
