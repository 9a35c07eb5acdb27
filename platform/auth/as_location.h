// Authentication client: the server location text ("BASE/AUTH_SERVER_LOC").
//
// The embedded backend is a credential store file, named as
//
//     file=PATH
//
// The text is a list of NAME=VALUE items separated by ","; names compare without regard to
// letter case. "file" must be given exactly once; other items (such as the "user" and
// "pass" of a remote server) mean nothing to this backend and are passed over. A PATH
// cannot hold ",". A
// relative PATH is taken under the product home ($QZEXEC_HOME) when that is set, else under
// the working directory. Values are never repeated in messages (another backend's item
// could carry a password).
#pragma once

#include <cstddef>
#include <string>

// The store path of the location text of `length` bytes; false with the reason in
// `problem` for an empty or malformed text.
bool np_as_location_parse(const char* text, std::size_t length, std::string& storePath,
                          std::string& problem);
