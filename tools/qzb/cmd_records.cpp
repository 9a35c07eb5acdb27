// qzb records: the records of a fixed-width record file, decoded from its encoding.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "input.h"
#include "printable.h"

namespace {

constexpr int kLongestRecord = 1 << 20;  // bytes

struct Options {
  std::string file;
  int length = 0;
  int record = -1;  // all records
};

// Prints one record's text; false when its bytes are not valid in the file's encoding.
bool printRecord(QzbTxtFileFW& file, long long number, std::string bytes) {
  // The text is given terminated by a zero code unit of any width.
  bytes.append(4, '\0');
  std::vector<char> text(bytes.size() * 3 + 4);
  if (file.decode(text.data(), static_cast<int>(text.size()), bytes.data()) < 0) {
    std::fprintf(stderr, "qzb records: record %lld holds bytes that are not valid in %s\n", number,
                 qzbEncodingName(file.getencoding()));
    return false;
  }
  std::string line = text.data();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::printf("%lld\t%s\n", number, qzb::printable(line).c_str());
  return true;
}

int showRecords(const Options& options) {
  if (!qzb::checkInput("records", options.file)) return 1;
  qzb::SpooledInput spool;
  const std::string path = qzb::readerPath("records", options.file, &spool);
  if (path.empty()) return 1;
  QzbTxtFileFW file;
  if (!file.open(path.c_str(), QzbTxtFileFW::Read, QzbEncodingDetect, QzbTxtFileSkipMark)) {
    qzb::reportUnreadable("records", options.file, file.getErrorMessage().asCstr());
    return 1;
  }
  std::string bytes(static_cast<std::size_t>(options.length), '\0');
  long long number = options.record < 0 ? 0 : options.record;
  if (!file.recseek(static_cast<int>(number), options.length)) {
    std::fprintf(stderr, "qzb records: cannot position at record %lld\n", number);
    return 1;
  }
  int rc = 0;
  for (;; ++number) {
    const int n = file.read(bytes.data(), static_cast<unsigned int>(options.length));
    if (n < 0) {
      qzb::reportUnreadable("records", options.file, file.getErrorMessage().asCstr());
      return 1;
    }
    if (n == 0) {
      if (options.record >= 0) {
        std::fprintf(stderr, "qzb records: %s has no record %d\n",
                     qzb::shownName(options.file).c_str(), options.record);
        return 1;
      }
      break;
    }
    if (!printRecord(file, number, bytes.substr(0, static_cast<std::size_t>(n)))) rc = 1;
    if (options.record >= 0) break;
  }
  return rc;
}

qzb::RegisterCommand records([](CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("records", "Print the records of a fixed-width record file");
  auto options = std::make_shared<Options>();
  command->add_option("FILE", options->file, "Record file, - for standard input")->required();
  command->add_option("--length", options->length, "Record length in bytes")
      ->required()
      ->check(qzb::wholeNumber(1, kLongestRecord));
  command->add_option("--record", options->record, "Only this record (from 0)")
      ->check(qzb::atLeast<int>(0));
  command->callback(
      [options] { qzb::exitCode() = qzb::withLibrary([&] { return showRecords(*options); }); });
});

}  // namespace
