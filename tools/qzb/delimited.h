// Reading delimited text (RFC 4180) piece by piece: fields separated by one delimiter byte,
// records ended by CRLF or LF; a field that begins with a double quote runs to the next
// lone quote and may hold the delimiter, line breaks and doubled quotes (one quote each).
// A quote inside a field that did not begin with one is an ordinary character. Lines
// without any byte are skipped, and so is a UTF-8 byte-order mark at the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qzb {

class DelimitedReader {
 public:
  // Receives each field (its bytes, unquoted) with its column number from 0, and the end
  // of each record.
  struct Sink {
    std::function<void(std::size_t column, const std::string& field)> field;
    std::function<void()> recordEnd;
  };

  // Fields longer than this are an error rather than a reason to exhaust memory.
  static constexpr std::size_t kMaxFieldBytes = std::size_t{64} << 20;

  DelimitedReader(char delimiter, Sink sink) : delimiter_(delimiter), sink_(std::move(sink)) {}

  // Reads the next bytes; false on malformed input (see error()), after which nothing more
  // is read.
  bool feed(const char* data, std::size_t size);
  // Ends the input: a record without a final line break is complete; an open quoted field
  // is an error.
  bool finish();
  // Stops reading after the current record: feed returns true and reads nothing more.
  void stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }

  const std::string& error() const { return error_; }
  // The line the reader is on, from 1.
  std::uint64_t line() const { return line_; }

 private:
  enum class State { kFieldStart, kUnquoted, kQuoted, kQuoteInQuoted, kCarriageReturn };

  void endField();
  void endRecord();
  bool consume(const char* data, std::size_t size);
  bool append(char c);
  bool fail(const std::string& reason);

  const char delimiter_;
  Sink sink_;
  State state_ = State::kFieldStart;
  std::string field_;
  std::size_t column_ = 0;
  bool recordOpen_ = false;  // a byte of the current record was read
  std::uint64_t line_ = 1;
  std::uint64_t quoteLine_ = 0;  // where the open quoted field began
  bool stopped_ = false;
  int markBytes_ = 0;  // bytes of a byte-order mark read at the start; -1 once past it
  std::string error_;
};

}  // namespace qzb
