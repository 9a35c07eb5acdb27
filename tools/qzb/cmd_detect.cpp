// qzb detect: proposes a type for each column of a delimited file, or tells the kind of one
// value, as determineType sees them.
#include <qzbase/qzbase.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "delimited.h"
#include "input.h"
#include "json.h"
#include "printable.h"

namespace {

constexpr int kKinds = 5;
const char* const kindNames[kKinds] = {"boolean", "integer", "real", "date", "text"};

const char* const footer =
    "Each column is given the narrowest kind that every non-empty value in it fits:\n"
    "boolean (yes, no, true, false, y, n in any case), integer, real (a column of integers\n"
    "and reals is real), date (a date, a date-time or a time), otherwise text. A value is\n"
    "empty when it has no byte at all; a column without non-empty values is text.\n"
    "Fields follow RFC 4180: a field that begins with a double quote may hold the\n"
    "delimiter, line breaks and doubled quotes; records end with CRLF or LF.\n"
    "Output, one line a column: NAME<TAB>TYPE<TAB>FITTED of VALUES, where NAME is the\n"
    "header's name (with --header) or the column number from 1, FITTED the number of\n"
    "non-empty values (each fits TYPE) and VALUES the number of the column's fields read.\n"
    "While a large file is read and standard error is a terminal, a progress line is\n"
    "shown there.";

struct Options {
  std::string file;
  std::string delimiter = ",";
  bool header = false;
  std::uint64_t sample = 0;  // data records to read, 0 for all
  std::string value;
  bool json = false;
};

struct Column {
  std::string name;
  std::uint64_t values = 0;
  std::uint64_t kinds[kKinds] = {};  // non-empty values by their kind
};

std::uint64_t nonEmpty(const Column& column) {
  std::uint64_t sum = 0;
  for (const std::uint64_t n : column.kinds) sum += n;
  return sum;
}

determinedType proposal(const Column& column) {
  const std::uint64_t all = nonEmpty(column);
  if (all == 0) return determinedText;
  if (column.kinds[determinedBoolean] == all) return determinedBoolean;
  if (column.kinds[determinedInteger] == all) return determinedInteger;
  if (column.kinds[determinedInteger] + column.kinds[determinedReal] == all) return determinedReal;
  if (column.kinds[determinedDate] == all) return determinedDate;
  return determinedText;
}

determinedType kindOf(const std::string& field) {
  // A zero byte would end the text early; such a field is text whatever comes before.
  if (field.find('\0') != std::string::npos) return determinedText;
  return determineType(QzbString(field.c_str(), true));
}

// The progress line on standard error, for large inputs read while it is a terminal.
class Progress {
 public:
  static constexpr std::uint64_t kLargeBytes = std::uint64_t{8} << 20;

  // total: the file's size, 0 when unknown (a pipe).
  explicit Progress(std::uint64_t total)
      : total_(total),
        shown_(qzb::standardErrorIsTerminal() && (total == 0 || total >= kLargeBytes)) {}

  void update(std::uint64_t read) {
    if (!shown_ || (total_ == 0 && read < kLargeBytes)) return;
    const std::int64_t now = milliseconds();
    if (now - last_ < 200) return;
    last_ = now;
    visible_ = true;
    const double mib = static_cast<double>(read) / (1 << 20);
    if (total_ > 0)
      std::fprintf(stderr, "\rqzb detect: %.1f of %.1f MiB read (%d%%)", mib,
                   static_cast<double>(total_) / (1 << 20), static_cast<int>(read * 100 / total_));
    else
      std::fprintf(stderr, "\rqzb detect: %.1f MiB read", mib);
    std::fflush(stderr);
  }

  // Clears the line.
  ~Progress() {
    if (visible_) std::fprintf(stderr, "\r\x1b[K");
  }

