/// @file
/// determineType: which kind of value one text most likely holds, for proposing the column
/// types of delimited files.
///
/// Example:
/// @code
/// QzbString field;
/// field.assign("2024-01-15");
/// if (determineType(field) == determinedDate) { /* propose a Date column */ }
/// @endcode
#pragma once

#include "qzbase/defs.h"
#include "qzbase/string.h"

/// The kinds of value (not the values of qzbType).
enum determinedType : int {
  determinedBoolean = 0,  ///< "yes", "no", "true", "false", "y" or "n" in any case
  determinedInteger = 1,
  determinedReal = 2,
  determinedDate = 3,  ///< a date, a date-time or a time
  determinedText = 4,
};

/// The kind of `text`. Numbers: optional sign, digits, at most one point, an optional
/// exponent after a digit; spaces (U+0020) anywhere are ignored, so "12 34" is an integer.
/// An exponent alone does not make a real ("1e5" is an integer). Texts of digits with an
/// optional point are numbers even when they could be read as dates ("20090101"). Dates are
/// what the platform's date parser reads in month-day-year order with a complete date part
/// or a time whose hour, minute and second are all non-zero. The empty text is text.
QZB_EXPORT determinedType determineType(QzbString text);
