#pragma once

// The Japanese twins of the programs' help (--help). The English help stands
// beside the code it describes (each command's usage beside its option
// table, the command list in cli/Program.cpp, the window program's in
// app/main.cpp, the simulator's in sim/SimScenario.cpp), where help2man reads it for the man pages
// under LANG=C; a test holds each usage, in both languages, to its command's option table. Option
// names, placeholders (HOST, IMAGE) and file names read the same in both languages.

#include <string_view>

#include "res/Language.h"

namespace zentrova {

enum class HelpText {
  // zentrova-cli --help: the head, one summary line per command, the end.
  Program,
  ProgramEnd,
  InfoSummary,
  ConvertSummary,
  CompressSummary,
  DecompressSummary,
  DownloadSummary,
  ModuleSummary,
  // zentrova-cli COMMAND --help.
  Info,
  Convert,
  Compress,
  Decompress,
  Download,
  Module,
  // zentrova --help, the window program.
  Window,
  // zentrova-router-sim --help.
  RouterSim,
  // zentrova-cli status: its summary in the command list, and its --help.
  StatusSummary,
  Status,
};

// The Japanese help of `text`.
std::string_view JapaneseHelp(HelpText text);

// The pair of a help text: `english` as it stands in the code, and its
// Japanese twin `text`.
inline TextPair HelpPair(std::string_view english, HelpText text) {
  return {english, JapaneseHelp(text)};
}

}  // namespace zentrova
