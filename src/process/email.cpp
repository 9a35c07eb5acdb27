// QzbEmail: composes the MIME message file through the file services and sends it with the
// mail command through the process services.
#include "qzbase/email.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chr/uchar.h"
#include "platform/crypto/base64.h"
#include "platform/fio/fio.h"
#include "platform/fio/fio_file.h"
#include "platform/sys/proc.h"
#include "qzbase/messages.h"
#include "src/core/message_ids.h"
#include "src/core/owned_handle.h"
#include "src/process/shell_word.h"

namespace {

constexpr const char* kSource = "src/qzbemail";
constexpr const char* kLineEnd = "\r\n";
constexpr int kPathSize = 1024;
// 57 bytes give one Base64 line of 76 characters.
constexpr int kBlockBytes = 57;
constexpr int kLineCharacters = 76;
constexpr int kMailWaitSeconds = 10;
constexpr const char* kOnlyWhiteSpace = "(white space only)";
// The longest line that a mail may hold, without its CR LF.
constexpr std::size_t kMaxLineCharacters = 998;

// True for a byte that must not stand in a header line as it is: the control characters
// but the tab, and DEL.
bool isControl(unsigned char c) {
  return (c < 0x20 && c != '\t') || c == 0x7F;
}

// True when the text must be written as encoded words: a byte that is not printable ASCII
// (the tab aside), or "=?", which a reader would take for the start of an encoded word.
bool needsEncodedWords(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (isControl(byte) || byte > 0x7F) return true;
  }
  return text.find("=?") != std::string_view::npos;
}

// The text as encoded words (RFC 2047) separated by one space, each of at most 64
// characters and holding whole UTF-8 characters, so that each fits a folded line of 76.
std::string encodedWords(std::string_view text) {
  constexpr std::size_t kWordBytes = 39;  // 52 Base64 characters, with "=?UTF-8?B?" "?=" 64
  std::string words;
  char encoded[kWordBytes / 3 * 4 + 1];
  std::size_t at = 0;
  do {
    std::size_t count = text.size() - at < kWordBytes ? text.size() - at : kWordBytes;
    // Back to the start of a character: a continuation byte is 10xxxxxx.
    while (count > 0 && at + count < text.size() &&
           (static_cast<unsigned char>(text[at + count]) & 0xC0) == 0x80) {
      --count;
    }
    if (count == 0) count = text.size() - at < kWordBytes ? text.size() - at : kWordBytes;
    qzs_b64_encode(text.data() + at, static_cast<std::int64_t>(count), encoded, sizeof encoded);
    if (!words.empty()) words += ' ';
    words += "=?UTF-8?B?";
    words += encoded;
    words += "?=";
    at += count;
  } while (at < text.size());
  return words;
}

// One header line in the making, folded (RFC 5322) before a space wherever the line would
// grow past 76 characters: the reader removes the CR LF again when it unfolds the line.
class FoldedHeader {
 public:
  explicit FoldedHeader(std::string_view name) : text_(name) { text_ += ':'; }

  // Appends the piece; one that begins with a space may start a folded line.
  void add(std::string_view piece) {
    if (!piece.empty() && piece[0] == ' ' && pieces_ > 0 &&
        text_.size() - lineStart_ + piece.size() > kFoldedLineCharacters) {
      text_ += kLineEnd;
      lineStart_ = text_.size();
    }
    text_ += piece;
    ++pieces_;
  }
  // Appends " " and the text folded before its spaces; false when the text needs encoded
  // words instead (not plain ASCII, white space first, or a word too long for any line).
  bool addPlainText(std::string_view value) {
    // A reader drops the white space that begins a value: only encoded words keep it.
    if (needsEncodedWords(value) || value.starts_with(' ') || value.starts_with('\t')) {
      return false;
    }
    addFoldedWords(value);
    return fitsLines();
  }
  // Appends " " and the text as it is, folded before its spaces.
  void addFoldedWords(std::string_view value) {
    add(" ");
    std::size_t at = 0;
    while (at < value.size()) {
      std::size_t end = value.find_first_not_of(' ', at);
      end = end == std::string_view::npos ? value.size() : value.find(' ', end);
      if (end == std::string_view::npos) end = value.size();
      const std::string_view piece = value.substr(at, end - at);
      if (at == 0 || (end == value.size() && piece.find_first_not_of(' ') == std::string::npos)) {
        text_ += piece;  // the first word stays after the colon, trailing spaces on their line
      } else {
        add(piece);
      }
      at = end;
    }
  }
  // Whether every line is within the 998 characters that mail servers take.
  bool fitsLines() const { return longestLine() <= kMaxLineCharacters; }
  // Appends encoded words, separated by spaces, one piece each.
  void addEncodedWords(std::string_view words) {
    std::size_t at = 0;
    while (at < words.size()) {
      std::size_t end = words.find(' ', at);
      if (end == std::string_view::npos) end = words.size();
      add(std::string(" ").append(words.substr(at, end - at)));
      at = end + 1;
    }
  }
  const std::string& text() const { return text_; }

