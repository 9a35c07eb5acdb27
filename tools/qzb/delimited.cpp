#include "delimited.h"

namespace qzb {

namespace {

// The UTF-8 byte-order mark.
constexpr char kMark[3] = {'\xEF', '\xBB', '\xBF'};

}  // namespace

void DelimitedReader::endField() {
  sink_.field(column_, field_);
  field_.clear();
  ++column_;
}

void DelimitedReader::endRecord() {
  if (recordOpen_) {
    endField();
    sink_.recordEnd();
  }
  column_ = 0;
  recordOpen_ = false;
  state_ = State::kFieldStart;
}

bool DelimitedReader::append(char c) {
  if (field_.size() >= kMaxFieldBytes)
    return fail("a field is longer than " + std::to_string(kMaxFieldBytes >> 20) + " MiB");
  field_.push_back(c);
  return true;
}

bool DelimitedReader::fail(const std::string& reason) {
  error_ = "line " + std::to_string(line_) + ": " + reason;
  return false;
}

bool DelimitedReader::feed(const char* data, std::size_t size) {
  if (!error_.empty()) return false;
  // A byte-order mark at the start is no part of the first field; bytes that only began
  // like one are read as data once they differ.
  if (markBytes_ >= 0) {
    while (size > 0 && markBytes_ < 3 && *data == kMark[markBytes_]) {
      ++markBytes_;
      ++data;
      --size;
    }
    if (markBytes_ == 3) {
      markBytes_ = -1;
    } else if (size > 0) {
      const int partial = markBytes_;
      markBytes_ = -1;
      if (!consume(kMark, static_cast<std::size_t>(partial))) return false;
    }
  }
  return consume(data, size);
}

bool DelimitedReader::consume(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size && !stopped_; ++i) {
    const char c = data[i];
    switch (state_) {
      case State::kCarriageReturn:
        // A CR ends the record only together with the LF after it.
        if (c == '\n') {
          endRecord();
          ++line_;
          continue;
        }
        if (!append('\r')) return false;
        state_ = State::kUnquoted;
        [[fallthrough]];
      case State::kFieldStart:
      case State::kUnquoted:
        if (c == delimiter_) {
          recordOpen_ = true;
          endField();
          state_ = State::kFieldStart;
        } else if (c == '\n') {
          endRecord();
          ++line_;
        } else if (c == '\r') {
          recordOpen_ = true;
          state_ = State::kCarriageReturn;
        } else if (c == '"' && state_ == State::kFieldStart) {
          recordOpen_ = true;
          quoteLine_ = line_;
          state_ = State::kQuoted;
        } else {
          recordOpen_ = true;
          if (!append(c)) return false;
          state_ = State::kUnquoted;
        }
        break;
      case State::kQuoted:
        if (c == '"') {
          state_ = State::kQuoteInQuoted;
        } else {
          if (c == '\n') ++line_;
          if (!append(c)) return false;
        }
        break;
      case State::kQuoteInQuoted:
        if (c == '"') {
          if (!append('"')) return false;
          state_ = State::kQuoted;
        } else if (c == delimiter_) {
          endField();
          state_ = State::kFieldStart;
        } else if (c == '\n') {
          endRecord();
          ++line_;
        } else if (c == '\r') {
          state_ = State::kCarriageReturn;
        } else {
          return fail("text after the closing quote of a quoted field");
        }
        break;
    }
  }
  return true;
}

bool DelimitedReader::finish() {
  if (!error_.empty()) return false;
  if (markBytes_ > 0 && markBytes_ < 3) {
    // The input ended inside what began like a byte-order mark: those bytes are data.
    const int partial = markBytes_;
    markBytes_ = -1;
    if (!consume(kMark, static_cast<std::size_t>(partial))) return false;
  }
  if (stopped_) return true;
  if (state_ == State::kQuoted)
    return fail("the quoted field that begins on line " + std::to_string(quoteLine_) +
                " has no closing quote");
  endRecord();  // also after a final lone CR
  return true;
}

}  // namespace qzb
