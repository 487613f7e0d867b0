/*
 * Turns the text of a --scenario option into a SimScenario value and supplies the English help
 * text. Parse sends "nak:..." and "junk..." to parsers of their own, because those names carry
 * parameters, and looks up the remaining names in a table. Each path starts from a default
 * SimScenario, changes only what the name says and returns it by value, so nothing is shared
 * between calls. A name that cannot be read yields no value, and a message when the caller passed
 * an error pointer.
 */
#include "sim/SimScenario.h"

#include <QStringList>
#include <array>

namespace zentrova {

namespace {

// Pairs a name as typed with its kind. Nak and Junk have no entry, since a bare table lookup could
// not fill in their parameters.
struct NamedKind {
  const char* name;
  SimScenario::Kind kind;
};
// The entry count is written out, so a new name needs a larger number too. A number above the real
// count would leave entries with a null name and the kind Normal.
constexpr std::array<NamedKind, 16> kKinds{{
    {"normal", SimScenario::Kind::Normal},
    {"ready", SimScenario::Kind::Ready},
    {"module", SimScenario::Kind::Module},
    {"swapped-status", SimScenario::Kind::SwappedStatus},
    {"switch-twice", SimScenario::Kind::SwitchTwice},
    {"short", SimScenario::Kind::Short},
    {"bad-class", SimScenario::Kind::BadClass},
    {"bad-status", SimScenario::Kind::BadStatus},
    {"ack-query", SimScenario::Kind::AckQuery},
    {"ack-sector", SimScenario::Kind::AckSector},
    {"silent", SimScenario::Kind::Silent},
    {"silent-after-switch", SimScenario::Kind::SilentAfterSwitch},
    {"close-mid-image", SimScenario::Kind::CloseMidImage},
    {"flood-after-finish", SimScenario::Kind::FloodAfterFinish},
    {"trickle", SimScenario::Kind::Trickle},
    {"huge-reply", SimScenario::Kind::HugeReply},
}};

struct NamedPhase {
  const char* name;
  SimScenario::Phase phase;
};
// Batch is absent here because its name ends in a number; ParsePhase reads it separately.
constexpr std::array<NamedPhase, 4> kPhases{{
    {"query", SimScenario::Phase::Query},
    {"switch", SimScenario::Phase::Switch},
    {"sector", SimScenario::Phase::Sector},
    {"start", SimScenario::Phase::Start},
}};

// Sets nakPhase, and nakBatch too for a batch. On false the scenario is left as it was, because
// the fields are written only after the text has been accepted.
bool ParsePhase(const QString& text, SimScenario* scenario) {
  for (const NamedPhase& named : kPhases) {
    if (text == QLatin1String(named.name)) {
      scenario->nakPhase = named.phase;
      return true;
    }
  }
  if (!text.startsWith(QLatin1String("batch"))) return false;
  bool ok = false;
  // Skips the five letters of "batch": "batch2" leaves "2", so nakBatch becomes 2.
  const int batch = text.mid(5).toInt(&ok);
  // "batch" alone leaves an empty text, which is no number, and "batch0" is refused because
  // batches count from 1.
  if (!ok || batch < 1) return false;
  scenario->nakPhase = SimScenario::Phase::Batch;
  scenario->nakBatch = batch;
  return true;
}

// Expects the name already split at its colons, so "nak:batch2:0x0040" arrives as "nak", "batch2"
// and "0x0040". The first part is not looked at again.
std::optional<SimScenario> ParseNak(const QStringList& parts, QString* error) {
  SimScenario scenario;
  scenario.kind = SimScenario::Kind::Nak;
  // The size test has to stand first: it guards the access to parts[1] here and to parts[2] below.
  if (parts.size() != 3 || !ParsePhase(parts[1], &scenario)) {
    if (error)
      *error = QStringLiteral(
          "expected nak:PHASE:CODE with PHASE query, switch, sector, start or batchN");
    return std::nullopt;
  }
  QString code = parts[2];
  // The prefix is optional and its case does not matter: "0x0040", "0X40" and "40" all give 64.
  if (code.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) code = code.mid(2);
  bool ok = false;
  const uint value = code.toUInt(&ok, 16);
  // The range is tested before the cast below, which would otherwise cut 0x10040 down to 0x0040
  // and accept it. A bare "0x" is empty by now and refused as well.
  if (!ok || code.isEmpty() || value > 0xFFFF) {
    if (error)
      *error = QStringLiteral("the NAK code must be a 16-bit hexadecimal number such as 0x0040");
    return std::nullopt;
  }
  scenario.nakCode = static_cast<std::uint16_t>(value);
  return scenario;
}

// "junk", "junk:COUNT" or "junk:COUNT:BYTE" (decimal count, hexadecimal byte).
std::optional<SimScenario> ParseJunk(const QStringList& parts, QString* error) {
  // The defaults of the struct stand for whatever the name leaves out: "junk" means 1,000,000
  // bytes of 'A', and "junk:5" means 5 bytes of 'A'.
  SimScenario scenario;
  scenario.kind = SimScenario::Kind::Junk;
  // One flag runs through all the steps: once it is false the later parts are skipped, and a
  // single message covers every mistake.
  bool ok = parts.size() <= 3;
  if (ok && parts.size() >= 2) {
    const qlonglong count = parts[1].toLongLong(&ok);
    // Both ends are allowed, so a count of 0 passes. "junk:" fails here, because its second part
    // is empty and toLongLong clears the flag.
    ok = ok && count >= 0 && count <= SimScenario::kMaxJunkCount;
    scenario.junkCount = count;
  }
  if (ok && parts.size() == 3) {
    QString byte = parts[2];
    if (byte.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) byte = byte.mid(2);
    const uint value = byte.toUInt(&ok, 16);
    ok = ok && !byte.isEmpty() && value <= 0xFF;
    // Stored even when the value was out of range and the cast cut it; the test of ok below then
    // drops the whole scenario, so a cut byte never reaches the caller.
    scenario.junkByte = static_cast<std::uint8_t>(value);
  }
  if (!ok) {
    if (error)
      *error = QStringLiteral(
          "expected junk:COUNT:BYTE with COUNT a number of bytes up to 2^40 and BYTE such as "
          "0x41");
    return std::nullopt;
  }
  return scenario;
}

}  // namespace

// On success the error text is not touched, and it may be null when the caller wants no message.
// Names are matched exactly, with upper and lower case distinct.
std::optional<SimScenario> SimScenario::Parse(const QString& name, QString* error) {
  // The colon is part of the test: a plain "nak" goes on to the table, is not found there and ends
  // as an unknown scenario.
  if (name.startsWith(QLatin1String("nak:"))) return ParseNak(name.split(QLatin1Char(':')), error);
  // Tests for the whole word or the word with a colon, so that a longer name such as "junkyard" is
  // reported as unknown and not as a malformed junk scenario.
  if (name == QLatin1String("junk") || name.startsWith(QLatin1String("junk:"))) {
    return ParseJunk(name.split(QLatin1Char(':')), error);
  }
  for (const NamedKind& named : kKinds) {
    if (name == QLatin1String(named.name)) {
      SimScenario scenario;
      scenario.kind = named.kind;
      return scenario;
    }
  }
  if (error) *error = QStringLiteral("unknown scenario \"%1\" (see --help)").arg(name);
  return std::nullopt;
}

// Every kind not named here counts as one switch, the parameterised and faulty ones included. A
// new kind gets 1 without any compiler warning, so one that starts in download mode must be added
// as a case.
int SimScenario::SwitchesNeeded() const {
  switch (kind) {
    case Kind::Ready:
      return 0;
    case Kind::SwitchTwice:
      return 2;
    default:
      return 1;
  }
}

// The scenario list in this text is written by hand and not built from kKinds, so a new or renamed
// scenario has to be changed in both places. The program hands this English text to HelpPair,
// which picks the language to print.
QString SimUsage() {
  return QStringLiteral(
      "Usage: zentrova-router-sim [--listen ADDR:PORT] [--routers N] [--scenario [I=]NAME]...\n"
      "                           [--save FILE|DIR] [--once]\n"
      "       zentrova-router-sim [--listen ADDR:PORT] --replay FILE [--replay-speed X]\n"
      "       zentrova-router-sim --help | --version\n"
      "\n"
      "Plays a Korvane router's download service, so that zentrova and zentrova-cli\n"
      "can be tried without a router. The first line on standard output names the\n"
      "address it listens on (\"listening on 127.0.0.1:2222\"); then one line per stage\n"
      "(in English).\n"
      "\n"
      "Options:\n"
      "  --listen ADDR:PORT  address to listen on (default 127.0.0.1:2222; port 0 picks a free "
      "one)\n"
      "  --routers N         play N routers, on N ports from the --listen port on (each\n"
      "                      on a free port of its own with port 0); their stage lines\n"
      "                      start with their port. Each router needs two open files\n"
      "                      (its listening socket and its connection): the soft limit\n"
      "                      is raised to the hard one (ulimit -Hn), and N routers that\n"
      "                      it cannot hold are refused at the start\n"
      "  --scenario NAME     how the routers behave (default normal, see below)\n"
      "  --scenario I=NAME   how router I (0 is the first) behaves; may repeat\n"
      "  --save FILE         write the received image into FILE when the download ends;\n"
      "                      with several routers FILE is a folder and each writes PORT.img;\n"
      "                      a conversation that sent no start frame writes nothing\n"
      "  --once              end after one download (of every router); exit status 0 only\n"
      "                      when each completed as the protocol requires (every batch\n"
      "                      65,536 bytes except the last, the length in the start frame\n"
      "                      equal to the bytes received); a fleet then prints one line\n"
      "                      per router\n"
      "  --replay FILE       play the routers of a capture written by zentrova-cli\n"
      "                      --record FILE (each on its own port, from the --listen port\n"
      "                      on): the same replies after the same frames and image\n"
      "                      batches, with the same closes and silences. When the tool\n"
      "                      does anything the capture did not see, the replay says\n"
      "                      where the tool left the recording and ends with status 1;\n"
      "                      0 once every recording was followed to its end\n"
      "  --replay-speed X    divide the recorded pauses by X, from 0.001 to 1000000\n"
      "                      (default 1; 10 plays ten times faster)\n"
      "  --help              this text\n"
      "  --version           the program's version\n"
      "\n"
      "Scenarios:\n"
      "  normal           status 1 to the first query, ack to \"Q SWITCH\" and close; status 2\n"
      "                   to the next connection's query, ack to the start frame, ack after\n"
      "                   each batch of 65,536 bytes and after the last short batch\n"
      "  ready            already in download mode: status 2 at once\n"
      "  module           as normal, and the sector frame must come before the start frame\n"
      "                   (answered with status 3)\n"
      "  swapped-status   statuses 1 and 2 in the other byte order (52 05 00 01 ...)\n"
      "  switch-twice     needs the switch twice before it reports status 2\n"
      "  nak:PHASE:CODE   a NAK with the 16-bit hexadecimal CODE (e.g. 0x0040) in answer to\n"
      "                   PHASE: query, switch, sector, start or batchN (N = 1, 2, ...)\n"
      "  short            7 bytes in answer to the first query\n"
      "  bad-class        a reply of unknown class (52 04 ...) to the first query\n"
      "  bad-status       an unknown status (52 05 00 03 ...) to the first query\n"
      "  ack-query        an ack to the first query\n"
      "  ack-sector       an ack instead of status 3 to the sector frame\n"
      "  silent           never answers\n"
      "  silent-after-switch  as normal up to the switch; never answers the reconnection\n"
      "  close-mid-image  closes the connection when half of the image has arrived\n"
      "Hostile peers, to see that the tool stays whole:\n"
      "  junk[:COUNT[:BYTE]]  COUNT bytes of BYTE in answer to the first query (default\n"
      "                   1000000 bytes of 0x41, \"A\")\n"
      "  flood-after-finish  as normal, then sends without end after the last ack\n"
      "  trickle          as normal, but every reply goes out one byte a second\n"
      "  huge-reply       status 1 to the first query, followed by a megabyte of zeros\n");
}

}  // namespace zentrova
