#pragma once

// A file name as the operator reads it and as a report keeps it. A name is
// the system's bytes, which need be neither UTF-8 nor free of control
// characters; these give the text of it for each use.

#include <QString>
#include <string>

namespace zentrova {

// The text shown for a file name: the system's bytes decoded for display.
QString DisplayPath(const std::string& path);
// A name as a log line or a message shows it: each byte of a control
// character (a line feed, a tab, an escape) and each byte that is not UTF-8
// as \xHH, so that a name can neither split a line nor steer the terminal.
QString ShownName(const std::string& path);
// The same for a name already decoded (its undecodable bytes are lost).
QString ShownName(const QString& name);
// A file name (or any argument) as reports and captures keep it, from which
// its bytes can be had back: UTF-8 as it is, but each byte that is no part
// of UTF-8 written as \xHH (two upper-case hex digits) and each backslash
// doubled.
QString RecordedPath(const std::string& path);

}  // namespace zentrova
