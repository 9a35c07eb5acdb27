// qzb text: the encoding of a text file, its check, and conversion into another encoding.
//
// The converted text goes to a temporary file beside the target, which is renamed over
// the target only when the whole file was read and written; a failed conversion leaves
// the target as it was.
#include <qzbase/qzbase.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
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
};

constexpr long long kProgressSize = 64LL << 20;  // files from this size show progress


int encodingOf(const std::string& name, const char* what) {
  const int encoding = qzbEncodingFromName(name.c_str());
  if (encoding < 0)
    std::fprintf(stderr, "qzb text: unknown %s encoding '%s'\n", what, name.c_str());
  return encoding;
}

// A name beside `target` that does not exist yet.
std::string temporaryBeside(const std::string& target) {
  std::random_device random;
  for (;;) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".qzb-%08x%08x", random(), random());
    const std::string name = target + suffix;
    std::error_code ec;
    if (!std::filesystem::exists(name, ec) && !ec) return name;
  }
}

// Reads every line of `in`, passing each to `line` (which returns false to stop).
template <typename Line>
int eachLine(QzbTxtFile& in, const Options& options, Line line, long long* lines) {
  const long long total = in.size();
  const bool progress = total >= kProgressSize && qzb::standardErrorIsTerminal();
  std::vector<char> buffer(64 * 1024);
  std::string text;
  long long consumed = 0;
  int shown = -1;
  *lines = 0;
  for (;;) {
    bool complete = false;
    const int n = in.readln(buffer.data(), static_cast<unsigned int>(buffer.size()), &complete);
    if (n == -2) {  // the end; a last line without a line end is still a line
      if (!text.empty()) {
        ++*lines;
        if (!line(text, false)) return 1;
      }
      break;
    }
    if (n < 0) {
      if (progress) std::fputc('\n', stderr);
      const long long offset = in.getErrorOffset();
      if (offset >= 0) {
        std::fprintf(stderr, "qzb text: %s: line %lld, byte offset %lld: %s\n",
                     options.file.c_str(), *lines + 1, offset, in.getErrorMessage().asCstr());
      } else {
        std::fprintf(stderr, "qzb text: %s: line %lld: %s\n", options.file.c_str(), *lines + 1,
                     in.getErrorMessage().asCstr());
      }
      return 1;
    }
    text.append(buffer.data(), static_cast<std::size_t>(n));
    consumed += n;
    if (!complete) continue;
    ++*lines;
    if (!line(text, true)) return 1;
    text.clear();
    // Decoded bytes against the file's size: near enough for a progress line.
    if (progress) {
      const int percent = static_cast<int>(std::min(100LL, consumed * 100 / total));
      if (percent != shown) {
        shown = percent;
        std::fprintf(stderr, "\rqzb text: %s: %d%%", options.file.c_str(), shown);
      }
    }
  }
  if (progress) std::fprintf(stderr, "\rqzb text: %s: done\n", options.file.c_str());
  return 0;
}

int convert(const Options& options) {
  const int from = options.from.empty() ? -1 : encodingOf(options.from, "source");
  if (!options.from.empty() && from < 0) return 1;
  QzbTxtFile in;
  if (!in.open(options.file.c_str(), QzbTxtFile::Read, from, 1)) {
    std::fprintf(stderr, "qzb text: %s\n", in.getErrorMessage().asCstr());
    return 1;
  }
  const char* fromName = qzbEncodingName(in.getencoding());
  long long lines = 0;
  if (options.to.empty()) {
    const int rc = eachLine(
        in, options, [](const std::string&, bool) { return true; }, &lines);
    if (rc != 0) return rc;
    std::printf("%s: %s, %lld lines, %lld bytes\n", options.file.c_str(), fromName, lines,
                static_cast<long long>(in.size()));
    return 0;
  }

  const int to = encodingOf(options.to, "target");
  if (to < 0) return 1;
  const std::string temporary = temporaryBeside(options.out);
  QzbTxtFile out;
  // Unicode forms other than UTF-8 always get a mark, so that they can be recognised.
  const bool mark = options.mark || (to >= 2 && to <= 5) || to == 8;
  if (!out.open(temporary.c_str(), QzbTxtFile::Write, to, mark ? 2 : 0)) {
    std::fprintf(stderr, "qzb text: %s\n", out.getErrorMessage().asCstr());
    return 1;
  }
  long long lineNumber = 0;
  int rc = eachLine(
      in, options,
      [&](const std::string& text, bool complete) {
        ++lineNumber;
        if (out.write(text.data(), static_cast<int>(text.size())) && (!complete || out.write("\n")))
          return true;
        std::fprintf(stderr,
                     "qzb text: %s: line %lld could not be written (a character that %s cannot "
                     "hold, or a write error)\n",
                     options.file.c_str(), lineNumber, qzbEncodingName(to));
        return false;
      },
      &lines);
  if (rc == 0 && !out.close()) {
    std::fprintf(stderr, "qzb text: %s\n", out.getErrorMessage().asCstr());
    rc = 1;
  }
  out.close();
  std::error_code ec;
  if (rc == 0) {
    // The target keeps its permissions when it exists.
    const auto status = std::filesystem::status(options.out, ec);
    if (!ec && std::filesystem::exists(status))
      std::filesystem::permissions(temporary, status.permissions(), ec);
    std::filesystem::rename(temporary, options.out, ec);
    if (ec) {
      std::fprintf(stderr, "qzb text: cannot replace %s: %s\n", options.out.c_str(),
                   ec.message().c_str());
      rc = 1;
    }
  }
  if (rc != 0) {
    std::filesystem::remove(temporary, ec);
    return rc;
  }
  std::printf("%s: %s -> %s: %s, %lld lines\n", options.file.c_str(), fromName, options.out.c_str(),
              qzbEncodingName(to), lines);
  return 0;
}

qzb::RegisterCommand text([](CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "text", "Show a text file's encoding and check it, or convert it into another encoding");
  auto options = std::make_shared<Options>();
  command->add_option("FILE", options->file, "Text file")->required();
  command->add_option("--from", options->from,
                      "Encoding of the file (default: from its byte-order mark, else UTF-8)");
  auto* to = command->add_option("--to", options->to, "Encoding to convert into");
  auto* out = command->add_option("--out", options->out, "File to write the conversion to");
  to->needs(out);
  out->needs(to);
  command->add_flag("--mark", options->mark, "Start the converted file with a byte-order mark");
  command->callback(
      [options] { qzb::exitCode() = qzb::withLibrary([&] { return convert(*options); }); });
});

}  // namespace
