// The locale date-pattern table and its ordered look-up.
#include "src/values/date_patterns.h"

#include <cstring>

const QzbDatePattern qzbDatePatterns[24] = {
    {" 3-02-1989 07.05.06 অপ", " %2$d-%1$02d-%3$d "},
    {" 3-02-89 07:05:06 অপরাহ্ণ", " %2$d-%1$02d-%3$02d "},
    {" 3-02-89 07:05:06 ಅಪರಾಹ್ನ", " %2$d-%1$02d-%3$02d "},
    {" 3.02.1989 19.05.06", " %2$d.%1$02d.%3$d "},
    {"02.03.89 19:05:06", "%02d.%02d.%02d "},
    {"02/03/89 19:05:06", "%02d/%02d/%02d "},
    {"03-02-1989 19:05:06", "%2$02d-%1$02d-%3$d "},
    {"03-02-89 19:05:06", "%2$02d-%1$02d-%3$02d "},
    {"03.02.1989 19:05:06", "%2$02d.%1$02d.%3$d "},
    {"03.02.89 19.05.06", "%2$02d.%1$02d.%3$02d "},
    {"03.02.89 19:05:06", "%2$02d.%1$02d.%3$02d "},
    {"03/02/1989 19:05:06", "%2$02d/%1$02d/%3$d "},
    {"03/02/89 19.05.06", "%2$02d/%1$02d/%3$02d "},
    {"03/02/89 19:05:06", "%2$02d/%1$02d/%3$02d "},
    {"030289 19:05:06", "%2$02d%1$02d%3$02d "},
    {"1989-02-03 19:05:06", "%3$d-%1$02d-%2$02d "},
    {"1989.02.03 19:05:06", "%3$d.%1$02d.%2$02d "},
    {"1989年\t\t02月\t\t03日 19时\t\t05分\t\t06秒", "%3$d年\t\t%1$02d月\t\t%2$02d日 "},
    {"1989年02月03日 19时05分06秒 EST", "%3$d年%1$02d月%2$02d日 "},
    {"2/3/1989 7:05:06 PM", "%d/%d/%d "},
    {"89-02-03 19.05.06", "%3$02d-%1$02d-%2$02d "},
    {"89-02-03 19:05:06", "%3$02d-%1$02d-%2$02d "},
    {"89/02/03 19:05:06", "%3$02d/%1$02d/%2$02d "},
    {"89年\t\t02月\t\t03日 19时\t\t05分\t\t06秒", "%3$02d年\t\t%1$02d月\t\t%2$02d日 "},
};

// The walk stops at the first row whose reference sorts after the rendering.
const char* qzb_date_pattern_for(const char* rendering) {
  for (const QzbDatePattern& row : qzbDatePatterns) {
    const int order = std::strcmp(rendering, row.reference);
    if (order == 0) return row.pattern;
    if (order < 0) return nullptr;
  }
  return nullptr;
}
