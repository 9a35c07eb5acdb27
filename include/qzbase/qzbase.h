// Umbrella header: every public header of qzbase.
#pragma once

#include "qzbase/date.h"
#include "qzbase/defs.h"
#include "qzbase/directory.h"
#include "qzbase/email.h"
#include "qzbase/execute.h"
#include "qzbase/lifecycle.h"
#include "qzbase/mempool.h"
#include "qzbase/protect.h"
#include "qzbase/real.h"
#include "qzbase/string.h"
#include "qzbase/txtfile.h"
#include "qzbase/unicode.h"
