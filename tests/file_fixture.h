// The file helpers now live in test_support.h; this name stays until every test includes that.
#pragma once

#include "test_support.h"
