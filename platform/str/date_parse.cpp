// Reading dates and times from text.
#include "platform/str/date.h"

int qzs_string_to_date(const char* text, int* year, int* month, int* day, int* hour, int* minute,
                       int* second, int order) {
  (void)year;
  (void)month;
  (void)day;
  (void)hour;
  (void)minute;
  (void)second;
  if (order < QZS_DATE_ORDER_MDY || order > QZS_DATE_ORDER_YMD) return QZS_DATE_ERR_ORDER;
  if (text == nullptr || *text == '\0') return QZS_DATE_ERR_EMPTY;
  return QZS_DATE_ERR_SYNTAX;
}
