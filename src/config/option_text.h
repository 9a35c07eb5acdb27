// The text rules of option files shared by the file and the overlay: white space at the ends
// of a line's parts, and which keys, values and comments a file can hold so that reading it
// back gives them again.
#pragma once

#include <string_view>

#include "qzbase/string.h"

// The text without White_Space at both ends, or at its end only. `text` must be followed by
// a terminator (a character may be looked at past a view's end, never past the terminator).
std::string_view trimmedOptionText(std::string_view text);
std::string_view trimmedOptionTextEnd(std::string_view text);

// No line break of the text layer (LF, CR) and no NUL, which ends a line on reading: a
// value or comment must not start a new line of the file. And valid UTF-8, which the text
// layer alone writes.
bool staysOnOneLine(std::string_view text);

// Whether a line "key=value" reads back with `key` as its key: on one line, no "=", no "#"
// at its start (a comment line) and no white space at its ends (trimmed on reading).
bool readsBackAsKey(std::string_view key);

// Why an option file cannot hold the key, or the value or comment: the error text of a
// refused edit, null when the file can hold it.
QzbString whyNotAKey(std::string_view key);
QzbString whyNotOnOneLine(std::string_view text);
