// System services: the process environment as a whole and the locale's character set.
#pragma once

#include <string>
#include <vector>

// The name of the character set of the process's locale (as nl_langinfo(CODESET) gives
// it, "ANSI_X3.4-1968" in the C locale) into `buffer`, terminated; "" when it does not fit.
void np_lcinfo_charset(char* buffer, int size);

// Every NAME=VALUE entry of the process environment, in its order, in UTF-8. An entry that
// is valid UTF-8 is taken as it stands, whatever the locale (UTF-8 is what programs put
// there); any other entry is converted from the locale's character set, or from
// Windows-1252 when that is UTF-8, plain ASCII or unknown (and from Latin-1 for a byte that
// Windows-1252 leaves undefined), so that no entry is lost.
std::vector<std::string> np_env_entries_utf8();
