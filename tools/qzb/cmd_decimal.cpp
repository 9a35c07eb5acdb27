// qzb decimal: one QzbReal operation on numbers given as text, with its 52-digit result,
// whether it was rounded or failed, and the decimal conditions met on the way.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "json.h"

namespace {

// What each operation does, as the library defines it, with one example each.
const char* usage =
    "usage: qzb decimal [--json] OP A [B]\n"
    "  add A B    A + B                                  add 0.1 0.2 gives 0.3\n"
    "  sub A B    A - B                                  sub 1 3 gives -2\n"
    "  mul A B    A * B                                  mul 1.5 3 gives 4.5\n"
    "  div A B    A / B, rounded to 52 digits            div 2 3 gives 0.666...67\n"
    "  mod A B    A - n * B, n the integer nearest to A / B (ties: the even n), so the\n"
    "             result lies between -B/2 and B/2       mod 7 4 gives -1\n"
    "  cmp A B    -1, 0 or 1 as A is less than, equal to or greater than B\n"
    "                                                    cmp 1 2 gives -1\n"
    "  sqrt A     the square root, to 52 digits          sqrt 4 gives 2\n"
    "  floor A    A cut to an integer towards zero       floor -1.5 gives -1\n"
    "  ceil A     A raised to an integer (towards +Infinity)\n"
    "                                                    ceil -2.5 gives -2\n"
    "  round A N  N > 0: A rounded half away from zero to N places after the point;\n"
    "             N < 0: to tens, hundreds...; N = 0: A unchanged\n"
    "                                                    round 2.345 2 gives 2.35,\n"
    "                                                    round 2.5 0 gives 2.5\n"
    "  sql A P S  A as a database numeric of precision P and scale S: sign 1 for\n"
    "             positive, magnitude the digits of A rounded to S places (ties: even)\n"
    "                                                    sql 12.345 5 2 gives 1234\n"
    "Numbers may be negative (-.5, -Infinity). The conditions line names what happened while\n"
    "reading the numbers and computing. Exit status 1 when the operation failed, overflowed\n"
    "or gave null; 2 for a usage error.\n";

struct Operation {
  const char* name;
  int operands;  // texts after OP
};

const Operation operations[] = {
    {"add", 2},  {"sub", 2},   {"mul", 2},  {"div", 2},   {"mod", 2}, {"cmp", 2},
    {"sqrt", 1}, {"floor", 1}, {"ceil", 1}, {"round", 2}, {"sql", 3},
};

bool parseInt(const std::string& text, int* value) {
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || parsed < -1000000000L || parsed > 1000000000L) return false;
  *value = static_cast<int>(parsed);
  return true;
}

// The names of a combination of QzbReal::Condition bits: "overflow", "inexact", ...
std::vector<const char*> conditionNames(std::uint32_t conditions) {
  static const struct {
    std::uint32_t bit;
    const char* name;
  } names[] = {
      {QzbReal::conditionOverflow, "overflow"},
      {QzbReal::conditionUnderflow, "underflow"},
      {QzbReal::conditionRounded, "rounded"},
      {QzbReal::conditionInexact, "inexact"},
      {QzbReal::conditionDivisionByZero, "division by zero"},
      {QzbReal::conditionInvalid, "invalid"},
      {QzbReal::conditionClamped, "clamped"},
      {QzbReal::conditionSubnormal, "subnormal"},
  };
  std::vector<const char*> met;
  for (const auto& n : names)
    if ((conditions & n.bit) != 0) met.push_back(n.name);
  return met;
}

// "overflow, inexact" for a combination of condition bits, "none" for 0.
std::string conditionList(std::uint32_t conditions) {
  std::string text;
  for (const char* name : conditionNames(conditions))
    text += (text.empty() ? "" : ", ") + std::string(name);
  return text.empty() ? "none" : text;
}

// The result lines: "label: value", or the members of one JSON object printed by finish().
class Report {
 public:
  explicit Report(bool json) : json_(json) {
    if (json_) writer_.beginObject();
  }
  // A number as text, exact (null when there is none).
  Report& number(const char* label, const QzbString& value) {
    if (json_)
      writer_.member(label, value);
    else
      std::printf("%s: %s\n", label, value.isNull() ? "null" : value.asCstr());
    return *this;
  }
  Report& number(const char* label, const std::string& digits) {
    return number(label, QzbString(digits.c_str(), true));
  }
  Report& integer(const char* label, int value) {
    if (json_)
      writer_.member(label, value);
    else
      std::printf("%s: %d\n", label, value);
    return *this;
  }
  Report& yesNo(const char* label, bool value) {
    if (json_)
      writer_.member(label, value);
    else
      std::printf("%s: %s\n", label, value ? "yes" : "no");
    return *this;
  }
  Report& conditions(std::uint32_t bits) {
    if (!json_) {
      std::printf("conditions: %s\n", conditionList(bits).c_str());
      return *this;
    }
    writer_.key("conditions").beginArray();
    for (const char* name : conditionNames(bits)) writer_.text(name);
    writer_.endArray();
    return *this;
  }
  void finish() {
    if (json_) writer_.endObject().print();
  }

