// Library-internal part of the security subject shared with the store administration.
#pragma once

#include "qzbase/string.h"

// The authentication server location: "BASE/AUTH_SERVER_LOC" of the default option set,
// trimmed at both ends; "" when the option is absent.
QzbString qzbAuthServerLocation();
