// Umbrella header: every public header of qzbase.
#pragma once

#include "qzbase/attributes.h"
#include "qzbase/defs.h"
#include "qzbase/lifecycle.h"
#include "qzbase/mempool.h"
#include "qzbase/real.h"
#include "qzbase/string.h"
#include "qzbase/unicode.h"
#include "qzbase/uri.h"
