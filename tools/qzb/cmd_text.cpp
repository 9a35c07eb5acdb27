// qzb text: the encoding of a text file, its check, and conversion into another encoding.
//
// The converted text is written as a replacement of the target (QzbTxtFile::Replace): it
// takes the target's place only when the whole file was read and written, so a failed or
// interrupted conversion leaves the target as it was. Text streams through in pieces, so a
// line of any length costs no more memory than a short one.
#include <qzbase/qzbase.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command.h"

namespace {

struct Options {
  std::string file;
  std::string from;
  std::string to;
  std::string out;
  bool mark = false;
  bool progress = false;
  bool list = false;
};

constexpr const char* kStandardStream = "-";
constexpr long long kProgressSize = 64LL << 20;  // files from this size show progress
constexpr std::size_t kPieceSize = 64 * 1024;

int encodingOf(const std::string& name, const char* what) {
  const int encoding = qzbEncodingFromName(name.c_str());
  if (encoding < 0)
    std::fprintf(stderr, "qzb text: unknown %s encoding '%s'\n", what, name.c_str());
  return encoding;
}

// The temporary file of a conversion under way, removed when SIGINT, SIGTERM or SIGHUP ends
// the process (a fixed buffer: the handler may not allocate).
char pendingTemporary[4096];
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTemporaryAndDie(int signal) {
  if (pendingTemporary[0] != '\0') std::remove(pendingTemporary);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Removes the temporary file of `out` if a signal ends the process before `out` is closed.
class TemporaryGuard {
 public:
  explicit TemporaryGuard(QzbTxtFile& out) {
    const QzbString path = out.getTemporaryPath();
    if (path.isNull() || std::strlen(path.asCstr()) >= sizeof pendingTemporary) return;
    std::strcpy(pendingTemporary, path.asCstr());
    for (int i = 0; i < kSignals; ++i) {
      previous_[i] = std::signal(kCleanedSignals[i], removeTemporaryAndDie);
      // A signal the caller ignores (nohup, a background job) stays ignored.
      if (previous_[i] == SIG_IGN) std::signal(kCleanedSignals[i], SIG_IGN);
    }
    installed_ = true;
  }
  ~TemporaryGuard() {
    if (!installed_) return;
    for (int i = 0; i < kSignals; ++i) std::signal(kCleanedSignals[i], previous_[i]);
    pendingTemporary[0] = '\0';
  }
  TemporaryGuard(const TemporaryGuard&) = delete;
  TemporaryGuard& operator=(const TemporaryGuard&) = delete;

 private:
  static constexpr int kSignals = sizeof kCleanedSignals / sizeof kCleanedSignals[0];
  void (*previous_[kSignals])(int) = {};
  bool installed_ = false;
};

// The progress line on standard error, in bytes of the input file against its size.
class Progress {
 public:
  Progress(QzbTxtFile& in, const Options& options)
      : in_(in), name_(options.file), total_(in.size()) {
    shown_ = total_ > 0 &&
             (options.progress || (total_ >= kProgressSize && qzb::standardErrorIsTerminal()));
  }
  void update() {
    if (!shown_) return;
    const int percent = static_cast<int>(std::min(100LL, in_.getFilePosition() * 100 / total_));
    if (percent == percent_) return;
    percent_ = percent;
    std::fprintf(stderr, "\rqzb text: %s: %d%%", name_.c_str(), percent);
  }
  void interrupt() {
    if (shown_ && percent_ >= 0) std::fputc('\n', stderr);
    shown_ = false;
  }
  void done() {
    if (shown_) std::fprintf(stderr, "\rqzb text: %s: done\n", name_.c_str());
  }

 private:
  QzbTxtFile& in_;
  const std::string& name_;
  long long total_;
  bool shown_ = false;
  int percent_ = -1;
};

// Reads the text of `in` in pieces, passing each to `piece` with whether it ends a line
// (`piece` returns false to stop). The number of lines (a last line without a line end
// counts), or -1 after an error was reported.
template <typename Piece>
long long eachPiece(QzbTxtFile& in, const Options& options, Piece piece) {
  Progress progress(in, options);
  std::vector<char> buffer(kPieceSize);
  long long lines = 0;
  bool inLine = false;
  for (;;) {
    bool complete = false;
    const int n = in.readln(buffer.data(), static_cast<unsigned int>(buffer.size()), &complete);
    if (n == -2) break;
    if (n < 0) {
      progress.interrupt();
      const long long offset = in.getErrorOffset();
      if (offset >= 0) {
        std::fprintf(stderr, "qzb text: %s: line %lld, byte offset %lld: %s\n",
                     options.file.c_str(), lines + 1, offset, in.getErrorMessage().asCstr());
      } else {
        std::fprintf(stderr, "qzb text: %s: line %lld: %s\n", options.file.c_str(), lines + 1,
                     in.getErrorMessage().asCstr());
      }
      return -1;
    }
    if (!piece(buffer.data(), n, complete, lines + 1)) {
      progress.interrupt();
      return -1;
    }
    inLine = !complete;
    if (complete) ++lines;
    progress.update();
  }
  progress.done();
  return inLine ? lines + 1 : lines;
}

bool openInput(QzbTxtFile& in, const Options& options, int from) {
  const bool standard = options.file == kStandardStream;
  // A named file must be a regular file: a device such as /dev/zero never ends.
  const bool opened = standard ? in.openStandard(QzbTxtFile::Read, from, QzbTxtFileSkipMark)
                               : in.open(options.file.c_str(), QzbTxtFile::Read, from,
                                         QzbTxtFileSkipMark | QzbTxtFileRegularOnly);
  if (!opened) std::fprintf(stderr, "qzb text: %s\n", in.getErrorMessage().asCstr());
  return opened;
}

int listEncodings() {
  for (int encoding = QzbEncodingUtf8; qzbEncodingName(encoding) != nullptr; ++encoding)
    std::printf("%s\n", qzbEncodingName(encoding));
  return 0;
}

int check(QzbTxtFile& in, const Options& options) {
  const long long lines =
      eachPiece(in, options, [](const char*, int, bool, long long) { return true; });
  if (lines < 0) return 1;
  std::printf("%s: %s, %lld lines, %lld bytes\n", options.file.c_str(),
              qzbEncodingName(in.getencoding()), lines, static_cast<long long>(in.size()));
  return 0;
}

int convert(QzbTxtFile& in, const Options& options) {
  const int to = encodingOf(options.to, "target");
  if (to < 0) return 1;
  // Unicode forms other than UTF-8 always get a mark, so that they can be recognised.
  const bool mark = options.mark || (to >= QzbEncodingUtf16LE && to <= QzbEncodingUtf32BE) ||
                    to == QzbEncodingUcs2;
  const int markOption = mark ? QzbTxtFileWriteMark : 0;
  const bool standard = options.out == kStandardStream;
  QzbTxtFile out;
  const bool opened = standard ? out.openStandard(QzbTxtFile::Append, to, markOption)
                               : out.open(options.out.c_str(), QzbTxtFile::Replace, to, markOption);
  if (!opened) {
    std::fprintf(stderr, "qzb text: %s\n", out.getErrorMessage().asCstr());
    return 1;
  }
  const TemporaryGuard guard(out);
  const long long lines =
      eachPiece(in, options, [&](const char* text, int length, bool complete, long long line) {
        if (out.write(text, length) && (!complete || out.write("\n"))) return true;
        std::fprintf(stderr,
                     "qzb text: %s: line %lld could not be written (a character that %s cannot "
                     "hold, or a write error)\n",
                     options.file.c_str(), line, qzbEncodingName(to));
        return false;
      });
  // Without close a replacement is given up, and the target stays as it was.
  if (lines < 0) return 1;
  if (!out.close()) {
    std::fprintf(stderr, "qzb text: %s\n", out.getErrorMessage().asCstr());
    return 1;
  }
  if (!standard) {
    std::printf("%s: %s -> %s: %s, %lld lines\n", options.file.c_str(),
                qzbEncodingName(in.getencoding()), options.out.c_str(), qzbEncodingName(to), lines);
  }
  return 0;
}

int run(const Options& options) {
  if (options.list) return listEncodings();
  if (options.file.empty()) {
    std::fprintf(stderr, "qzb text: FILE is required (or --list-encodings)\n");
    return 1;
  }
  const int from = options.from.empty() ? -1 : encodingOf(options.from, "source");
  if (!options.from.empty() && from < 0) return 1;
  QzbTxtFile in;
  if (!openInput(in, options, from)) return 1;
  return options.to.empty() ? check(in, options) : convert(in, options);
}

qzb::RegisterCommand text([](CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "text", "Show a text file's encoding and check it, or convert it into another encoding");
  auto options = std::make_shared<Options>();
  auto* file = command->add_option("FILE", options->file, "Text file (- for standard input)");
  command->add_option("--from", options->from,
                      "Encoding of the file (default: from its byte-order mark, else UTF-8)");
  auto* to = command->add_option("--to", options->to, "Encoding to convert into");
  auto* out = command->add_option("--out", options->out,
                                  "File to write the conversion to (- for standard output)");
  to->needs(out);
  out->needs(to);
  command->add_flag("--mark", options->mark, "Start the converted file with a byte-order mark");
  command->add_flag("--progress", options->progress,
                    "Show progress on standard error even when it is not a terminal");
  command->add_flag("--list-encodings", options->list, "List the encodings known")->excludes(file);
  command->callback(
      [options] { qzb::exitCode() = qzb::withLibrary([&] { return run(*options); }); });
});

}  // namespace