 private:
  std::size_t longestLine() const {
    std::size_t longest = 0;
    for (std::size_t at = 0; at <= text_.size();) {
      std::size_t end = text_.find(kLineEnd, at);
      if (end == std::string::npos) end = text_.size();
      longest = end - at > longest ? end - at : longest;
      at = end + 2;
    }
    return longest;
  }

  static constexpr std::size_t kFoldedLineCharacters = 76;
  std::string text_;
  std::size_t lineStart_ = 0;
  int pieces_ = 0;
};

// The addresses of a list, split at the commas that stand outside quotes, angle brackets
// and comments, each without the spaces around it.
std::vector<std::string_view> splitAddresses(std::string_view list) {
  std::vector<std::string_view> addresses;
  const auto keep = [&addresses](std::string_view address) {
    const std::size_t first = address.find_first_not_of(" \t");
    addresses.push_back(first == std::string_view::npos
                            ? std::string_view()
                            : address.substr(first, address.find_last_not_of(" \t") + 1 - first));
  };
  char closing = 0;
  std::size_t start = 0;
  for (std::size_t at = 0; at < list.size(); ++at) {
    const char c = list[at];
    if (closing == '"' && c == '\\') {
      ++at;
    } else if (closing != 0) {
      if (c == closing) closing = 0;
    } else if (c == '"' || c == '<' || c == '(') {
      closing = c == '"' ? '"' : c == '<' ? '>' : ')';
    } else if (c == ',') {
      keep(list.substr(start, at - start));
      start = at + 1;
    }
  }
  // The last address, also when a quote, bracket or comment is left open: it is kept as
  // written rather than lost.
  keep(list.substr(std::min(start, list.size())));
  return addresses;
}

// A display name that needs encoding, without its surrounding quotes and their escapes.
std::string unquotedName(std::string_view name) {
  if (name.size() < 2 || name.front() != '"' || name.back() != '"') return std::string(name);
  std::string plain;
  for (std::size_t at = 1; at + 1 < name.size(); ++at) {
    if (name[at] == '\\' && at + 2 < name.size()) ++at;
    plain += name[at];
  }
  return plain;
}

// Whether the text holds a byte that must not stand in a header line as it is.
bool holdsControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return isControl(static_cast<unsigned char>(c)); });
}

// An address header: each display name that is not plain ASCII becomes encoded words, the
// addresses themselves stay as they are (an encoded word is never an address).
FoldedHeader addressHeader(const char* name, std::string_view list) {
  FoldedHeader line(name);
  const std::vector<std::string_view> addresses = splitAddresses(list);
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i > 0) line.add(",");
    const std::string_view address = addresses[i];
    if (address.empty()) {
      if (addresses.size() == 1) line.add(" ");  // an empty value stays empty
      continue;
    }
    const std::size_t angle = address.rfind('<');
    if (angle == std::string_view::npos || address.back() != '>' || angle == 0) {
      line.addFoldedWords(address);
      continue;
    }
    std::string_view displayName = address.substr(0, angle);
    displayName = displayName.substr(0, displayName.find_last_not_of(" \t") + 1);
    if (needsEncodedWords(displayName)) {
      line.addEncodedWords(encodedWords(unquotedName(displayName)));
    } else {
      line.addFoldedWords(displayName);
    }
    line.add(std::string(" ").append(address.substr(angle)));
  }
  return line;
}

