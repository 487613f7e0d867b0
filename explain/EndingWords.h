#pragma once

// The pieces the table of endings (explain/Endings.cpp) is made of: the
// values a cause or a hint is filled in with, taken from the outcome, and
// the words of the endings whose texts depend on their value (a NAK's kind,
// a connection's error, an output's refusal, ...).

#include <string>
#include <vector>

#include "explain/Explanation.h"
#include "res/CauseTexts.h"
#include "res/Language.h"
#include "transfer/Outcome.h"

namespace zentrova::ending_words {

// What fills in a text's "%1", "%2", ...
using Values = std::vector<std::string> (*)(const Outcome& outcome, Language language);
// The whole explanation of an ending whose texts depend on its value.
using Words = Explanation (*)(const Outcome& outcome, Language language);

// `text` in `language` with `values` filled in.
QString Say(CauseText text, const std::vector<std::string>& values, Language language);

// Values.
std::vector<std::string> NoValues(const Outcome& outcome, Language language);
std::vector<std::string> File(const Outcome& outcome, Language language);  // `path`
// `path`, and why it could not be opened or read (its errno value)
std::vector<std::string> FileAndError(const Outcome& outcome, Language language);
// `path`, and why it could not be read while it was sent
std::vector<std::string> FileAndReadError(const Outcome& outcome, Language language);
// `path` and `otherPath`, the file of the run it collides with
std::vector<std::string> FileAndOther(const Outcome& outcome, Language language);
// `number`: seconds or a count
std::vector<std::string> Number(const Outcome& outcome, Language language);
std::vector<std::string> State(const Outcome& outcome, Language language);  // the transfer state
std::vector<std::string> Reply(const Outcome& outcome, Language language);  // the reply in hex
// `path`, what the decoder met in it, and at which bit
std::vector<std::string> StreamFault(const Outcome& outcome, Language language);
// the signature file `otherPath`, and why it could not be read (`error`)
std::vector<std::string> SignatureAndError(const Outcome& outcome, Language language);
// `path`, and the key id `keyId` of its signature
std::vector<std::string> FileAndKey(const Outcome& outcome, Language language);
// the module's lowest address (`number`) and the one given (`expected`), in hex
std::vector<std::string> ModuleAddresses(const Outcome& outcome, Language language);

// Words.
Explanation ShortReply(const Outcome& outcome, Language language);
Explanation ConnectFailed(const Outcome& outcome, Language language);
Explanation ReconnectFailed(const Outcome& outcome, Language language);
Explanation SocketUnavailable(const Outcome& outcome, Language language);
Explanation Nak(const Outcome& outcome, Language language);
Explanation ConversionRejected(const Outcome& outcome, Language language);
Explanation OutputUnwritable(const Outcome& outcome, Language language);
Explanation DigestMismatch(const Outcome& outcome, Language language);

}  // namespace zentrova::ending_words