 private:
  static std::int64_t milliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  const std::uint64_t total_;
  const bool shown_;
  bool visible_ = false;
  std::int64_t last_ = -1000;
};

// The file's size when it is a regular file, else 0 (standard input, a pipe).
std::uint64_t sizeOf(const std::string& path) {
  std::error_code error;
  if (path == qzb::kStandardInput || !std::filesystem::is_regular_file(path, error)) return 0;
  const std::uintmax_t bytes = std::filesystem::file_size(path, error);
  return error ? 0 : bytes;
}

int detectFile(const Options& options, char delimiter) {
  const std::string& path = options.file;
  qzb::InputFile input;
  if (!input.open("detect", path)) return 1;
  const std::uint64_t size = sizeOf(path);

  std::vector<Column> columns;
  std::uint64_t records = 0;
  bool headerPending = options.header;
  std::unique_ptr<qzb::DelimitedReader> reader;
  qzb::DelimitedReader::Sink sink;
  sink.field = [&](std::size_t column, const std::string& field) {
    if (column >= columns.size()) {
      columns.resize(column + 1);
      for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.empty()) columns[i].name = std::to_string(i + 1);
    }
    if (headerPending) {
      if (!field.empty()) columns[column].name = field;
      return;
    }
    ++columns[column].values;
    if (!field.empty()) ++columns[column].kinds[kindOf(field)];
  };
  sink.recordEnd = [&] {
    if (headerPending) {
      headerPending = false;
      return;
    }
    if (++records == options.sample) reader->stop();
  };
  reader = std::make_unique<qzb::DelimitedReader>(delimiter, sink);

  {
    Progress progress(size);
    std::vector<char> buffer(std::size_t{1} << 20);
    std::uint64_t read = 0;
    while (!reader->stopped()) {
      std::size_t got = 0;
      if (!input.read(buffer.data(), buffer.size(), &got)) return 1;
      if (got == 0) break;
      read += static_cast<std::uint64_t>(got);
      progress.update(read);
      if (!reader->feed(buffer.data(), static_cast<std::size_t>(got))) break;
    }
  }
  if (!reader->finish()) {
    std::fprintf(stderr, "qzb detect: %s: %s\n", path.c_str(), reader->error().c_str());
    return 1;
  }
  if (columns.empty()) std::fprintf(stderr, "qzb detect: %s holds no records\n", path.c_str());
  if (options.json) {
    qzb::JsonWriter json;
    json.beginArray();
    for (const Column& column : columns) {
      json.beginObject()
          .member("name", column.name)
          .member("type", kindNames[proposal(column)])
          .member("fitted", static_cast<unsigned long long>(nonEmpty(column)))
          .member("values", static_cast<unsigned long long>(column.values))
          .endObject();
    }
    json.endArray().print();
    return 0;
  }
  for (const Column& column : columns) {
    std::printf("%s\t%s\t%llu of %llu\n", qzb::printable(column.name).c_str(),
                kindNames[proposal(column)], static_cast<unsigned long long>(nonEmpty(column)),
                static_cast<unsigned long long>(column.values));
  }
  return 0;
}

int detectValue(const std::string& text, bool asJson) {
  QzbString value;
  value.assign(text.c_str());
  if (value.isNull()) {
    std::fprintf(stderr, "qzb detect: out of memory\n");
    return 1;
  }
  const char* kind = kindNames[determineType(value)];
  if (asJson)
    qzb::JsonWriter().beginObject().member("kind", kind).endObject().print();
  else
    std::printf("%s\n", kind);
  return 0;
}

// The delimiter byte: one character, or "\t" or "tab" for a tab.
bool delimiterOf(const std::string& text, char* delimiter) {
  if (text == "\\t" || text == "tab") {
    *delimiter = '\t';
    return true;
  }
  if (text.size() != 1 || text[0] == '"' || text[0] == '\r' || text[0] == '\n') return false;
  *delimiter = text[0];
  return true;
}

qzb::RegisterCommand detect([](CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("detect", "Propose a type for each column of a delimited file");
  command->footer(footer);
  auto options = std::make_shared<Options>();
  CLI::Option* file = command->add_option("FILE", options->file, "The file, - for standard input");
  command->add_option("--delimiter", options->delimiter,
                      "Field delimiter: one character, or \\t or tab (default ,)");
  command->add_flag("--header", options->header, "The first record names the columns");
  command->add_option("--sample", options->sample, "Read at most N data records")
      ->check(qzb::atLeast<std::uint64_t>(1))
      ->type_name("N");
  command->add_option("--value", options->value, "Print the kind of this one text instead")
      ->type_name("TEXT")
      ->excludes(file);
  qzb::addJsonFlag(command, &options->json);
  command->callback([options, command] {
    const bool single = command->count("--value") > 0;
    if (!single && command->count("FILE") == 0) throw CLI::RequiredError("FILE or --value");
    char delimiter = ',';
    if (!delimiterOf(options->delimiter, &delimiter))
      throw CLI::ValidationError("--delimiter",
                                 "one character other than a quote or a line break, or \\t");
    qzb::exitCode() = qzb::withLibrary([&] {
      return single ? detectValue(options->value, options->json) : detectFile(*options, delimiter);
    });
  });
});

}  // namespace
