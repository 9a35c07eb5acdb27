// Arbitrary header values, a text part and an attachment through the mail writers. The input
// is split at zero bytes into To, From, Subject, a text part, an attachment's file name and
// its content. An address with a line break or another control character is refused; otherwise the
// composed file must keep its header fields to themselves (no value may begin a field of its own; a
// long one is folded onto lines that begin with a space), end every line with CR LF within 998
// characters, hold the text part as it is only when it keeps the line rules and cannot end
// the part, else in Base64, and the attachment in Base64 lines that give back its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_workspace.h"
#include "qzbase/email.h"
#include "qzbase/lifecycle.h"

namespace {

namespace fs = std::filesystem;

void check(bool condition) {
  if (!condition) std::abort();
}

// Base64 of `bytes`, standard alphabet with padding, as a reference.
std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return out;
}

std::string wrapped(const std::string& run) {
  std::string out;
  for (std::size_t at = 0; at < run.size(); at += 76) out += run.substr(at, 76) + "\r\n";
  return out;
}

bool isAscii(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

// Whether the text could stand in a 7bit part as it is: lines ended by CR LF only, each
// within 998 characters, none a lone dot or beginning with the boundary line "--QZ_EMAIL_00".
bool keepsLineRules(const std::string& text) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", start);
    const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    if (line.find_first_of("\r\n") != std::string::npos || line.size() > 998 || line == "." ||
        line.rfind("--QZ_EMAIL_00", 0) == 0) {
      return false;
    }
    if (end == std::string::npos) return true;
    start = end + 2;
  }
}

class Mail : public QzbEmail {
 public:
  using QzbEmail::writeEmailTextFile;
};

QzbString owned(const std::string& text) {
  QzbString s;
  s.assign(text.c_str());
  return s;
}

const FuzzWorkspace work("mail_writers_fuzz");

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* error = nullptr;
  return qzbInitialize("/opt/qz/bin/mail_writers_fuzz", &error);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestInput) return 0;
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && parts.size() < 6) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  parts.resize(6);
  const std::string& to = parts[0];
  const std::string& from = parts[1];
  const std::string& subject = parts[2];
  const std::string& message = parts[3];
  std::string name = parts[4];
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  if (name.empty() || name == "." || name == ".." || name.size() > 200) name = "attachment";
  const std::string& content = parts[5];

  const fs::path attachment = work.directory / name;
  std::ofstream(attachment, std::ios::binary) << content;
  const auto holdsControl = [](const std::string& value) {
    for (const char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return true;
    }
    return false;
  };
  const bool refusedAddress = holdsControl(to) || holdsControl(from);
  // A run without spaces near the length of a line cannot be folded onto one: such an
  // address list may be refused too.
  const auto longestWord = [](const std::string& value) {
    std::size_t longest = 0, run = 0;
    for (const char c : value) {
      run = c == ' ' ? 0 : run + 1;
      longest = run > longest ? run : longest;
    }
    return longest;
  };
  constexpr std::size_t kNearlyALine = 980;
  const bool mayRefuse = longestWord(to) >= kNearlyALine || longestWord(from) >= kNearlyALine;
  std::string file;
  bool written = false;
  {
    Mail mail;
    check(mail.initialize(owned(work.directory.string()), owned("true")));
    mail.setTo(owned(to));
    if (!from.empty()) mail.setFrom(owned(from));
    mail.setSubject(owned(subject));
    mail.addMessage(owned(message));
    mail.addAttachment(owned(attachment.string()));
    written = mail.writeEmailTextFile();
    check(!(written && refusedAddress));
    check(written || refusedAddress || mayRefuse);
    if (written) {
      std::ifstream in(mail.getEmailFile().asCstr(), std::ios::binary);
      std::ostringstream read;
      read << in.rdbuf();
      file = read.str();
    }
  }
  fs::remove(attachment);
  if (!written) return 0;

  // Every line ends in CR LF within 998 characters; header lines hold no other control
  // character.
  const std::size_t headerEnd = file.find("\r\n\r\n");
  check(headerEnd != std::string::npos);
  for (std::size_t start = 0; start < file.size();) {
    const std::size_t end = file.find("\r\n", start);
    check(end != std::string::npos && end - start <= 998);
    for (std::size_t i = start; i < end && start <= headerEnd; ++i) {
      const unsigned char c = static_cast<unsigned char>(file[i]);
      check(c == '\t' || c >= 0x20);
    }
    start = end + 2;
  }
  // The header fields: exactly To, From when given, Subject, each a line and the folded
  // lines after it, which begin with a space.
  const char* names[] = {"To:", "From:", "Subject:"};
  std::size_t at = 0;
  for (const char* header : names) {
    if (header[0] == 'F' && from.empty()) continue;
    check(file.compare(at, std::strlen(header), header) == 0);
    do {
      at = file.find("\r\n", at) + 2;
    } while (file[at] == ' ');
  }
  check(file.compare(at, 13, "Content-Type:") == 0);

  // The text part: as it is when it may stand so, else its Base64 in lines of 76.
  const bool plain = isAscii(message) && keepsLineRules(message);
  const std::string textBody = plain ? message + "\r\n" : wrapped(base64(message));
  check(file.find(
            std::string(plain ? "7bit" : "base64") + "\r\n\r\n" + textBody + "--QZ_EMAIL_00\r\n",
            at) != std::string::npos);
  // The attachment: one line per 57 bytes, then the closing boundary.
  std::string lines;
  for (std::size_t i = 0; i < content.size(); i += 57) {
    lines += base64(content.substr(i, 57)) + "\r\n";
  }
  const std::string tail = "\r\n\r\n" + lines + "--QZ_EMAIL_00--\r\n";
  check(file.size() >= tail.size() &&
        file.compare(file.size() - tail.size(), tail.size(), tail) == 0);
  return 0;
}
