// Running a program: its output captured, and a second one ended by a time limit. The
// direct form (no shell) passes each argument as it stands.
#include <qzbase/qzbase.h>

#include <cstdio>

namespace {

QzbString text(const char* value) {
  QzbString out;
  out.assign(value);
  return out;
}

}  // namespace

int main(int, char** argv) {
  const char* error = nullptr;
  if (qzbInitialize(argv[0], &error) != 0) {
    std::fprintf(stderr, "qzbInitialize: %s\n", error);
    return 1;
  }
  QzbExecute echo;
  echo.setCommand(text("/bin/echo"));
  echo.addOption(text("hello; $(not run)"));
  const bool ran = echo.run(false, true, 10);
  std::printf("echo ran: %s, output: %s\n", ran ? "yes" : "no", echo.getOutputLog().asCstr());

  QzbExecute slow;
  slow.setCommand(text("/bin/sleep"));
  slow.addOption(text("30"));
  const bool finished = slow.run(false, false, 1);
  std::printf("sleep 30 with a limit of 1 second finished by itself: %s\n",
              finished ? "yes" : "no");
  qzbShutdown();
  return 0;
}
