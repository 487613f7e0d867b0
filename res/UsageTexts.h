#pragma once

// The wrong-usage lines of the programs, in English and Japanese: what is
// wrong with the arguments, the options' values, the --host values, the
// lines of a --hosts file and a --rerun report. Option names, placeholders
// (HOST, IMAGE) and quoted values stay as typed in both languages. "%1",
// "%2", ... stand for the values filled in.

#include "res/Language.h"
#include "res/TextFormat.h"

namespace zentrova {

enum class UsageText {
  // The one line of a wrong usage.
  CommandLine,               // %1 the command, %2 what is wrong
  ProgramLine,               // %1 what is wrong, before a command was chosen
  WindowNoDisplay,           // the window program started where there is no display
  WindowUnknownOption,       // the window program: %1 the option
  WindowUnexpectedArgument,  // the window program: %1 the argument

  // The arguments of any command.
  NameACommand,
  UnknownCommand,       // %1 the command
  UnknownOption,        // %1 the option
  UnreadableArguments,  // %1 the argument reader's own words (it refuses nothing declared)
  NeedsValue,           // %1 the option
  NeedsValueBeforeEnd,  // %1 the option, whose value is missing before "--"
  NeedsValueNotOption,  // %1 the option, %2 the option that stands where the value belongs
  GivenTwice,           // %1 the option
  TakesNoValue,         // %1 the flag
  WholeNumber,          // %1 the option, %2 lowest, %3 highest, %4 the value given
  TakesOne,             // %1 the command, %2 the positional name, %3 how many were given
                        // (the Japanese leaves out the command, which the line names)
  TakesAtMostOne,       // as TakesOne
  NameOne,              // %1 the positional name
  StandardInputTwice,   // "-" named twice
  TakesNoArgument,      // %1 the command, %2 the argument given (as TakesOne)

  // The options of download, module and convert.
  HostTooLong,    // %1 the window's message, %2 the most characters
  PortNotNumber,  // %1 the window's message
  PortTooLarge,   // %1 the window's message, %2 lowest, %3 highest
  Sha256Digits,
  TrustedKeyInvalid,  // %1 the file given
  // Without --trusted-key, the keys of the window's "Trusted Keys Folder" setting.
  FolderKeyInvalid,  // %1 the file in the folder
  FolderUnreadable,  // %1 the folder, %2 why
  RerunWithHosts,
  RerunProblem,    // %1 what is wrong with the report
  Sha256NotRerun,  // %1 the report
  CompressOrNot,
  HostNeededOrDryRun,
  NoOneToConfirm,  // no --yes, and no terminal to ask "Permanent write! Continue?" on
  HostNeeded,
  HostProblem,   // %1 what is wrong with a --host value
  HostsProblem,  // %1 what is wrong with the --hosts file
  ModuleOrBaseAddress,
  NameAConversion,
  NotAnSRecordName,   // %1 the source
  OutputUnwritable,   // %1 the option (--report), %2 the file it names
  RunFileUnwritable,  // %1 a file the command writes of its own (Inter.img)

  // A router's address (a --host value, a hosts file line, a report entry).
  Ipv6Address,     // %1 the text, quoted
  PortAfterColon,  // %1 the text, quoted, %2 the highest port
  NotHostPort,     // %1 the text, quoted
  HostNameLength,  // %1 the text, quoted, %2 the most characters

  // A --hosts file.
  CannotRead,     // %1 the file, %2 why (ErrorNumberText)
  LineTooLong,    // %1 the file, %2 the line, %3 the most bytes
  FileTooLong,    // %1 the file, %2 the line, %3 the most MiB
  LineProblem,    // %1 the file, %2 the line, %3 what is wrong with it
  NamesNoRouter,  // %1 the file
  NamedTwice,     // %1 the router, %2 and %3 the places that name it

  // A --rerun report.
  NotARegularFile,     // %1 the file
  ReportTooLarge,      // %1 the report, %2 the most MiB
  NotAReport,          // %1 the file
  ReportVersion,       // %1 the report, %2 its version
  ReportOfOtherRun,    // %1 the report, %2 the command it ran, %3 this command
  ReportNoDigest,      // %1 the report
  EntryProblem,        // %1 the report, %2 the entry's index, %3 what is wrong
  EntryNoHostAndPort,  //
  EntryPortRange,      // %1 the highest port
  EntryHostWithPort,   // %1 the host, quoted
  ReportField,         // %1 the report, %2 the field ("routers[3].port"), %3 what it must be
  FieldWholeNumber,    // what ReportField's field must be: a whole number
  FieldText,           //   a string
  FieldList,           //   an array
  FieldObject,         //   an object
  FieldObjectOrNull,   //   an object or null
  FieldResult,         //   one of the results a report gives
  RerunOtherImage,     // %1 the image, %2 its SHA-256, %3 the report's

  // zentrova-cli status.
  StatusHostNeeded,
};

// The pair of a text; FormatText (res/TextFormat.h) puts it into words.
TextPair TextsOf(UsageText text);

}  // namespace zentrova
