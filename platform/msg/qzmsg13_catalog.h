// Reading one message catalogue file.
//
// A catalogue file is UTF-8 text (an initial byte-order mark is skipped), one entry per
// line: the message number in decimal digits from the first column, one tab, and the text
// up to the end of the line (a carriage return before the line end is dropped). The text is
// a printf format. Lines that begin with "#" and lines of white space only are ignored.
// A file is malformed when a line has another form, a number appears twice, a text is
// empty or a byte sequence is not UTF-8.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace qzmsg13 {

inline constexpr int kLargestMessageNumber = 999999999;

using TextMap = std::map<int, std::string>;

// Parses the bytes of a catalogue file into `texts`. False for a malformed file, with
// `reason` telling the line and what is wrong ("line 3: a message number must be followed
// by a tab").
bool parseCatalogue(std::string_view data, TextMap& texts, std::string& reason);

}  // namespace qzmsg13
