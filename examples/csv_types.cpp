// Reading a CSV file with QzbTxtFile and proposing a type for each column with
// determineType: the kind every value of the column agrees on, else text.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == ',') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

const char* kindName(determinedType kind) {
  switch (kind) {
    case determinedBoolean:
      return "boolean";
    case determinedInteger:
      return "integer";
    case determinedReal:
      return "real";
    case determinedDate:
      return "date";
    default:
      return "text";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: csv_types FILE.csv\n");
    return 2;
  }
  const char* error = nullptr;
  if (qzbInitialize(argv[0], &error) != 0) {
    std::fprintf(stderr, "qzbInitialize: %s\n", error);
    return 1;
  }
  QzbTxtFile file;
  if (!file.open(argv[1], QzbTxtFile::Read, QzbEncodingDetect, QzbTxtFileSkipMark)) {
    std::fprintf(stderr, "%s\n", file.getErrorMessage().asCstr());
    qzbShutdown();
    return 1;
  }
  std::vector<std::string> header;
  std::vector<determinedType> kinds;
  char line[4096];
  int rows = 0;
  while (file.readln(line, sizeof line, nullptr) >= 0) {
    const std::vector<std::string> row = fields(line);
    if (header.empty()) {
      header = row;
      kinds.assign(header.size(), determinedBoolean);
      continue;
    }
    ++rows;
    for (std::size_t i = 0; i < row.size() && i < kinds.size(); ++i) {
      QzbString value;
      value.assign(row[i].c_str());
      const determinedType kind = determineType(value);
      // An integer column with one real value is real; any other disagreement is text.
      if (rows == 1) {
        kinds[i] = kind;
      } else if (kind != kinds[i]) {
        const bool numbers = (kind == determinedInteger || kind == determinedReal) &&
                             (kinds[i] == determinedInteger || kinds[i] == determinedReal);
        kinds[i] = numbers ? determinedReal : determinedText;
      }
    }
  }
  file.close();
  std::printf("%d rows\n", rows);
  for (std::size_t i = 0; i < header.size(); ++i) {
    std::printf("%-10s %s\n", header[i].c_str(), kindName(kinds[i]));
  }
  qzbShutdown();
  return 0;
}
