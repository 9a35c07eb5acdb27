// Catalogue texts for the library and its callers, formatted into a bounded buffer.

#include "qzbase/messages.h"

#include <cstdarg>

#include "platform/msg/qzmsg13.h"

QzbString qzb_get_message(const char* sourceFile, int line, const char* catalogue,
                          int messageNumber, ...) {
  char buffer[QZMSG13_BUFFER_SIZE];
  buffer[0] = '\0';
  va_list arguments;
  va_start(arguments, messageNumber);
  qzmsg13_get_vmessage(sourceFile, line, catalogue, messageNumber, buffer, arguments);
  va_end(arguments);
  return QzbString(buffer, false);
}

QzbString qzb_get_fragment(int fragmentNumber, ...) {
  char buffer[QZMSG13_BUFFER_SIZE];
  buffer[0] = '\0';
  va_list arguments;
  va_start(arguments, fragmentNumber);
  qzmsg13_get_vfragment(fragmentNumber, buffer, arguments);
  va_end(arguments);
  return QzbString(buffer, false);
}

QzbString qzbMessageCatalogueInUse() {
  return QzbString(qzmsg13_location(), false);
}
