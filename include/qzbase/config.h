/// @file
/// Configuration: option files edited in place, the process's option store, and an overlay
/// of a user's option file over a system one.
///
/// Example:
/// @code
/// QzbConfigFile file;
/// if (file.read(path)) {
///   file.setEntry(key, value);   // changed in place, comments kept
///   file.write(path);            // replaced whole, or not at all
/// }
/// QzbConfigOptions* options = qzbGetConfigOptions(QzbString());  // after qzbStartup
/// QzbString temp;
/// options->getOption(tempKey, &temp);
/// @endcode
#pragma once

#include "qzbase/defs.h"
#include "qzbase/string.h"

/// An option file: one "key=value" entry a line, "#" comment lines. Reading and writing back
/// keeps every line that is not an entry in its place, entries keep their position and the
/// comment line directly above them, deleted entries stay as "#-DELETED key=value" lines,
/// and new entries go at the end. Keys compare without regard to case.
///
/// What is written reads back as itself: keys, values and comments are UTF-8 and never hold
/// a line break (LF or CR) or a NUL, and a key never holds "=", begins with "#" or begins or
/// ends with white space; edits that would break these rules are refused. White space at
/// the ends of a value, and at the end of a comment, is not kept: the file's lines are read
/// trimmed, so the edits drop it as well.
class QZB_EXPORT QzbConfigFile {
 public:
  QzbConfigFile();
  ~QzbConfigFile();
  /// Copies the whole content, so the two objects are independent.
  QzbConfigFile(const QzbConfigFile& other);
  /// Copies the whole content, so the two objects are independent.
  QzbConfigFile& operator=(const QzbConfigFile& other);

  /// Adds the file's lines and entries to those already held (a later duplicate key wins).
  bool read(const QzbString& path);
  /// Replaces the file at `path` with the held lines and entries. The new content is written
  /// to a temporary file beside it and renamed over it once complete, so a failed write
  /// leaves the old file exactly as it was. The file keeps its mode; a new file is readable
  /// and writable by its owner only, since option files may hold passwords.
  bool write(const QzbString& path);
  /// Drops every line and entry held, and the error message.
  void clear();

  /// The number of entries held (deleted entries not counted).
  int getEntryCount();
  /// The entry at `index` in key order; false with both outputs null when out of range.
  bool getEntry(int index, QzbString* key, QzbString* value);
  /// The value of `key`, or null.
  QzbString getEntry(const QzbString& key);
  /// Walks the entries in key order; false past the last.
  bool getNextEntry(bool first, QzbString* key, QzbString* value);
  /// Sets the value of `key` in place, or adds the entry at the end when it is new. False
  /// when the file could not hold the key or value (see above; the error text says why),
  /// which leaves the object unchanged.
  bool setEntry(const QzbString& key, const QzbString& value);
  /// Turns the entry into a "#-DELETED key=value" line, and so the lines of its earlier
  /// duplicates, which would otherwise read as the entry again; an unknown key changes
  /// nothing.
  void deleteEntry(const QzbString& key);
  /// The comment line above the entry, without its "#"; null when it has none.
  QzbString getEntryComment(const QzbString& key);
  /// Sets or replaces the comment line directly above the entry; an empty comment removes
  /// it. False when there is no such entry or the comment would not stay on one line (the
  /// error text says why).
  bool setEntryComment(const QzbString& key, const QzbString& comment);
  /// The reason of the last failed read, write or refused edit.
  QzbString getErrorMessage();

  struct State;

 private:
  State* state_;
};

/// A named set of options; keys compare without regard to case, and entries keep the order
/// in which their keys were first set. Sets belong to the option store: never delete one.
/// Every operation is safe to call from several threads at once.
class QZB_EXPORT QzbConfigOptions {
 public:
  /// Sets the value of `key`, adding an entry at the end when it is new. Always true.
  virtual bool setOption(const QzbString& key, const QzbString& value) = 0;
  /// The entry at position `index`; false when out of range (outputs untouched). `key` may
  /// be null.
  virtual bool getOptionAt(int index, QzbString* key, QzbString* value) = 0;
  /// The value of `key`; false with `*value` null when there is none.
  virtual bool getOption(const QzbString& key, QzbString* value) = 0;
  /// Removes the entry of `key`; the later entries move up one position.
  virtual void deleteOption(const QzbString& key) = 0;
  /// The number of entries.
  virtual int getOptionCount() = 0;
  /// One option per variable of the process environment, converted to UTF-8 from the
  /// locale's character set.
  virtual void readEnvironment() = 0;
  /// One option per entry of the file, in its key order.
  virtual bool readConfigFile(QzbConfigFile& file) = 0;
  /// Every file of the directory whose name ends in "." + extension (any letter case; every
  /// file when the extension is empty), read together; false when the directory cannot be
  /// listed or one of its files cannot be read (the others are read all the same).
  virtual bool readConfigDirectory(const QzbString& directory, const QzbString& extension) = 0;
  /// The reason of the last failed readConfigDirectory.
  virtual QzbString getErrorMessage() = 0;

