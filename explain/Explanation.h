#pragma once

// Why a command or a transfer ended, in words: the cause and, where one
// helps, a hint. The command line prints them as "cause:" and "hint:" lines,
// the window puts them into the details of its box. Both front ends use this
// one explanation, so they never disagree. The words of each ending are a
// row of the table of endings (explain/Endings.h).

#include <QString>

#include "res/Language.h"
#include "transfer/Outcome.h"

namespace zentrova {

struct Explanation {
  QString cause;  // empty when the ending needs no explaining (a finish)
  QString hint;   // empty when there is nothing to suggest

  bool IsEmpty() const { return cause.isEmpty(); }
  // The cause and the hint on lines of their own, for a box's details.
  QString AsDetails() const;
};

Explanation Explain(const Outcome& outcome, Language language);
Explanation Explain(const Outcome& outcome);  // in CurrentLanguage()

}  // namespace zentrova
