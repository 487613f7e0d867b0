#pragma once

// The COMMANDS section of zentrova-cli's man page, made from each command's
// usage text, which the tests hold to the command's option table: so the
// page names every command and every option the program takes.

#include <span>
#include <string>

#include "cli/Commands.h"

namespace zentrova {

// A help2man include section ("[COMMANDS]" and roff): each command with its
// synopsis, its description and one tagged paragraph per option.
std::string CommandsManSection(std::span<const CommandDescription> commands);

// A line of text made safe as roff input: backslashes and dashes escaped,
// and a leading control character kept as text.
std::string RoffText(std::string_view line);

}  // namespace zentrova