 protected:
  ~QzbConfigOptions() = default;
};

/// The set of that name (created empty on first use; the empty or null name is the
/// process's default option set). Names are case-sensitive.
QZB_EXPORT QzbConfigOptions* qzbGetConfigOptions(const QzbString& name);
/// Destroys the set of that name; pointers to it become invalid.
QZB_EXPORT void qzbClearConfigOptions(const QzbString& name);

/// The value as the effective-options listing shows it, with "********" for each secret.
/// The whole value is a secret when a segment of the key's name (split at "_", ".", "-", "/"
/// and where a lower-case letter meets an upper-case one; any letter case) is PASSWORD,
/// PASSWD, PASS, PWD, PASSPHRASE, SECRET, TOKEN, CREDENTIAL(S), PRIVATE or APIKEY, ends in
/// PASSWORD, PASSWD, PASS or PWD (but is not BYPASS, COMPASS, SURPASS, TRESPASS, OVERPASS), or
/// is KEY after anything but SORT, PRIMARY, FOREIGN, PARTITION, SHARD, INDEX, LOOKUP, CACHE,
/// ROUTING or PUBLIC. In any other value the text assigned by "pass=", "pwd=", "passwd=" or
/// "password=" (any letter case) up to the next ",", ";", "&" or white space is a secret
/// (for "BASE/AUTH_SERVER_LOC": up to the next "," or "/"), and so is the password of each
/// URL's "user:password@".
QZB_EXPORT QzbString qzbMaskOptionValue(const QzbString& key, const QzbString& value);

/// Edits an overlay option file over a read-only base file: the union of their keys with the
/// value of each side. An empty value removes a key from the overlay, so the base value shows
/// through; only the overlay file is ever written.
class QZB_EXPORT QzbConfigOverlay {
 public:
  QzbConfigOverlay();
  ~QzbConfigOverlay();
  /// Copies both sides, so the two objects are independent.
  QzbConfigOverlay(const QzbConfigOverlay& other);
  /// Replaces both sides by copies of the other's.
  QzbConfigOverlay& operator=(const QzbConfigOverlay& other);

  /// Reads the base file; false with the reason in getErrorMessage().
  bool readBase(const QzbString& path);
  /// Reads the overlay file; false with the reason in getErrorMessage() (a caller that
  /// treats a missing overlay file as an empty overlay checks for the file itself).
  bool readOverlay(const QzbString& path);
  /// Replaces the overlay file with the overlay's entries; the base file is never written.
  bool writeOverlay(const QzbString& path);
  /// The number of distinct keys of both sides.
  int getEntryCount();
  /// The key at `index` in key order; the value outputs are set only for the sides that have
  /// the key. False with all outputs null when out of range.
  bool getEntry(int index, QzbString* key, QzbString* baseValue, QzbString* overlayValue);
  /// Sets the overlay value of `key`; an empty value (after trimming, see QzbConfigFile)
  /// removes the key from the overlay so that the base value shows through. False when the
  /// overlay file could not hold the key or value (the error text says why).
  bool setOverlayEntry(const QzbString& key, const QzbString& value);
  /// The overlay's comment line above the entry, without its "#"; null when it has none.
  QzbString getEntryComment(const QzbString& key);
  /// Sets the overlay's comment line above the entry, copying a base-only key's value into
  /// the overlay first. False when the key is in neither file or the comment is refused (see
  /// QzbConfigFile).
  bool setEntryComment(const QzbString& key, const QzbString& comment);
  /// The reason of the last failed read, write or refused edit; null when there is none.
  QzbString getErrorMessage();

  struct State;

 private:
  State* state_;
};
