// Strings and Unicode: UTF-8 text with lengths in characters, full case mapping, searching,
// replacing and trimming.
#include <qzbase/qzbase.h>

#include <cstdio>

int main(int, char** argv) {
  const char* error = nullptr;
  if (qzbInitialize(argv[0], &error) != 0) {
    std::fprintf(stderr, "qzbInitialize: %s\n", error);
    return 1;
  }
  QzbString street;
  street.assign("  Hauptstraße 5  ");
  std::printf("bytes %u, characters %u\n", street.cStrSize() - 1, street.length());
  street.trim(true, true);
  std::printf("trimmed: '%s'\n", street.asCstr());
  QzbString upper = street;  // copies share the text until one of them changes
  upper.uppercase();
  std::printf("upper: %s (original still %s)\n", upper.asCstr(), street.asCstr());
  std::printf("equal ignoring case: %s\n",
              upper.compare("HAUPTSTRASSE 5", false) == 0 ? "yes" : "no");
  QzbString needle;
  needle.assign("straße");
  std::printf("'straße' at character %d\n", street.find(needle, 0));
  QzbString to;
  to.assign("weg");
  std::printf("replaced: %s\n", street.replace(needle, to, 0, -1).asCstr());
  qzbShutdown();
  return 0;
}
