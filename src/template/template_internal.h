// The template implementation behind qzbCreateBasicTemplate. A parsed template keeps the
// text it was given and describes it as a list of tokens, each a byte range of literal text
// or a reference to a variable, plus the variables in the order they occur. Nothing is
// copied out of the text, so a template takes a few words per token beside it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "qzbase/string.h"
#include "qzbase/template.h"

struct qzLogger;

namespace qzb_template {

// A literal piece or (kVariable set in `bytes`) a variable's name: bytes [offset, offset +
// bytes) of the text. Variable tokens come in the order of the variables.
struct Token {
  static constexpr std::uint32_t kVariable = 0x80000000u;
  std::uint32_t offset;
  std::uint32_t bytes;
  bool isVariable() const { return (bytes & kVariable) != 0; }
  std::uint32_t size() const { return bytes & ~kVariable; }
};

// One variable: the token of its name, its value once the callback gave it (cached until
// the next parse) and where the value's bytes lie, so that rendering reads them at once.
struct Variable {
  QzbString value;
  const char* data = nullptr;
  std::uint32_t size = 0;
  std::uint32_t token : 29 = 0;
  std::uint32_t list : 1 = 0;
  std::uint32_t resolved : 1 = 0;
  // The name is not ASCII: the parse keeps its case folding aside.
  std::uint32_t folded : 1 = 0;
};

}  // namespace qzb_template

class QzbTemplateImpl final : public QzbTemplate {
 public:
  explicit QzbTemplateImpl(QzbTemplateValueCB* callback);

  QzbString getVariable(int index, bool* isList, QzbString* error) override;
  int getVariableCount() override;
  void release() override;
  QzbString render(QzbString* error) override;
  bool parse(const QzbString& text, QzbString* error) override;

 private:
  void reset();
  std::string_view nameOf(const qzb_template::Variable& variable) const;
  // The variable's value through the callback on first use; false with *error set when the
  // callback failed or memory for the name is short.
  bool resolve(qzb_template::Variable* variable, QzbString* error);
  // Sets name_ to the variable's name for the callback.
  bool setName(const qzb_template::Variable& variable);
  // Resolves the values in text order (logging each token when tracing) and measures the
  // output; false with *error set when a value cannot be had.
  bool measure(bool tracing, QzbString* error);
  // Sorts the variables by case-insensitive name for getVariable, once per parse.
  bool sortNames(QzbString* error);

  qzLogger* logger_;
  QzbTemplateValueCB* callback_;
  QzbString text_;
  // The name handed to the callback, one record reused from name to name.
  QzbString name_;
  std::vector<qzb_template::Token> tokens_;
  std::vector<qzb_template::Variable> variables_;
  // Variable indices in case-insensitive name order; empty until getVariable asks.
  std::vector<std::uint32_t> nameOrder_;
  // Bytes and characters of the literal pieces, and whether a piece may join a character
  // left open before it (then the output's characters are counted at the end).
  std::uint64_t literalBytes_ = 0;
  std::uint64_t literalCharacters_ = 0;
  bool piecesMayJoin_ = false;
  // The output's size once every value is known: bytes, characters (counted at the end
  // when literal pieces may join; rendering checks the values as it copies them), and
  // whether any piece makes it non-null.
  struct Measure {
    std::uint64_t bytes = 0;
    std::uint64_t characters = 0;
    bool recount = false;
    bool anyPiece = false;
    bool known = false;
  };
  Measure measured_;
};
