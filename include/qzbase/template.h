/// @file
/// Templates: texts with named placeholders, filled through a caller's callback.
///
/// Placeholders are written {name} or [name] (the square form marks a list variable);
/// "{{", "[[", "}}" and "]]" stand for one delimiter. Names compare without regard to case
/// and may occur once in a template. Values are fetched lazily, at most once per parse, and
/// inserted as they stand: a value that looks like a placeholder is never expanded.
///
/// Calling order: parse, then any number of getVariableCount, getVariable and render, then
/// parse again or release. A template is used by one thread at a time.
///
/// Example:
/// @code
/// QzbString error;
/// QzbTemplate* page = qzbCreateBasicTemplate(&values, &error);  // values: a QzbTemplateValueCB
/// if (page != nullptr && page->parse(text, &error)) {
///   QzbString out = page->render(&error);   // "{name}" replaced by the callback's value
/// }
/// if (page != nullptr) page->release();
/// @endcode
#pragma once

#include "qzbase/defs.h"
#include "qzbase/string.h"

/// Supplied by the caller: stores the variable's value and returns true, or sets *error
/// and returns false.
class QZB_EXPORT QzbTemplateValueCB {
 public:
  /// Stores the value of variable `name` in *value and returns true, or sets *error and returns
  /// false.
  virtual bool getValue(const QzbString& name, QzbString* value, QzbString* error) = 0;

 protected:
  ~QzbTemplateValueCB() = default;
};

/// A parsed template: its variables and its rendering.
class QZB_EXPORT QzbTemplate {
 public:
  QzbTemplate() = default;
  /// Nothing is copied: a template is made by qzbCreateBasicTemplate.
  QzbTemplate(const QzbTemplate&) {}
  /// Nothing is copied: a template is made by qzbCreateBasicTemplate.
  QzbTemplate& operator=(const QzbTemplate&) { return *this; }

  /// The index-th variable in case-insensitive name order, and whether it was written with
  /// square brackets; out of range: a null string and *error set.
  virtual QzbString getVariable(int index, bool* isList, QzbString* error) = 0;
  /// The number of distinct variables.
  virtual int getVariableCount() = 0;
  /// Destroys the template.
  virtual void release() = 0;
  /// The rendered text; a null string on failure (with *error set) and for a template
  /// without tokens.
  virtual QzbString render(QzbString* error) = 0;
  /// Parses a template text; false with *error set leaves no tokens and no variables.
  virtual bool parse(const QzbString& text, QzbString* error) = 0;

 protected:
  ~QzbTemplate() = default;
};

/// A new, empty template that asks `callback` (may be null: values stay null) for values;
/// *error is set null. Null with *error set when memory cannot be had. The caller gives the
/// template back with release(); the callback stays the caller's.
QZB_EXPORT QzbTemplate* qzbCreateBasicTemplate(QzbTemplateValueCB* callback, QzbString* error);