// A file name that can stand between double quotes: printable ASCII without '"' and '\'.
bool isPlainFileName(const char* name) {
  for (const char* p = name; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return false;
  }
  return true;
}

// The RFC 2231 form of a parameter value: UTF-8'' and every byte that is not an
// attribute character as %XX.
std::string extendedParameterValue(const char* value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr const char* kSpecials = "*'%()<>@,;:\\\"/[]?=";
  std::string encoded = "UTF-8''";
  for (const char* p = value; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c > 0x20 && c < 0x7F && std::strchr(kSpecials, c) == nullptr) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

std::string shellWord(const char* text) {
  std::string word;
  appendShellWord(word, text, ShellQuoting::kLiteral);
  return word;
}

bool isPlaceholder(const char* p) {
  return p[0] == '%' && (p[1] == 'T' || p[1] == 'B');
}

// The command template with every "%T" and "%B" replaced by `to` and `path` as literal
// shell words, in one pass, so that a value is never scanned again. A placeholder wrapped
// in quotes of its own is replaced with them; one inside a longer quoted text closes the
// quotes around the word and opens them again. False, with the placeholder in `refused`,
// when one stands where the shell would read its value again and could run it: inside
// $(...), `...` or ${...}, or after a backslash or a "$".
bool fillTemplate(const char* commandTemplate, const char* to, const char* path, std::string& line,
                  std::string& refused) {
  // The open constructs, innermost last: '"' a double-quoted text, '(' a command
  // substitution or a parenthesis within one, '`' a backtick substitution, '{' a parameter
  // expansion.
  std::vector<char> open;
  bool singleQuoted = false;
  const auto inDoubleQuotes = [&] { return !open.empty() && open.back() == '"'; };
  const auto substituted = [&] {
    return std::any_of(open.begin(), open.end(), [](char c) { return c != '"'; });
  };
  const auto refuse = [&](const char* placeholder) {
    refused.assign(placeholder, 2);
    return false;
  };
  for (const char* p = commandTemplate; *p != '\0';) {
    const char c = *p;
    if (singleQuoted) {
      if (isPlaceholder(p)) {
        if (substituted()) return refuse(p);
        line += "'" + shellWord(p[1] == 'T' ? to : path) + "'";
        p += 2;
        continue;
      }
      singleQuoted = c != '\'';
      line += *p++;
      continue;
    }
    const bool quoteFirst = (p[1] == '\'' || p[1] == '"') && isPlaceholder(p + 2);
    if ((c == '\\' || c == '$') && (isPlaceholder(p + 1) || (c == '$' && quoteFirst))) {
      return refuse(isPlaceholder(p + 1) ? p + 1 : p + 2);
    }
    const bool wrapped =
        !inDoubleQuotes() && (c == '\'' || c == '"') && isPlaceholder(p + 1) && p[3] == c;
    if (wrapped || isPlaceholder(p)) {
      const char* placeholder = wrapped ? p + 1 : p;
      if (substituted()) return refuse(placeholder);
      const std::string word = shellWord(placeholder[1] == 'T' ? to : path);
      line += wrapped || !inDoubleQuotes() ? word : '"' + word + '"';
      p += wrapped ? 4 : 2;
      continue;
    }
    const char innermost = open.empty() ? 0 : open.back();
    if (c == '\\') {
      line += *p++;  // the escaped character opens or closes nothing
      if (*p == '\0') break;
    } else if (c == '\'' && !inDoubleQuotes()) {
      singleQuoted = true;
    } else if (c == '"') {
      if (innermost == '"') {
        open.pop_back();
      } else {
        open.push_back('"');
      }
    } else if (c == '`') {
      if (innermost == '`') {
        open.pop_back();
      } else {
        open.push_back('`');
      }
    } else if (c == '$' && (p[1] == '(' || p[1] == '{')) {
      open.push_back(p[1]);
      line += *p++;
    } else if (c == '(' && innermost == '(') {
      open.push_back('(');
    } else if ((c == ')' && innermost == '(') || (c == '}' && innermost == '{')) {
      open.pop_back();
    }
    line += *p++;
  }
  return true;
}

// True when a text part cannot be written as it is into a 7bit part: it holds a line that a
// reader would take for a boundary, a CR or LF that is not one CR LF pair, a line of a lone
// dot (the end of the data where a mail program does not escape it) or a line over 998
// characters.
bool needsEncoding(std::string_view text, std::string_view boundary) {
  std::size_t lineStart = 0;
  for (std::size_t at = 0;; ++at) {
    const bool atEnd = at == text.size();
    if (!atEnd && text[at] != '\r' && text[at] != '\n') continue;
    const std::string_view line = text.substr(lineStart, at - lineStart);
    if (line.size() > kMaxLineCharacters || line == "." ||
        (line.starts_with("--") && line.substr(2).starts_with(boundary))) {
      return true;
    }
    if (atEnd) return false;
    if (text[at] == '\n' || at + 1 == text.size() || text[at + 1] != '\n') return true;
    lineStart = ++at + 1;
  }
}

void appendLines(std::string& out, const char* run, std::size_t length) {
  for (std::size_t at = 0; at < length; at += kLineCharacters) {
    const std::size_t count = length - at < kLineCharacters ? length - at : kLineCharacters;
    if (at > 0) out += kLineEnd;
    out.append(run + at, count);
  }
}

using OpenFile = OwnedHandle<np_fio_file, np_fio_close>;
using ProcessHandle = OwnedHandle<np_proc, np_proc_destroy>;

}  // namespace

