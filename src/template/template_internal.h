// The template implementation behind qzbCreateBasicTemplate: a parsed template is a list of
// tokens (literal pieces and variable references) in text order plus a table of variables
// ordered by case-insensitive name.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "qzbase/string.h"
#include "qzbase/template.h"

struct qzLogger;
class QzbTemplateImpl;

// One variable of a parsed template; the value is cached once resolved, until the next
// parse.
struct TemplateVariable {
  bool resolved = false;
  bool list = false;
  QzbString value;
};

class TemplateToken {
 public:
  TemplateToken(qzLogger* logger, QzbTemplateImpl* owner) : logger_(logger), owner_(owner) {}
  TemplateToken(const TemplateToken&) = delete;
  TemplateToken& operator=(const TemplateToken&) = delete;

  // Appends the token's contribution; false with *error set (and the output null when
  // the append itself failed).
  virtual bool appendTo(QzbString* output, QzbString* error) = 0;
  virtual ~TemplateToken() = default;
  virtual void setText(const QzbString& text) { text_ = text; }

  const QzbString& text() const { return text_; }

 protected:
  // Appends `piece` after logging it; a failed append nulls the output and sets message 444.
  bool appendLogged(const QzbString& piece, QzbString* output, QzbString* error);

  qzLogger* logger_;
  QzbTemplateImpl* owner_;
  QzbString text_;
};

// Literal text, copied as it stands.
class TokenConstant final : public TemplateToken {
 public:
  explicit TokenConstant(QzbTemplateImpl* owner);
  bool appendTo(QzbString* output, QzbString* error) override;
};

// A variable reference; its text is the variable's name.
class TokenVariable final : public TemplateToken {
 public:
  explicit TokenVariable(QzbTemplateImpl* owner);
  bool appendTo(QzbString* output, QzbString* error) override;

 private:
  // The record found by the first lookup; records and tokens live until the same reset.
  TemplateVariable* variable_ = nullptr;
};

class QzbTemplateImpl final : public QzbTemplate {
 public:
  explicit QzbTemplateImpl(QzbTemplateValueCB* callback);
  ~QzbTemplateImpl();

  QzbString getVariable(int index, bool* isList, QzbString* error) override;
  int getVariableCount() override;
  void release() override;
  QzbString render(QzbString* error) override;
  bool parse(const QzbString& text, QzbString* error) override;

  // The record of a variable; null with *error set when the name is not in the table.
  TemplateVariable* findVariable(const QzbString& name, QzbString* error);
  // The variable's value, fetched through the callback on first use; null when the
  // callback failed (*error set).
  const QzbString* resolveVariable(const QzbString& name, TemplateVariable* variable,
                                   QzbString* error);
  // Whether any template logger traces (level 2); taken once per render, so that tokens
  // skip their log calls cheaply when none does.
  bool tracing() const { return tracing_; }
  // The size of the last rendered text, which the next render's output starts with.
  unsigned int renderedBytes() const { return renderedBytes_; }

 private:
  using VariableTable = std::map<QzbString, TemplateVariable, QzbStringLessInsensitive>;

  void reset();

  qzLogger* logger_;
  QzbTemplateValueCB* callback_;
  bool tracing_ = false;
  unsigned int renderedBytes_ = 0;
  QzbString text_;
  std::vector<std::unique_ptr<TemplateToken>> tokens_;
  VariableTable variables_;
};
