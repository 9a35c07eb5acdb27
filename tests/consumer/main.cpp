// A program built against the installed library, through its CMake package or with the
// pkg-config flags alone; it includes only the umbrella header. Run with QZEXEC_HOME naming
// a product home and no other variable of the library's, start-up must find the dependency
// module and the message catalogue that were installed with the library.
// Usage: consumer WORK_DIRECTORY INSTALLED_CATALOGUE INSTALLED_MODULE
#include <qzbase/qzbase.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int failures = 0;

void expect(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "consumer: %s\n", what.c_str());
    ++failures;
  }
}

bool samePath(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

// The log file that start-up configures from BASE/LOGCONFIG_PATH.
std::string writeLogConfiguration(const std::string& work, const std::string& log) {
  const std::string path = work + "/log.properties";
  std::ofstream(path) << "log4j.rootLogger=DEBUG, F\n"
                         "log4j.appender.F=org.apache.log4j.FileAppender\n"
                         "log4j.appender.F.File="
                      << log
                      << "\n"
                         "log4j.appender.F.layout=org.apache.log4j.PatternLayout\n"
                         "log4j.appender.F.layout.ConversionPattern=%m%n\n";
  return path;
}

void checkLog(const std::string& log, const std::string& module, const std::string& home) {
  std::ifstream in(log);
  bool loadedInstalled = false;
  bool homeLogged = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Load ", 0) == 0) loadedInstalled = samePath(line.substr(5), module);
    if (line == "QZEXEC_HOME=" + home) homeLogged = true;
  }
  expect(loadedInstalled, "the log does not show the installed module " + module + " loaded");
  expect(homeLogged, "the log has no line QZEXEC_HOME=" + home);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: consumer WORK_DIRECTORY INSTALLED_CATALOGUE INSTALLED_MODULE\n");
    return 2;
  }
  const std::string work = argv[1];
  const std::string catalogue = argv[2];
  const std::string module = argv[3];
  const char* home = std::getenv("QZEXEC_HOME");
  const std::string log = work + "/consumer.log";
  const std::string logConfiguration = writeLogConfiguration(work, log);

  const char* error = nullptr;
  if (qzbInitialize(argv[0], &error) != 0) {
    std::fprintf(stderr, "consumer: qzbInitialize failed: %s\n", error);
    return 1;
  }
  int status = 0;
  qzbStartupAddOption("BASE/LOGCONFIG_PATH", logConfiguration.c_str(), &status);
  if (qzbStartup(&error, 0) != 0) {
    std::fprintf(stderr, "consumer: qzbStartup failed: %s\n", error);
    qzbShutdown();
    return 1;
  }
  {
    QzbString greeting;
    qzbGetConfigOptions(QzbString())->getOption(QzbString("CONSUMER/GREETING", false), &greeting);
    expect(std::string(greeting.asCstr()) == "hello from the product home",
           std::string("CONSUMER/GREETING from the home's app.cfg is '") + greeting.asCstr() + "'");
    const QzbString inUse = qzbMessageCatalogueInUse();
    expect(samePath(inUse.asCstr(), catalogue + "/en"),
           std::string("the catalogue in use is '") + inUse.asCstr() + "', not the installed " +
               catalogue + "/en");
    const QzbString message =
        qzb_get_message(__FILE__, __LINE__, "Base Services", 333, "ls", "boom");
    expect(std::string(message.asCstr()) == "The command 'ls' reported an error: boom",
           std::string("message 333 of \"Base Services\" reads '") + message.asCstr() + "'");
  }
  qzbShutdown();
  checkLog(log, module, home != nullptr ? home : "");
  if (failures == 0) std::printf("consumer: started up with the installed module and catalogue\n");
  return failures == 0 ? 0 : 1;
}
