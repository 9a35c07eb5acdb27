// Options and start-up on a product home: qzbStartup reads the home's option files (with
// QZEXEC_HOME naming the home), a registered command option overrides them, and the
// effective options are read back, secrets masked as the log shows them.
#include <qzbase/qzbase.h>

#include <cstdio>

int main(int, char** argv) {
  const char* error = nullptr;
  if (qzbInitialize(argv[0], &error) != 0) {
    std::fprintf(stderr, "qzbInitialize: %s\n", error);
    return 1;
  }
  int status = 0;
  qzbStartupAddOption("EXAMPLE/GREETING", "hello from the command line", &status);
  if (qzbStartup(&error, 0) != 0) {
    std::fprintf(stderr, "qzbStartup: %s\n", error);
    qzbShutdown();
    return 1;
  }
  QzbConfigOptions* options = qzbGetConfigOptions(QzbString());
  for (const char* name : {"BASE/TEMP", "BASE/AUTH_SERVER_LOC", "EXAMPLE/GREETING"}) {
    QzbString key;
    key.assign(name);
    QzbString value;
    if (options->getOption(key, &value)) {
      std::printf("%s=%s\n", name, qzbMaskOptionValue(key, value).asCstr());
    } else {
      std::printf("%s is not set\n", name);
    }
  }
  // A catalogue text with its argument substituted.
  std::printf("%s\n", qzb_get_message(__FILE__, __LINE__, "Base Services", 97, " 'x.cfg'").asCstr());
  qzbShutdown();
  return 0;
}
