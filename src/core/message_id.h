// Catalogue messages as typed constants: the build generates one QzbMessageId for each
// named entry of the English catalogue files (src/core/message_ids.h), whose type lists
// the arguments the text reads, and qzbMessage takes exactly those arguments.
#pragma once

#include <type_traits>

#include "qzbase/messages.h"

// A message of a catalogue (null for a fragment) and the arguments its text reads.
template <typename... Arguments>
struct QzbMessageId {
  const char* catalogue;
  int number;
};

// One generated message for tests: its arguments as letters, s a text and d an int.
struct QzbMessageEntry {
  const char* catalogue;
  int number;
  const char* arguments;
};

// The source name a file shows in its messages and logs ("src/qzbtxtfile") and the line of
// the call, taken where the name is passed (__builtin_LINE, as std::source_location does,
// which the clang of the fuzz and sanitizer builds lacks).
struct QzbMessageSource {
  QzbMessageSource(const char* sourceName, int callLine = __builtin_LINE())
      : name(sourceName), line(callLine) {}
  const char* name;
  int line;
};

// The text of `message` with its arguments substituted (see qzb_get_message).
template <typename... Arguments>
QzbString qzbMessage(QzbMessageSource source, const QzbMessageId<Arguments...>& message,
                     std::type_identity_t<Arguments>... arguments) {
  return qzb_get_message(source.name, source.line, message.catalogue, message.number, arguments...);
}
