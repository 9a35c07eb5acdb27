/*
 * Works out which argument types a printf format reads, in argument order, without formatting
 * anything. `run` finds each "%" and `conversion` takes it apart in printf's order: argument
 * number, flags, width, precision, length, letter. `use` files the class of each argument under
 * its position in `slots_`, and `run` copies the slots out at the end. A malformed or unknown
 * conversion makes the result false. A scanner serves one format, since its position and slots are
 * not reset.
 */
#include "platform/msg/qzmsg13_conversions.h"

#include <cstddef>
#include <optional>

namespace qzmsg13 {
namespace {

// Limits widths, precisions and argument numbers; without it "%999999999$d" would make `use` ask
// for that many slots.
constexpr int kLargestNumber = 9999;

enum class Length { None, Char, Short, Long, LongLong, LongDouble, IntMax, Size, PtrDiff };

// Walks one format and collects its argument classes by position.
class Scanner {
 public:
  explicit Scanner(std::string_view format) : format_(format) {}

  bool run(std::vector<ArgClass>& classes) {
    while (position_ < format_.size()) {
      if (format_[position_++] != '%') continue;
      // Only two adjacent signs make a literal percent; "%5%" goes to `conversion` and fails there
      // on its letter.
      if (peek() == '%') {
        ++position_;
        continue;
      }
      if (!conversion()) return false;
    }
    classes.clear();
    for (const std::optional<ArgClass>& slot : slots_) {
      // A gap, such as argument 2 in "%1$d %3$d", has an unknown type, and a `va_list` cannot be
      // stepped past it. `classes` may be partly filled by then, so it counts only after a true
      // result.
      if (!slot) return false;
      classes.push_back(*slot);
    }
    return true;
  }

 private:
  // The zero given at the end matches no digit, flag or letter, so the scanning loops stop there
  // without a bounds test of their own.
  char peek() const { return position_ < format_.size() ? format_[position_] : '\0'; }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  // Digits at the current position; nullopt when there are none or the value is too large.
  std::optional<int> number() {
    if (!isDigit(peek())) return std::nullopt;
    int value = 0;
    while (isDigit(peek())) {
      value = value * 10 + (format_[position_++] - '0');
      if (value > kLargestNumber) return std::nullopt;
    }
    return value;
  }

  // An optional "n$" argument number. Returns false for a malformed one; *numbered is 0
  // when none is present.
  bool argumentNumber(int* numbered) {
    *numbered = 0;
    const std::size_t start = position_;
    // A leading 0 is a flag, not an argument number.
    if (!isDigit(peek()) || peek() == '0') return true;
    const std::optional<int> value = number();
    if (!value) return false;
    if (peek() != '$') {
      // Digits without a "$" are a width: the 5 of "%5d" is given back for `starOrDigits` to read.
      position_ = start;
      return true;
    }
    ++position_;
    *numbered = *value;
    return true;
  }

  // Records that an argument of class `c` is read, at `numbered` or the next plain place.
  bool use(int numbered, ArgClass c) {
    // Numbered and plain arguments cannot be mixed: "%1$d %s" fails at its second conversion.
    if (numbered > 0 ? plain_ : numbered_) return false;
    std::size_t index;
    if (numbered > 0) {
      numbered_ = true;
      index = static_cast<std::size_t>(numbered) - 1;
    } else {
      plain_ = true;
      index = slots_.size();
    }
    if (index >= slots_.size()) slots_.resize(index + 1);
    // An argument may be read twice, but only as one class: "%1$s %1$s" passes, "%1$s %1$d" does
    // not.
    if (slots_[index] && *slots_[index] != c) return false;
    slots_[index] = c;
    return true;
  }

  // A "*" or "*n$" width or precision, or plain digits.
  bool starOrDigits() {
    if (peek() == '*') {
      ++position_;
      int numbered = 0;
      if (!argumentNumber(&numbered)) return false;
      // Rejects "%*5d", whose digits `argumentNumber` has just given back.
      if (numbered == 0 && isDigit(peek())) return false;
      // Recorded before the value itself, so in "%*d" the width takes the first slot and the
      // number the second, as printf reads them.
      return use(numbered, ArgClass::Int);
    }
    // No digits at all is accepted, since a width is optional and "%.f" has an empty precision.
    return !isDigit(peek()) || number().has_value();
  }

  Length length() {
    switch (peek()) {
      case 'h':
        ++position_;
        if (peek() == 'h') {
          ++position_;
          return Length::Char;
        }
        return Length::Short;
      case 'l':
        ++position_;
        if (peek() == 'l') {
          ++position_;
          return Length::LongLong;
        }
        return Length::Long;
      case 'q':
        ++position_;
        return Length::LongLong;
      case 'L':
        ++position_;
        return Length::LongDouble;
      case 'j':
        ++position_;
        return Length::IntMax;
      case 'z':
      case 'Z':
        ++position_;
        return Length::Size;
      case 't':
        ++position_;
        return Length::PtrDiff;
      default:
        return Length::None;
    }
  }

  // A char or short is promoted to int when passed through "...", so both read an int. Signedness
  // is not kept: "%d" and "%u" give the same class.
  static std::optional<ArgClass> integerClass(Length length) {
    switch (length) {
      case Length::None:
      case Length::Char:
      case Length::Short:
        return ArgClass::Int;
      case Length::Long:
        return ArgClass::Long;
      case Length::LongLong:
        return ArgClass::LongLong;
      case Length::IntMax:
        return ArgClass::IntMax;
      case Length::Size:
        return ArgClass::Size;
      case Length::PtrDiff:
        return ArgClass::PtrDiff;
      case Length::LongDouble:
        return std::nullopt;
    }
    return std::nullopt;
  }

  // The letter "n" is not among the cases, so a format that would write through an argument is
  // refused.
  static std::optional<ArgClass> valueClass(char conversion, Length length) {
    switch (conversion) {
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        return integerClass(length);
      case 'c':
        if (length == Length::None) return ArgClass::Int;
        if (length == Length::Long) return ArgClass::WideChar;
        return std::nullopt;
      case 's':
        if (length == Length::None) return ArgClass::String;
        if (length == Length::Long) return ArgClass::WideString;
        return std::nullopt;
      case 'p':
        if (length == Length::None) return ArgClass::Pointer;
        return std::nullopt;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        // An "l" changes nothing here, and a float is passed as a double.
        if (length == Length::None || length == Length::Long) return ArgClass::Double;
        if (length == Length::LongDouble) return ArgClass::LongDouble;
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }

  // One conversion after its "%".
  bool conversion() {
    int numbered = 0;
    if (!argumentNumber(&numbered)) return false;
    while (peek() == '-' || peek() == '+' || peek() == ' ' || peek() == '#' || peek() == '0' ||
           peek() == '\'' || peek() == 'I') {
      ++position_;
    }
    if (!starOrDigits()) return false;
    if (peek() == '.') {
      ++position_;
      if (!starOrDigits()) return false;
    }
    const Length size = length();
    const char c = peek();
    // The format ended inside a conversion, as in "100%".
    if (c == '\0') return false;
    ++position_;
    const std::optional<ArgClass> read = valueClass(c, size);
    return read && use(numbered, *read);
  }

  std::string_view format_;
  std::size_t position_ = 0;
  // Entry n - 1 belongs to argument n; an empty entry is an argument that no conversion has named
  // so far.
  std::vector<std::optional<ArgClass>> slots_;
  bool numbered_ = false;
  bool plain_ = false;
};

}  // namespace

bool conversionClasses(std::string_view format, std::vector<ArgClass>& classes) {
  return Scanner(format).run(classes);
}

}  // namespace qzmsg13
