// QzbExecute::run of a trivial program against posix_spawn and waitpid called directly, and
// composing a mail with a 10 MiB attachment against the base64 tool on the same file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/os.h"
#include "qzbase/email.h"
#include "qzbase/execute.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTrivialProgram = "/bin/true";

void qzbRun(benchmark::State& state) {
  QzbExecute run;
  run.setCommand(QzbString(kTrivialProgram, true));
  for (auto _ : state) {
    if (!run.run(false, false, 0)) state.SkipWithError("run failed");
  }
}

void spawnAndWait(benchmark::State& state) {
  char program[] = "/bin/true";
  char* const argv[] = {program, nullptr};
  for (auto _ : state) {
    pid_t pid = -1;
    if (np_os().posix_spawn(&pid, kTrivialProgram, nullptr, nullptr, argv, np_os().environment()) !=
        0) {
      state.SkipWithError("posix_spawn failed");
      break;
    }
    int status = 0;
    np_os().waitpid(pid, &status, 0);
  }
}

constexpr std::size_t kAttachmentBytes = 10u << 20;

// A directory with the 10 MiB attachment, made once.
const fs::path& benchDirectory() {
  static const fs::path directory = [] {
    const fs::path d =
        fs::temp_directory_path() / ("qzb_mail_bench_" + fs::read_symlink("/proc/self").string());
    fs::create_directories(d);
    std::string content(kAttachmentBytes, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 % 251);
    std::ofstream(d / "attachment.bin", std::ios::binary) << content;
    return d;
  }();
  return directory;
}

class ComposingEmail : public QzbEmail {
 public:
  using QzbEmail::writeEmailTextFile;
};

void qzbCompose(benchmark::State& state) {
  const std::string directory = benchDirectory().string();
  const std::string attachment = (benchDirectory() / "attachment.bin").string();
  for (auto _ : state) {
    ComposingEmail mail;
    mail.initialize(QzbString(directory.c_str(), true), QzbString("true", true));
    mail.setTo(QzbString("a@example.com", true));
    mail.setSubject(QzbString("Report", true));
    mail.addMessage(QzbString("The report is attached.", true));
    mail.addAttachment(QzbString(attachment.c_str(), true));
    if (!mail.writeEmailTextFile()) state.SkipWithError(mail.getErrorMessage().asCstr());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kAttachmentBytes));
}

void base64Tool(benchmark::State& state) {
  const fs::path& directory = benchDirectory();
  const std::string command = "base64 '" + (directory / "attachment.bin").string() + "' > '" +
                              (directory / "attachment.b64").string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("base64 failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kAttachmentBytes));
}

// Takes the attachment away when the run ends.
struct RemoveBenchDirectory {
  ~RemoveBenchDirectory() {
    std::error_code ignored;
    fs::remove_all(
        fs::temp_directory_path() / ("qzb_mail_bench_" + fs::read_symlink("/proc/self").string()),
        ignored);
  }
} removeBenchDirectory;

BENCHMARK(qzbRun)->Name("execute.runTrivial/qzb")->UseRealTime();
BENCHMARK(spawnAndWait)->Name("execute.runTrivial/posix_spawn")->UseRealTime();
BENCHMARK(qzbCompose)->Name("email.compose10MiB/qzb")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(base64Tool)
    ->Name("email.compose10MiB/base64")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
