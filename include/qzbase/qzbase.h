// Umbrella header: every public header of qzbase.
#pragma once

#include "qzbase/defs.h"
#include "qzbase/lifecycle.h"
#include "qzbase/mempool.h"
#include "qzbase/profiler.h"
#include "qzbase/real.h"
#include "qzbase/singleton.h"
#include "qzbase/string.h"
#include "qzbase/template.h"
#include "qzbase/unicode.h"
