// Configuration: option files edited in place, the process's option store, and an overlay
// of a user's option file over a system one.
#pragma once

#include "qzbase/defs.h"
#include "qzbase/string.h"

// An option file: one "key=value" entry a line, "#" comment lines. Reading and writing back
// keeps every line that is not an entry in its place, entries keep their position and the
// comment line directly above them, deleted entries stay as "#-DELETED key=value" lines,
// and new entries go at the end. Keys compare without regard to case.
class QZB_EXPORT QzbConfigFile {
 public:
  QzbConfigFile();
  ~QzbConfigFile();
  QzbConfigFile(const QzbConfigFile& other);
  // Copies the whole content, so the two objects are independent.
  QzbConfigFile& operator=(const QzbConfigFile& other);

  // Adds the file's lines and entries to those already held (a later duplicate key wins).
  bool read(const QzbString& path);
  // Replaces the file at `path` with the held lines and entries. The new content is written
  // to a temporary file beside it and renamed over it once complete, so a failed write
  // leaves the old file exactly as it was. The file keeps its mode; a new file is readable
  // and writable by its owner only, since option files may hold passwords.
  bool write(const QzbString& path);
  void clear();

  int getEntryCount();
  // The entry at `index` in key order; false with both outputs null when out of range.
  bool getEntry(int index, QzbString* key, QzbString* value);
  // The value of `key`, or null.
  QzbString getEntry(const QzbString& key);
  // Walks the entries in key order; false past the last.
  bool getNextEntry(bool first, QzbString* key, QzbString* value);
  void setEntry(const QzbString& key, const QzbString& value);
  void deleteEntry(const QzbString& key);
  QzbString getEntryComment(const QzbString& key);
  void setEntryComment(const QzbString& key, const QzbString& comment);
  // The reason of the last failed read or write.
  QzbString getErrorMessage();

  struct State;

 private:
  State* state_;
};

// A named set of options; keys compare without regard to case, and entries keep the order
// in which their keys were first set. Sets belong to the option store: never delete one.
// Every operation is safe to call from several threads at once.
class QZB_EXPORT QzbConfigOptions {
 public:
  // Sets the value of `key`, adding an entry at the end when it is new. Always true.
  virtual bool setOption(const QzbString& key, const QzbString& value) = 0;
  // The entry at position `index`; false when out of range (outputs untouched). `key` may
  // be null.
  virtual bool getOptionAt(int index, QzbString* key, QzbString* value) = 0;
  // The value of `key`; false with `*value` null when there is none.
  virtual bool getOption(const QzbString& key, QzbString* value) = 0;
  virtual void deleteOption(const QzbString& key) = 0;
  virtual int getOptionCount() = 0;
  // One option per variable of the process environment, converted to UTF-8 from the
  // locale's character set.
  virtual void readEnvironment() = 0;
  // One option per entry of the file, in its key order.
  virtual bool readConfigFile(QzbConfigFile& file) = 0;
  // Every file of the directory whose name ends in "." + extension (any letter case; every
  // file when the extension is empty), read together; false when the directory cannot be
  // listed or one of its files cannot be read (the others are read all the same).
  virtual bool readConfigDirectory(const QzbString& directory, const QzbString& extension) = 0;
  // The reason of the last failed readConfigDirectory.
  virtual QzbString getErrorMessage() = 0;

 protected:
  ~QzbConfigOptions() = default;
};

// The set of that name (created empty on first use; the empty or null name is the
// process's default option set). Names are case-sensitive.
QZB_EXPORT QzbConfigOptions* qzbGetConfigOptions(const QzbString& name);
// Destroys the set of that name; pointers to it become invalid.
QZB_EXPORT void qzbClearConfigOptions(const QzbString& name);

// The value as the effective-options listing shows it. For "BASE/AUTH_SERVER_LOC" (any
// letter case) the password after the first "pass=" (any letter case), up to the next ","
// or, before any ",", "/", becomes "********". The whole value is masked for a key that
// ends in PASSWORD, PASSWD, SECRET, TOKEN or KEY or contains CREDENTIAL (any letter case).
// In every value, the password of a URL's "user:password@" is masked.
QZB_EXPORT QzbString qzbMaskOptionValue(const QzbString& key, const QzbString& value);

// Edits an overlay option file over a read-only base file: the union of their keys with the
// value of each side. An empty value removes a key from the overlay, so the base value shows
// through; only the overlay file is ever written.
class QZB_EXPORT QzbConfigOverlay {
 public:
  QzbConfigOverlay();
  ~QzbConfigOverlay();
  QzbConfigOverlay(const QzbConfigOverlay& other);
  QzbConfigOverlay& operator=(const QzbConfigOverlay& other);

  bool readBase(const QzbString& path);
  bool readOverlay(const QzbString& path);
  bool writeOverlay(const QzbString& path);
  int getEntryCount();
  // The key at `index` in key order; the value outputs are set only for the sides that have
  // the key. False with all outputs null when out of range.
  bool getEntry(int index, QzbString* key, QzbString* baseValue, QzbString* overlayValue);
  void setOverlayEntry(const QzbString& key, const QzbString& value);
  QzbString getEntryComment(const QzbString& key);
  void setEntryComment(const QzbString& key, const QzbString& comment);
  QzbString getErrorMessage();

  struct State;

 private:
  State* state_;
};
