// Arbitrary template texts, rendered with values taken from the rest of the input. The
// input is split at zero bytes: the template, then the values handed out in turn; a value
// of "!" makes the callback fail. Each variable's value must be fetched at most once per
// parse, and once a render succeeded a second one asks for nothing and gives the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "qzbase/lifecycle.h"
#include "qzbase/template.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

const std::string kNoValue;

class FuzzValues : public QzbTemplateValueCB {
 public:
  explicit FuzzValues(std::vector<std::string> values) : values_(std::move(values)) {}

  bool getValue(const QzbString& name, QzbString* value, QzbString* error) override {
    check(!name.isNull() && name.length() > 0);
    // Each value is handed out once (then empty ones), so the output stays within the size
    // of the input however many variables share a large value.
    const std::size_t index = static_cast<std::size_t>(calls++);
    const std::string& next = index < values_.size() ? values_[index] : kNoValue;
    if (next == "!") {
      *error = QzbString("refused", true);
      return false;
    }
    value->assign(next.c_str());
    return true;
  }

  int calls = 0;

 private:
  std::vector<std::string> values_;
};

std::string text(const QzbString& s) {
  return s.isNull() ? std::string("\x01null") : std::string(s.asCstr());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* error = nullptr;
  return qzbInitialize("/opt/qz/bin/template_fuzz", &error);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestInput) return 0;
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      parts.emplace_back();
    else
      parts.back() += static_cast<char>(data[i]);
  }
  QzbString source;
  source.assign(parts[0].c_str());
  FuzzValues values(std::vector<std::string>(parts.begin() + 1, parts.end()));
  QzbString error;
  QzbTemplate* parsed = qzbCreateBasicTemplate(&values, &error);
  check(parsed != nullptr);
  if (!parsed->parse(source, &error)) {
    check(!error.isNull());
    check(parsed->getVariableCount() == 0);
    check(parsed->render(&error).isNull());
    parsed->release();
    return 0;
  }
  const int count = parsed->getVariableCount();
  for (int i = 0; i < count; ++i) {
    bool isList = false;
    check(!parsed->getVariable(i, &isList, &error).isNull());
  }
  check(parsed->getVariable(count, nullptr, &error).isNull());
  const QzbString first = parsed->render(&error);
  const int callsAfterFirst = values.calls;
  check(callsAfterFirst <= count);
  const QzbString second = parsed->render(&error);
  // Once every value is cached, rendering asks for none again.
  if (!first.isNull()) {
    check(values.calls == callsAfterFirst);
    check(text(first) == text(second));
  }
  parsed->release();
  return 0;
}