struct QzbEmail::State {
  bool deleteFiles = true;
  bool keepMailFile = false;
  QzbString errorMessage;
  QzbString commandTemplate;
  QzbString to;
  QzbString from;
  QzbString subject;
  std::vector<QzbString> messages;
  std::vector<QzbString> attachments;
  QzbString boundary;
  QzbString temporaryDirectory;
  char mailPath[kPathSize] = "";
  char outputPath[kPathSize] = "";
  np_fio_file* mailFile = nullptr;
  np_fio_file* outputFile = nullptr;
  int exitCode = 0;

  // Closes both files and removes them, unless a mail command still running may read them
  // (or the caller keeps the message file).
  void releaseFiles() {
    np_fio_close(mailFile);
    np_fio_close(outputFile);
    mailFile = outputFile = nullptr;
    if (deleteFiles) {
      if (mailPath[0] != '\0' && !keepMailFile) np_fio_unlink(mailPath);
      if (outputPath[0] != '\0') np_fio_unlink(outputPath);
    }
    mailPath[0] = outputPath[0] = '\0';
    deleteFiles = true;
  }
  // Rewinds the file and cuts it there; false with the message stored on failure.
  bool empty(np_fio_file* file, const char* path) {
    if (np_fio_seek64(file, 0, NP_FIO_SEEK_SET) == -1) {
      errorMessage = qzbMessage(kSource, qzbmsg::base::kRewindFailed, path);
      return false;
    }
    if (np_fio_trunc(file) != 0) {
      errorMessage = qzbMessage(kSource, qzbmsg::base::kTruncateFailed, path);
      return false;
    }
    return true;
  }
  // Writes one complete header line (its folds included) and its line end.
  bool writeHeader(const char* name, const std::string& line) {
    if (np_fio_putm(mailFile, line.c_str(), kLineEnd, nullptr) < 0) {
      errorMessage = qzbMessage(kSource, qzbmsg::base::kMailHeaderWriteFailed, name, line.c_str());
      return false;
    }
    return true;
  }
  // Writes an address header: a value with a line break is refused, since no encoding
  // could make it one address, and so is one with another control character, which an
  // address cannot hold either.
  bool writeAddresses(const char* name, const char* value) {
    if (holdsControlCharacter(value)) {
      errorMessage = qzbMessage(kSource, qzbmsg::base::kMailAddressLineBreak, name);
      return false;
    }
    try {
      const FoldedHeader line = addressHeader(name, value);
      if (!line.fitsLines()) {
        errorMessage = qzbMessage(kSource, qzbmsg::base::kMailAddressTooLong, name);
        return false;
      }
      return writeHeader(name, line.text());
    } catch (const std::bad_alloc&) {
      errorMessage = qzbMessage(kSource, qzbmsg::base::kOutOfMemory);
      return false;
    }
  }
  bool createFile(const char* prefix, char* path, np_fio_file** handle) {
    const int error = np_fio_tmpfile(temporaryDirectory.asCstr(), prefix, path, kPathSize, handle);
    if (error == 0) return true;
    const char* description = np_fio_errdesc(error);
    errorMessage =
        qzbMessage(kSource, qzbmsg::base::kTemporaryFileFailed, error, temporaryDirectory.asCstr(),
                   description != nullptr ? description : "");
    return false;
  }
};