 private:
  const bool json_;
  qzb::JsonWriter writer_;
};

// The operand as a real; false (with a message) when it is not a number. Adds the conditions
// of reading it to `conditions`.
bool parseReal(const std::string& text, QzbReal* value, std::uint32_t* conditions) {
  value->assign(text.c_str());
  if (value->isNull()) {
    std::fprintf(stderr, "qzb decimal: not a number: %s\n", text.c_str());
    return false;
  }
  if (value->conditions() != 0)
    std::fprintf(stderr, "qzb decimal: note: reading %s: %s\n", text.c_str(),
                 conditionList(value->conditions()).c_str());
  *conditions |= value->conditions();
  return true;
}

int printResult(Report& report, const QzbReal& result, bool truncated, bool failed,
                std::uint32_t conditions) {
  report.number("result", result.asString())
      .yesNo("truncated", truncated)
      .yesNo("failed", failed)
      .conditions(conditions)
      .finish();
  const bool overflow = (conditions & QzbReal::conditionOverflow) != 0;
  return failed || overflow || result.isNull() ? 1 : 0;
}

std::string magnitudeText(const unsigned char* bytes) {
  unsigned __int128 m = 0;
  for (int i = 15; i >= 0; --i) m = (m << 8) | bytes[i];
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m != 0);
  return digits;
}

int printNumeric(Report& report, const QzbReal& value, int precision, int scale,
                 std::uint32_t conditions) {
  QZ_SQL_NUMERIC_STRUCT record;
  bool error = false;
  value.asSQLNumeric(&record, &error, precision, scale);
  report.integer("precision", record.precision)
      .integer("scale", record.scale)
      .integer("sign", record.sign)
      .number("magnitude", magnitudeText(record.val))
      .yesNo("failed", error)
      .conditions(conditions)
      .finish();
  return error ? 1 : 0;
}

int run(const std::vector<std::string>& args, bool json) {
  const Operation* op = nullptr;
  if (!args.empty())
    for (const Operation& candidate : operations)
      if (args[0] == candidate.name) op = &candidate;
  if (op == nullptr || static_cast<int>(args.size()) != op->operands + 1) {
    std::fputs(usage, stderr);
    return qzb::kExitUsage;
  }
  const std::string name = op->name;
  int n = 0;
  int scale = 0;
  if ((name == "round" && !parseInt(args[2], &n)) ||
      (name == "sql" && (!parseInt(args[2], &n) || !parseInt(args[3], &scale)))) {
    std::fputs(usage, stderr);
    return qzb::kExitUsage;
  }
  QzbReal a;
  QzbReal b;
  std::uint32_t conditions = 0;
  if (!parseReal(args[1], &a, &conditions)) return 1;
  if (op->operands == 2 && name != "round" && !parseReal(args[2], &b, &conditions)) return 1;
  const bool overflowed = (conditions & QzbReal::conditionOverflow) != 0;
  Report report(json);

  bool error = false;
  if (name == "add" || name == "sub" || name == "mul" || name == "div") {
    const QzbReal result = name == "add"   ? a.add(b, &error)
                           : name == "sub" ? a.subtract(b, &error)
                           : name == "mul" ? a.multiply(b, &error)
                                           : a.divide(b, &error);
    return printResult(report, result, a.truncated(), error, conditions | a.conditions());
  }
  if (name == "sqrt") {
    const QzbReal root = a.sqrt(&error);
    return printResult(report, root, root.truncated(), error, conditions | root.conditions());
  }
  if (name == "cmp") {
    report.integer("result", a.compare(b))
        .yesNo("truncated", false)
        .yesNo("failed", false)
        .conditions(conditions)
        .finish();
    return overflowed ? 1 : 0;
  }
  if (name == "sql") return printNumeric(report, a, n, scale, conditions);
  QzbReal result;
  if (name == "mod")
    result = a.modulo(b);
  else if (name == "round")
    result = a.round(n);
  else if (name == "floor")
    result = a.floor();
  else
    result = a.ceiling();
  return printResult(report, result, false, result.isNull(), conditions | result.conditions());
}

qzb::RegisterCommand decimal([](CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("decimal", "Compute with 52-digit decimal numbers (QzbReal)");
  // Everything after the verb is handed over as it stands, so that operands such as -.5 or
  // -Infinity are numbers, not options.
  command->prefix_command();
  command->footer(usage);
  auto json = std::make_shared<bool>(false);
  qzb::addJsonFlag(command, json.get());
  command->callback([command, json] {
    const std::vector<std::string> args = command->remaining();
    qzb::exitCode() = qzb::withLibrary([&] { return run(args, *json); });
  });
});

}  // namespace
