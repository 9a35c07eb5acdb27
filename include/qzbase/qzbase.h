// Umbrella header: every public header of qzbase.
#pragma once

#include "qzbase/attributes.h"
#include "qzbase/date.h"
#include "qzbase/defs.h"
#include "qzbase/lifecycle.h"
#include "qzbase/mempool.h"
#include "qzbase/real.h"
#include "qzbase/string.h"
#include "qzbase/type_detection.h"
#include "qzbase/unicode.h"
#include "qzbase/uri.h"
#include "qzbase/variant.h"