QzbEmail::QzbEmail() : state_(new (std::nothrow) State) {}

QzbEmail::~QzbEmail() {
  if (state_ == nullptr) return;
  state_->releaseFiles();
  delete state_;
}

void QzbEmail::setTo(QzbString to) {
  if (state_ != nullptr) state_->to = to;
}

void QzbEmail::setFrom(QzbString from) {
  if (state_ != nullptr) state_->from = from;
}

void QzbEmail::setSubject(QzbString subject) {
  if (state_ != nullptr) state_->subject = subject;
}

void QzbEmail::addMessage(QzbString text) {
  if (state_ == nullptr) return;
  try {
    state_->messages.push_back(text);
  } catch (const std::bad_alloc&) {
  }
}

void QzbEmail::addAttachment(QzbString path) {
  if (state_ == nullptr) return;
  try {
    state_->attachments.push_back(path);
  } catch (const std::bad_alloc&) {
  }
}

void QzbEmail::clearMessages() {
  if (state_ != nullptr) state_->messages.clear();
}

void QzbEmail::clearAttachments() {
  if (state_ != nullptr) state_->attachments.clear();
}

void QzbEmail::keepEmailFile() {
  if (state_ != nullptr) state_->keepMailFile = true;
}

QzbString QzbEmail::getEmailFile() {
  QzbString path;
  if (state_ != nullptr) path.assign(state_->mailPath);
  return path;
}

QzbString QzbEmail::getErrorMessage() {
  return state_ != nullptr ? state_->errorMessage : QzbString();
}

int QzbEmail::getExitCode() {
  return state_ != nullptr ? state_->exitCode : 0;
}

bool QzbEmail::writeTo() {
  if (state_ == nullptr) return false;
  if (state_->to.isNull()) {
    state_->errorMessage = qzbMessage(kSource, qzbmsg::base::kMailWithoutReceiver);
    return false;
  }
  return state_->writeAddresses("To", state_->to.asCstr());
}

bool QzbEmail::writeFrom() {
  if (state_ == nullptr) return false;
  if (state_->from.isNull()) return true;
  return state_->writeAddresses("From", state_->from.asCstr());
}

bool QzbEmail::writeSubject() {
  if (state_ == nullptr) return false;
  if (state_->subject.isNull()) {
    state_->errorMessage = qzbMessage(kSource, qzbmsg::base::kMailWithoutSubject);
    return false;
  }
  return writeValue(QzbString("Subject", true), state_->subject);
}

bool QzbEmail::writeValue(QzbString name, QzbString value) {
  if (state_ == nullptr) return false;
  try {
    FoldedHeader line(name.asCstr());
    if (!line.addPlainText(value.asCstr())) {
      const QzbString words = encodeHeaderValue(value);
      if (words.isNull()) return false;
      line = FoldedHeader(name.asCstr());
      line.addEncodedWords(words.asCstr());
    }
    return state_->writeHeader(name.asCstr(), line.text());
  } catch (const std::bad_alloc&) {
    state_->errorMessage = qzbMessage(kSource, qzbmsg::base::kOutOfMemory);
    return false;
  }
}

