// The locale date patterns for years that the runtime's time formatting cannot render:
// each locale is recognised by its rendering of the reference instant 1989-02-03 19:05:06
// ("%x %X"), and its date pattern takes month, day and year, in this order, as printf
// arguments ("%1$" the month, "%2$" the day, "%3$" the year).
#pragma once

struct QzbDatePattern {
  const char* reference;
  const char* pattern;
};

// The 24 rows, in ascending byte order of their reference renderings.
extern const QzbDatePattern qzbDatePatterns[24];

// The pattern of the row whose reference rendering equals `rendering`, or null.
const char* qzb_date_pattern_for(const char* rendering);
