/*
 * Turns the commands' English usage texts into roff for a man page. CommandSection splits a text
 * at its blank lines: the first paragraph is the synopsis, one that opens with an option goes to
 * OptionParagraph, and the others become plain paragraphs. The layout of the usage text therefore
 * steers the result, and a changed indent or blank line changes the page.
 */
#include "cli/ManPage.h"

#include <string_view>
#include <vector>

namespace zentrova {

namespace {

// Where an option's description starts in a usage text: after two blanks.
constexpr std::string_view kGap = "  ";

// The views point into `text`, which must outlive them. A final line break adds no empty line:
// "a\nb\n" gives "a" and "b".
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Exactly two blanks before the dash: a line indented deeper counts as description even if it
// begins with a dash.
bool StartsOption(std::string_view line) { return line.starts_with("  -"); }

// One paragraph of option entries: "  --name VALUE   text" lines, text going
// on below at the description's column; a name line without text is
// followed by more names or by the text.
std::string OptionParagraph(const std::vector<std::string_view>& lines) {
  std::string roff;
  bool inText = false;
  for (const std::string_view line : lines) {
    if (StartsOption(line)) {
      // Starts at 2 to skip the indent, which is itself two blanks. In "  --host H   text" the gap
      // is found at 10, giving "--host H" and "text".
      const std::size_t gap = line.find(kGap, 2);
      const std::string_view names = Trimmed(line.substr(0, gap));
      // The output lacks a final line break only while names still wait for their text, so "  --a"
      // followed by "  --b  text" puts both names on one .B line.
      if (!inText && !roff.empty() && roff.back() != '\n') {
        roff += ' ';  // more names of the same entry
      } else {
        roff += ".TP\n.B ";
      }
      roff += RoffText(names);
      inText = false;
      if (gap != std::string_view::npos) {
        roff += '\n' + RoffText(Trimmed(line.substr(gap))) + '\n';
        inText = true;
      }
    } else {
      if (!inText) roff += '\n';
      roff += RoffText(Trimmed(line)) + '\n';
      inText = true;
    }
  }
  // An entry that ends without text leaves its .B line open; the next request must begin on a line
  // of its own.
  if (!roff.empty() && roff.back() != '\n') roff += '\n';
  return roff;
}

std::string CommandSection(const CommandDescription& command) {
  std::string roff = ".SS " + std::string(command.name) + "\n";
  const std::vector<std::string_view> lines = Lines(command.usage.english);
  // Begins with one empty paragraph so that back() is valid. Leading or repeated blank lines add
  // no more, so index 0 is the first paragraph with text; trailing ones can leave an empty last
  // entry, skipped below.
  std::vector<std::vector<std::string_view>> paragraphs(1);
  for (const std::string_view line : lines) {
    if (Trimmed(line).empty()) {
      if (!paragraphs.back().empty()) paragraphs.emplace_back();
    } else {
      paragraphs.back().push_back(line);
    }
  }
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const std::vector<std::string_view>& paragraph = paragraphs[i];
    if (paragraph.empty()) continue;
    if (i == 0) {  // the synopsis keeps its lines
      roff += ".nf\n";
      for (const std::string_view line : paragraph) roff += RoffText(line) + '\n';
      roff += ".fi\n";
    } else if (StartsOption(paragraph.front())) {
      roff += OptionParagraph(paragraph);
    } else {
      roff += ".PP\n";
      for (const std::string_view line : paragraph) roff += RoffText(Trimmed(line)) + '\n';
    }
  }
  return roff;
}

}  // namespace

std::string RoffText(std::string_view line) {
  std::string roff;
  // A dot or apostrophe at the start of a line would be read as a roff request; the zero-width \&
  // in front keeps it text, so ".img" becomes "\&.img".
  if (!line.empty() && (line.front() == '.' || line.front() == '\'')) roff += "\\&";
  for (const char c : line) {
    if (c == '\\') {
      roff += "\\e";
    } else if (c == '-') {
      roff += "\\-";
    } else {
      roff += c;
    }
  }
  return roff;
}

std::string CommandsManSection(std::span<const CommandDescription> commands) {
  std::string roff = "[COMMANDS]\n";
  for (const CommandDescription& command : commands) roff += CommandSection(command);
  return roff;
}

}  // namespace zentrova