int QzbEmail::scanStr(QzbString text, int* nonAscii) {
  int ascii = 1;
  const char* p = text.asCstr();
  while (*p != '\0') {
    int length = 0;
    if (np_uchar_isascii(p, &length) == 0) ascii = 0;
    p += length > 0 ? length : 1;
  }
  if (nonAscii != nullptr) *nonAscii = ascii != 0 ? 0 : 1;
  return static_cast<int>(p - text.asCstr());
}

QzbString QzbEmail::encodeBody(QzbString text) {
  const char* bytes = text.asCstr();
  const std::int64_t size = static_cast<std::int64_t>(std::strlen(bytes));
  const std::int64_t length = qzs_b64_encode(bytes, size, nullptr, 0);
  char* encoded = new (std::nothrow) char[length + 1];
  QzbString result;
  if (encoded != nullptr && qzs_b64_encode(bytes, size, encoded, length + 1) >= 0) {
    result.assign(encoded);
  }
  delete[] encoded;
  if (result.isNull() && state_ != nullptr) {
    state_->errorMessage = qzbMessage(kSource, qzbmsg::base::kOutOfMemory);
  }
  return result;
}

QzbString QzbEmail::encodeHeaderValue(QzbString value) {
  QzbString result;
  try {
    result.assign(encodedWords(value.asCstr()).c_str());
  } catch (const std::bad_alloc&) {
  }
  if (result.isNull() && state_ != nullptr) {
    state_->errorMessage = qzbMessage(kSource, qzbmsg::base::kOutOfMemory);
  }
  return result;
}

bool QzbEmail::writeMultipartHeader() {
  if (state_ == nullptr) return false;
  if (np_fio_putm(state_->mailFile, "Content-Type: multipart/mixed; boundary=\"",
                  state_->boundary.asCstr(), "\"", kLineEnd, "MIME-version: 1.0", kLineEnd,
                  kLineEnd, "This is a multi-part message in MIME format.", kLineEnd,
                  nullptr) < 0) {
    state_->errorMessage = qzbMessage(kSource, qzbmsg::base::kMailBodyWriteFailed);
    return false;
  }
  return true;
}

bool QzbEmail::writeBoundary(bool last) {
  if (state_ == nullptr) return false;
  if (np_fio_putm(state_->mailFile, "--", state_->boundary.asCstr(), last ? "--" : "", kLineEnd,
                  nullptr) < 0) {
    state_->errorMessage = qzbMessage(kSource, qzbmsg::base::kMimeBoundaryWriteFailed);
    return false;
  }
  return true;
}

bool QzbEmail::writeMessage(int index) {
  if (state_ == nullptr || index < 0 || index >= static_cast<int>(state_->messages.size())) {
    return false;
  }
  const QzbString& text = state_->messages[static_cast<std::size_t>(index)];
  int nonAscii = 0;
  scanStr(text, &nonAscii);
  const bool encode = nonAscii != 0 || needsEncoding(text.asCstr(), state_->boundary.asCstr());
  std::string body;
  try {
    if (!encode) {
      body = text.asCstr();
    } else {
      const QzbString encoded = encodeBody(text);
      if (encoded.isNull()) return false;
      // Lines of 76, as for attachments: a mail server may refuse a longer line.
      appendLines(body, encoded.asCstr(), encoded.cStrSize() - 1);
    }
  } catch (const std::bad_alloc&) {
    state_->errorMessage = qzbMessage(kSource, qzbmsg::base::kOutOfMemory);
    return false;
  }
  writeBoundary(false);
  if (np_fio_putm(state_->mailFile,
                  "Content-Type: text/plain; charset=", nonAscii == 0 ? "US-ASCII" : "UTF-8",
                  kLineEnd, "Content-Transfer-Encoding: ", encode ? "base64" : "7bit", kLineEnd,
                  kLineEnd, body.c_str(), kLineEnd, nullptr) < 0) {
    state_->errorMessage = qzbMessage(kSource, qzbmsg::base::kMailBodyWriteFailed);
    return false;
  }
  return true;
}

