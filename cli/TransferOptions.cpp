/*
 * Defines which options the transfer and status commands accept, how their values are checked, and
 * the usage text each prints. TransferRows holds the shared rows once, as a template over the
 * options struct; the download and module tables add rows of their own to it, and the status table
 * keeps a chosen part. A row may carry a check that returns a message for a bad value or nullopt
 * for a good one. The usage texts are written by hand beside the tables, so a changed option has
 * to be changed in both places.
 */
#include "cli/TransferOptions.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>
#include <variant>

#include "res/Texts.h"
#include "res/UsageTexts.h"
#include "transfer/RouterAddress.h"
#include "trust/PublicKey.h"

namespace zentrova {

namespace {

// Arguments arrive as bytes in the locale's encoding. They are decoded before the length rule is
// applied, so the rule works on the decoded text and not on raw bytes. c_str() ends at the first
// zero byte, which a command-line argument cannot contain.
QString FromLocal(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

// The window's rules for the same fields (the main window's exchange), with
// the window's messages (in Japanese, words of the command line's own: the
// window's are English in both languages).
// A --host value is HOST[:PORT], as a hosts file line; the rest of its rules
// are read with the routers.
std::optional<std::string> HostProblem(const std::string& value) {
  // Splits at the last colon, and only to leave the port out of the length check: "router1:2222"
  // checks "router1", and "router1" without a colon is checked whole. A value with several colons,
  // such as "fe80::1", is cut to "fe80:" here, so passing this check does not mean that the value
  // is a usable address.
  const std::size_t colon = value.rfind(':');
  const std::string host = colon == std::string::npos ? value : value.substr(0, colon);
  if (HostFits(FromLocal(host))) return std::nullopt;
  return FormatText(UsageText::HostTooLong,
                    {PromptMaxCharacters(kMaxHostLength), std::to_string(kMaxHostLength)});
}

std::optional<std::string> PortProblem(const std::string& value) {
  // Uses the same ReadPort and the same decoding as TransferOptions::PortNumber, so a text
  // accepted here is read to the same number later. Change the two together; otherwise a port
  // could pass the check and then be read differently.
  switch (ReadPort(FromLocal(value)).problem) {
    case PortReading::Problem::None:
      return std::nullopt;
    case PortReading::Problem::NotANumber:
      return FormatText(UsageText::PortNotNumber, {PromptPositiveInteger()});
    case PortReading::Problem::TooLarge:
      return FormatText(UsageText::PortTooLarge,
                        {PromptIntegerBetween(0, kMaxPort), "0", std::to_string(kMaxPort)});
  }
  // Each enumerator returns from the switch, so this line only serves a value outside them, and it
  // accepts the port.
  return std::nullopt;
}

std::optional<std::string> Sha256Problem(const std::string& value) {
  // A SHA-256 digest has 32 bytes, hence 64 hex digits. The length is tested first, so an empty
  // value fails although all_of is true for an empty range. Capital and small digits both pass,
  // which means that a later comparison must not depend on case. The cast is needed because
  // isxdigit is undefined for a negative char.
  const bool hex = value.size() == 64 && std::all_of(value.begin(), value.end(), [](char c) {
                     return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                   });
  if (hex) return std::nullopt;
  return FormatText(UsageText::Sha256Digits);
}

// A key is read when the options are: a file that is no key is a wrong
// usage before anything else is done.
std::optional<std::string> TrustedKeyProblem(const std::string& value) {
  // Only the kind of result counts here. The check can hand back nothing but a message, so the key
  // it has read is dropped, and code that needs the key has to obtain it for itself.
  if (std::holds_alternative<PublicKey>(ReadPublicKeyFile(value))) return std::nullopt;
  return FormatText(UsageText::TrustedKeyInvalid, {value});
}

// The rows both commands have, for either options struct.
template <typename Values>
std::vector<OptionRow<Values>> TransferRows() {
  // Targets are pointers to members of Values, so each struct used here must have every field
  // named below, even one whose option its command does not take. Rows written by position cannot
  // skip a field, which is why a check function comes after 0, 0. The rows with a short name use
  // designated initializers instead: these must keep the struct's field order, and fields left out
  // take their defaults. The timeout row's 24 * 3600 is 86400, one day in the option's unit of
  // seconds.
  return {
      {"--host", &Values::hosts, Completion::None, 0, 0, &HostProblem},
      {"--hosts", &Values::hostsFile, Completion::File},
      {"--port", &Values::port, Completion::None, 0, 0, &PortProblem},
      {"--parallel", &Values::parallel, Completion::None, 1, 100000},
      {.name = "--yes", .target = &Values::yes, .shortName = "-y"},
      {"--retries", &Values::retries, Completion::None, 0, 1000},
      {"--timeout", &Values::timeout, Completion::None, 0, 24 * 3600},
      {.name = "--verbose", .target = &Values::verbose, .shortName = "-v"},
      {.name = "--quiet", .target = &Values::quiet, .shortName = "-q"},
      {"--json", &Values::json},
      {"--report", &Values::reportPath, Completion::File},
      {"--sha256", &Values::sha256, Completion::None, 0, 0, &Sha256Problem},
      {"--canary", &Values::canary, Completion::None, 1, 100000},
      {"--max-failures", &Values::maxFailures, Completion::None, 1, 100000},
      {"--rerun", &Values::rerunReport, Completion::File},
      {"--record", &Values::recordPath, Completion::File},
      {"--trusted-key", &Values::trustedKeys, Completion::File, 0, 0, &TrustedKeyProblem},
      {"--signature", &Values::signature, Completion::File},
  };
}

}  // namespace

QString TransferOptions::FirstHost() const {
  // Gives the first --host value whole, so a ":PORT" at its end is still there. Routers that come
  // only from a hosts file or a report do not show here, and the result is then an empty string.
  return hosts.empty() ? QString() : FromLocal(hosts.front());
}

std::optional<std::uint32_t> TransferOptions::PortNumber() const {
  // An empty result means that --port was not given, which leaves the default to the caller:
  // RunStatusCommand falls back to the settings' DefaultPort. The reading's `problem` is not
  // looked at again, so the text must have passed PortProblem first.
  if (!port) return std::nullopt;
  return ReadPort(FromLocal(*port)).value;
}

std::span<const OptionRow<DownloadOptions>> DownloadOptionTable() {
  // Built on the first call and kept until the program ends, so the returned span stays valid and
  // callers may hold on to it. The lambda lets the vector be filled and still be const afterwards;
  // C++ runs this initialization once even if several threads call together. The shared rows come
  // first, then those that only download has.
  static const std::vector<OptionRow<DownloadOptions>> rows = [] {
    std::vector<OptionRow<DownloadOptions>> all = TransferRows<DownloadOptions>();
    all.push_back({"--base-address", &DownloadOptions::baseAddress});
    all.push_back({"--compress", &DownloadOptions::compress});
    all.push_back({"--no-compress", &DownloadOptions::noCompress});
    all.push_back({"--dry-run", &DownloadOptions::dryRun});
    return all;
  }();
  return rows;
}

std::span<const OptionRow<ModuleOptions>> ModuleOptionTable() {
  // Built once and kept, as the download table is. A module takes every shared row and adds only
  // its address; compression, the base address and the dry run stay with download, so a row meant
  // for both commands belongs in TransferRows.
  static const std::vector<OptionRow<ModuleOptions>> rows = [] {
    std::vector<OptionRow<ModuleOptions>> all = TransferRows<ModuleOptions>();
    all.push_back({"--address", &ModuleOptions::address});
    return all;
  }();
  return rows;
}

std::span<const OptionRow<StatusOptions>> StatusOptionTable() {
  // The rows of download's options that a look at the routers takes, as
  // they are there.
  static constexpr std::string_view kTaken[] = {"--host",    "--hosts", "--port", "--parallel",
                                                "--timeout", "--quiet", "--json", "--report"};
  // The order of the result is that of TransferRows, not of kTaken. Rows are copied whole, so
  // --port keeps its PortProblem check and --quiet its "-q". A name in kTaken that matches no row
  // is passed over without an error, so renaming a shared option means renaming it there too, or
  // status would lose it.
  static const std::vector<OptionRow<StatusOptions>> rows = [] {
    std::vector<OptionRow<StatusOptions>> taken;
    for (const OptionRow<StatusOptions>& row : TransferRows<StatusOptions>()) {
      if (std::find(std::begin(kTaken), std::end(kTaken), row.name) != std::end(kTaken)) {
        taken.push_back(row);
      }
    }
    return taken;
  }();
  return rows;
}

// Adjacent literals join into one string with nothing between them, so each printed line needs its
// own "\n", and quotes inside the text are escaped. Descriptions start after 23 columns, and an
// option too long for that puts its description on the next line. Defaults such as 16 routers and
// 60 seconds are plain words here, not taken from the code that applies them, so a change there
// does not reach this text. As a const array at namespace scope it would be private to this source
// file without an extern declaration in an included header.
const char kDownloadUsage[] =
    "Usage: zentrova-cli download --host HOST... | --hosts FILE | --rerun REPORT\n"
    "                             [--port N] [--parallel N] [--canary N]\n"
    "                             [--max-failures N] [--base-address HEX]\n"
    "                             [--compress | --no-compress] [-y|--yes]\n"
    "                             [--retries N] [--timeout SECONDS] [--dry-run]\n"
    "                             [-v|--verbose] [-q|--quiet] [--json]\n"
    "                             [--report FILE] [--record FILE] [--sha256 HEX]\n"
    "                             [--trusted-key FILE]... [--signature FILE] IMAGE\n"
    "\n"
    "Writes the firmware IMAGE into the router at HOST, as the window's Download\n"
    "button does. IMAGE is a binary image (tag \"REV-\" at offset 8) or a Motorola\n"
    "S-record file with the extension \"mot\", which is converted beside itself\n"
    "(NAME.img) relative to the base address and, with compression on, compressed\n"
    "into Inter.img in the working directory.\n"
    "\n"
    "  --host HOST          the router's host name or IPv4 address, HOST:PORT for\n"
    "                       another port; repeated, one image goes to several\n"
    "                       routers (each router once; IPv6 is refused)\n"
    "  --hosts FILE         the routers, one HOST[:PORT] per line (blank lines and\n"
    "                       '#' comments are skipped); - reads them from standard\n"
    "                       input\n"
    "  --port N             TCP port (default 2222, or 55550 in Merquon mode)\n"
    "  --rerun REPORT       the routers of an earlier run's --report whose result is\n"
    "                       not \"finished\", with their host and port; IMAGE must be\n"
    "                       the image that run sent (its SHA-256 is in REPORT)\n"
    "  --parallel N         write into at most N routers at a time (default 16)\n"
    "  --canary N           the first N routers run alone first; the rest start only\n"
    "                       when all N finished, and are skipped when one did not\n"
    "  --max-failures N     once N routers failed, start no further router (those\n"
    "                       running finish; the rest are skipped)\n"
    "  --base-address HEX   base address of an S-record image (default: the\n"
    "                       window's last one)\n"
    "  --compress, --no-compress\n"
    "                       compress a converted image or not (default: the\n"
    "                       window's setting; never in Merquon mode)\n"
    "  -y, --yes            answer OK to \"Permanent write! Continue?\" (without it\n"
    "                       the question is asked on a terminal, where o, ok, y\n"
    "                       and yes answer OK; with no terminal the run is refused\n"
    "                       before any router is touched)\n"
    "  --retries N          answer Yes to \"Retry?\" N times after failed connection\n"
    "                       attempts (default 0)\n"
    "  --timeout SECONDS    give up when a connection attempt, or the wait for any\n"
    "                       reply of the router, takes longer (default 60; 0 waits\n"
    "                       forever). A router that asks for download mode more\n"
    "                       than 3 times in one download is given up on too.\n"
    "  --dry-run            prepare the image (convert, compress, verify) and tell\n"
    "                       what would be sent, without connecting; writes only\n"
    "                       into a scratch folder that it removes\n"
    "  -v, --verbose        trace every frame on standard error\n"
    "  -q, --quiet          no log lines, notes or progress: only what went wrong,\n"
    "                       the results and the summary\n"
    "  --json               JSON lines events on standard output (connect, switch,\n"
    "                       start, batch, end, summary) in place of the log lines\n"
    "  --report FILE        write a JSON report of the run into FILE: the image (its\n"
    "                       SHA-256 too) and each router's result, ending and cause\n"
    "                       (see docs/report-format.md)\n"
    "  --record FILE        write a capture of the exchange with each router into\n"
    "                       FILE: every frame and reply with its time, each image\n"
    "                       batch by its length and SHA-256 only, and each\n"
    "                       connection's end (docs/capture-format.md), which\n"
    "                       zentrova-router-sim can replay\n"
    "  --sha256 HEX         send nothing unless the image to send (the compressed\n"
    "                       one, when it is compressed) has this SHA-256, such as the\n"
    "                       digest a release publishes\n"
    "  --trusted-key FILE   send nothing unless the chosen file (the .img, or the\n"
    "                       .mot before it is converted) is signed by the minisign\n"
    "                       public key FILE (repeated: by one of them); checked\n"
    "                       before any conversion or connection, and logged \"Signed\n"
    "                       by KEY: COMMENT\" after the version line. Without it,\n"
    "                       the keys are every *.pub file in the folder of the\n"
    "                       window's \"Trusted Keys Folder\" setting, when it names\n"
    "                       one (a folder or key there that cannot be read is a\n"
    "                       wrong usage)\n"
    "  --signature FILE     the signature file (default: IMAGE.minisig beside IMAGE)\n"
    "\n"
    "With several routers the image is prepared once and every router gets the\n"
    "same bytes; \"Permanent write! Continue?\" is asked once for all of them. Each\n"
    "log line and message starts with its router (HOST:PORT: ); a summary table\n"
    "(router, result, seconds, cause), the hints and the totals end the output.\n"
    "A router never started (--canary, --max-failures) is \"skipped\". Exit status 0\n"
    "only when every router finished.\n"
    "\n"
    "Log lines go to standard output, messages to standard error. Settings are\n"
    "read from the window program's store and never written.\n"
    "The image sent is the one checked: a private copy is taken once from the open\n"
    "file; its header, the report's SHA-256 and every byte sent come from it, so a\n"
    "change to the file afterwards reaches no router. A compressed image is decoded\n"
    "again and compared with the converted one before anything is sent. A --report\n"
    "that names a file of the run, or cannot be created, is a wrong usage found\n"
    "before any router is touched.\n"
    "Exit status: 0 when the download finished, 1 for any stop, refusal, error or\n"
    "cancel, 2 for wrong usage, 130/143 when ended by SIGINT/SIGTERM (a running\n"
    "transfer is closed in order and logged \"Download cancelled\").\n";

// The shared options are only listed by name here and refer the reader to download's text, so
// their descriptions must stay true for both commands. The list names the 18 rows of TransferRows;
// a row added there is accepted by the module command at once, but is not shown to its user until
// it is added to this text. The same holds for the synopsis at the top.
const char kModuleUsage[] =
    "Usage: zentrova-cli module --host HOST... | --hosts FILE | --rerun REPORT\n"
    "                           [--port N] [--parallel N] [--canary N]\n"
    "                           [--max-failures N] [--address HEX] [-y|--yes]\n"
    "                           [--retries N] [--timeout SECONDS] [-v|--verbose]\n"
    "                           [-q|--quiet] [--json] [--report FILE] [--record FILE]\n"
    "                           [--sha256 HEX] [--trusted-key FILE]...\n"
    "                           [--signature FILE] [MODULE]\n"
    "\n"
    "Writes a user module into the router's special flash sector at the address\n"
    "HEX, as the window's User Module Download command does. MODULE is a binary\n"
    "image or an S-record file (first byte \"S\"), which is converted into\n"
    "inter.img in the working directory and must start at HEX. MODULE and HEX\n"
    "default to the window's last ones.\n"
    "\n"
    "  --address HEX        the module's address in the special sector (default:\n"
    "                       the window's last one)\n"
    "  --host, --hosts, --rerun, --port, --parallel, --canary, --max-failures,\n"
    "  -y, --yes, --retries, --timeout, -v, --verbose, -q, --quiet, --json,\n"
    "  --report, --record, --sha256, --trusted-key, --signature\n"
    "                       as for download (several routers too)\n"
    "\n"
    "Exit status: 0 when the download finished, 1 otherwise, 2 for wrong usage.\n";

// The options described are the eight that kTaken lets through. The state names in the text, from
// "normal" to "cancelled", are the strings StateName returns in cli/StatusJob.cpp, which scripts
// read from the JSON output; rename one only in both places. RunStatusCommand and
// DescribeStatusCommand both pass this text to HelpPair, so a change here reaches the command's
// arguments and its description together.
const char kStatusUsage[] =
    "Usage: zentrova-cli status --host HOST... | --hosts FILE [--port N]\n"
    "                           [--parallel N] [--timeout SECONDS] [-q|--quiet]\n"
    "                           [--json] [--report FILE]\n"
    "\n"
    "Asks each router how it stands, and changes nothing: connects, sends the query\n"
    "frame, reads the one reply and closes (never a switch, start or sector frame).\n"
    "Each router ends in one state: normal (status 1: not in download mode),\n"
    "download-mode (status 2: in download mode, waiting for an image, as after a\n"
    "write that broke off), unknown-status (any other reply: status 3, which\n"
    "answers the sector frame only, an ack, or a reply of unknown class; its value\n"
    "is the reply's bytes), nak (the router refused the query with its NAK code),\n"
    "no-reply (silent for the timeout, a close, or fewer than 8 bytes; the detail\n"
    "says which), unreachable (no connection: refused, host not found, no\n"
    "connection within the timeout, ...) or cancelled (the run was interrupted\n"
    "before the router answered).\n"
    "\n"
    "  --host HOST          the router's host name or IPv4 address, HOST:PORT for\n"
    "                       another port; repeated for several routers (each router\n"
    "                       once; IPv6 is refused)\n"
    "  --hosts FILE         the routers, one HOST[:PORT] per line (blank lines and\n"
    "                       '#' comments are skipped); - reads them from standard\n"
    "                       input\n"
    "  --port N             TCP port (default 2222, or 55550 in Merquon mode)\n"
    "  --parallel N         ask at most N routers at a time (default 16)\n"
    "  --timeout SECONDS    give up when a connection attempt, or the wait for the\n"
    "                       reply, takes longer (default 60; 0 waits forever)\n"
    "  -q, --quiet          no progress: the table alone\n"
    "  --json               JSON lines events on standard output (connect, end,\n"
    "                       summary) in place of the table; each end event carries\n"
    "                       the router's \"state\"\n"
    "  --report FILE        write a JSON report of the run into FILE: each router's\n"
    "                       state, its value or NAK code, ending and cause (see\n"
    "                       docs/report-format.md)\n"
    "\n"
    "Standard output gets a table (router, state, seconds, detail) and the number\n"
    "of routers in each state. Host names are looked up once, before any router is\n"
    "asked: two entries that lead to the same address and port are a wrong usage\n"
    "that names both, and a name that does not resolve leaves its router alone\n"
    "unreachable. Settings are read from the window program's store and never\n"
    "written.\n"
    "Exit status: 0 when every router answered status 1 or 2, 1 otherwise, 2 for\n"
    "wrong usage, 130/143 when ended by SIGINT/SIGTERM (every connection is closed\n"
    "in order and its router is cancelled).\n";

}  // namespace zentrova