bool QzbEmail::writeAttachment(int index) {
  if (state_ == nullptr || index < 0 || index >= static_cast<int>(state_->attachments.size())) {
    return false;
  }
  const char* path = state_->attachments[static_cast<std::size_t>(index)].asCstr();
  OpenFile attachment;
  const int opened = np_fio_open(path, NP_FIO_EXISTING | NP_FIO_READ, &attachment.handle);
  if (opened != 0) {
    const char* description = np_fio_errdesc(opened);
    state_->errorMessage = qzbMessage(kSource, qzbmsg::base::kFileOperationFailed,
                                      description != nullptr ? description : "");
    return false;
  }
  char name[kPathSize];
  np_fio_pparse(path, nullptr, 0, name, sizeof name);
  std::string disposition;
  try {
    disposition = isPlainFileName(name) ? std::string("filename=\"") + name + "\""
                                        : "filename*=" + extendedParameterValue(name);
  } catch (const std::bad_alloc&) {
    state_->errorMessage = qzbMessage(kSource, qzbmsg::base::kOutOfMemory);
    return false;
  }
  writeBoundary(false);
  if (np_fio_putm(state_->mailFile, "Content-Type: application/octet-stream", kLineEnd,
                  "Content-Transfer-Encoding: base64", kLineEnd,
                  "Content-Disposition: attachment; ", disposition.c_str(), kLineEnd, kLineEnd,
                  nullptr) < 0) {
    state_->errorMessage = qzbMessage(kSource, qzbmsg::base::kMailBodyWriteFailed);
    return false;
  }
  // Blocks of 57 bytes, each one line of Base64; many blocks are read and written at once.
  constexpr int kBlocks = 1024;
  std::vector<unsigned char> input;
  std::vector<char> output;
  try {
    input.resize(kBlockBytes * kBlocks);
    output.resize((kLineCharacters + 2) * kBlocks + 1);
  } catch (const std::bad_alloc&) {
    state_->errorMessage = qzbMessage(kSource, qzbmsg::base::kOutOfMemory);
    return false;
  }
  for (;;) {
    const std::int64_t got =
        np_fio_getb(attachment.handle, input.data(), static_cast<std::int64_t>(input.size()));
    if (got < 0) {
      state_->errorMessage = qzbMessage(kSource, qzbmsg::base::kReadFailed, "");
      return false;
    }
    if (got == 0) return true;
    char* out = output.data();
    for (std::int64_t at = 0; at < got; at += kBlockBytes) {
      const std::int64_t block = got - at < kBlockBytes ? got - at : kBlockBytes;
      const std::int64_t length =
          qzs_b64_encode(input.data() + at, block, out, kLineCharacters + 1);
      out += length;
      *out++ = '\r';
      *out++ = '\n';
    }
    if (np_fio_putb(state_->mailFile, output.data(), out - output.data()) < 0) {
      state_->errorMessage = qzbMessage(kSource, qzbmsg::base::kMailBodyWriteFailed);
      return false;
    }
  }
}

bool QzbEmail::writeBody() {
  if (state_ == nullptr) return false;
  if (state_->messages.empty() && state_->attachments.empty()) return true;
  // A failed step leaves its message and writing goes on; only an attachment stops it. The
  // result tells whether every step succeeded, so that an incomplete mail is never sent.
  bool complete = writeMultipartHeader();
  for (int i = 0; i < static_cast<int>(state_->messages.size()); ++i) {
    complete = writeMessage(i) && complete;
  }
  for (int i = 0; i < static_cast<int>(state_->attachments.size()); ++i) {
    if (!writeAttachment(i)) return false;
  }
  return writeBoundary(true) && complete;
}

bool QzbEmail::writeEmailTextFile() {
  if (state_ == nullptr) return false;
  if (!writeTo() || !writeFrom() || !writeSubject() || !writeBody()) return false;
  const int closed = np_fio_close(state_->mailFile);
  state_->mailFile = nullptr;
  if (closed != 0) {
    state_->errorMessage = qzbMessage(kSource, qzbmsg::base::kMailBodyWriteFailed);
    return false;
  }
  return state_->empty(state_->outputFile, state_->outputPath);
}

bool QzbEmail::initialize(QzbString temporaryDirectory, QzbString commandTemplate) {
  if (state_ == nullptr) return false;
  State& s = *state_;
  s.temporaryDirectory = temporaryDirectory;
  s.commandTemplate = commandTemplate;
  s.exitCode = 0;
  s.boundary = QzbString("QZ_EMAIL_00", true);
  s.messages.clear();
  s.attachments.clear();
  // Nothing could reach the files of an earlier initialize any more.
  s.releaseFiles();
  return s.createFile("cmd_email", s.mailPath, &s.mailFile) &&
         s.createFile("cmd_email", s.outputPath, &s.outputFile);
}

bool QzbEmail::sendMail() {
  if (state_ == nullptr) return false;
  State& s = *state_;
  if (s.mailFile != nullptr && !s.empty(s.mailFile, s.mailPath)) return false;
  if (!writeEmailTextFile()) return false;

  std::string line;
  try {
    std::string refused;
    if (!fillTemplate(s.commandTemplate.asCstr(), s.to.asCstr(), s.mailPath, line, refused)) {
      s.errorMessage = qzbMessage(kSource, qzbmsg::base::kMailCommandUnsafe, refused.c_str());
      return false;
    }
  } catch (const std::bad_alloc&) {
    s.errorMessage = qzbMessage(kSource, qzbmsg::base::kOutOfMemory);
    return false;
  }
  s.commandTemplate.assign(line.c_str());

  bool result = true;
  {
    ProcessHandle process;
    const np_proc_launch launch{nullptr, nullptr, s.outputPath, nullptr};
    if (np_proc_shellexec(line.c_str(), NP_PROC_NO_INPUT | NP_PROC_CAPTURE, &launch,
                          &process.handle) != 0) {
      s.errorMessage =
          qzbMessage(kSource, qzbmsg::base::kCommandStartFailed, np_proc_geterr(process.handle));
      return false;
    }
    int state = 0;
    if (np_proc_waitfor(process.handle, kMailWaitSeconds, &state, &s.exitCode) != 0) {
      s.errorMessage =
          qzbMessage(kSource, qzbmsg::base::kCommandStatusFailed, np_proc_geterr(process.handle));
      result = false;
    } else if (state == NP_PROC_ABORTED) {
      s.errorMessage = qzbMessage(kSource, qzbmsg::base::kCommandAborted, s.exitCode);
      result = false;
    } else if (state == NP_PROC_RUNNING) {
      // A slow submission may still deliver the mail: ending it could make the caller send
      // it twice. It keeps running, and its files stay for it.
      s.deleteFiles = false;
      np_proc_detach(process.handle);
      process.handle = nullptr;
    }
  }

  // Any output of the mail command is its error report.
  np_fio_status status{};
  if (np_fio_stat(s.outputPath, &status) != 0 || status.size <= 0) return result;
  std::vector<char> buffer;
  QzbString collected("", true);
  try {
    buffer.resize(static_cast<std::size_t>(status.size) + 1);
  } catch (const std::bad_alloc&) {
    s.errorMessage = qzbMessage(kSource, qzbmsg::base::kOutOfMemory);
    return false;
  }
  bool error = false;
  while (np_fio_gets(s.outputFile, buffer.data(), static_cast<std::int64_t>(buffer.size())) > 0) {
    QzbString piece;
    piece.assign(buffer.data());
    piece.trim(false, true);
    if (collected.length() > 0) collected.append(" ", &error);
    collected.append(piece, &error);
  }
  // Output of white space alone is still a report, but one without words.
  s.errorMessage = qzbMessage(kSource, qzbmsg::base::kCommandReportedError, line.c_str(),
                              collected.length() > 0 ? collected.asCstr() : kOnlyWhiteSpace);
  return false;
}
