// QzbEmail: the exact message file, the safe forms of header values, text parts, file names
// and the mail command, and sending through a mail program (the test binary, or msmtp to a
// local SMTP server).
#include "qzbase/email.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "allocation_failure.h"
#include "library_fixture.h"
#include "platform/os/os.h"
#include "test_child.h"

namespace {

namespace fs = std::filesystem;

// Gives the tests the composition alone, without a mail command.
class ComposingEmail : public QzbEmail {
 public:
  using QzbEmail::writeEmailTextFile;
};

// The file's lines, each of which must end with CR LF.
std::vector<std::string> crlfLines(const std::string& content) {
  // Only the pair CR LF ends a line, so a lone LF stays inside its line and breaks the comparison
  // with the expected text.
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < content.size()) {
    const std::size_t end = content.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF at the end of the file";
    // Without an end there is nothing to advance by, so the loop stops after reporting the
    // failure.
    if (end == std::string::npos) break;
    lines.push_back(content.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

class EmailTest : public LibraryTest {
 protected:
  void SetUp() override { LibraryTest::SetUp(); }
  void TearDown() override {
    np_os_restore();
    LibraryTest::TearDown();
  }

  fs::path makeFile(const std::string& name, const std::string& content) {
    const fs::path path = scratch_.path() / name;
    putFile(path, content);
    return path;
  }

  // Composes the mail and gives the file's lines.
  std::vector<std::string> compose(ComposingEmail& mail) {
    EXPECT_TRUE(mail.writeEmailTextFile()) << mail.getErrorMessage().asCstr();
    return crlfLines(takeFile(mail.getEmailFile().asCstr()));
  }

  // Readies a mail: initialized in the test's directory with the mail command `command`, To
  // "a@example.com" and Subject "s" (a test sets its own values over them).
  bool prepare(QzbEmail& mail, const std::string& command = "true") {
    if (!mail.initialize(owned(scratch_.path().string()), owned(command))) return false;
    mail.setTo(owned("a@example.com"));
    mail.setSubject(owned("s"));
    return true;
  }

  // A mail program: the test binary in `mode`, given `arguments` after the program.
  std::string childCommand(const std::string& mode, const std::string& arguments) {
    // A shell runs this line: the assignment in front sets the variable for this one program. The
    // program path is quoted here, but arguments go in as they are, so callers quote them.
    return "QZB_TEST_CHILD=" + mode + " " + shellQuoted(testChildPath()) + " " + arguments;
  }

  const ScratchDirectory scratch_;
};

TEST_F(EmailTest, FileOfTheExampleLineByLine) {
  ComposingEmail mail;
  ASSERT_TRUE(mail.initialize(owned(scratch_.path().string()), owned("true")));
  mail.setTo(owned("the to value"));
  mail.setSubject(owned("the subject value"));
  mail.addMessage(owned("the text"));
  mail.addAttachment(owned(makeFile("data.bin", std::string(58, 'A')).string()));
  const std::vector<std::string> expected = {
      "To: the to value",
      "Subject: the subject value",
      "Content-Type: multipart/mixed; boundary=\"QZ_EMAIL_00\"",
      "MIME-version: 1.0",
      "",
      "This is a multi-part message in MIME format.",
      "--QZ_EMAIL_00",
      "Content-Type: text/plain; charset=US-ASCII",
      "Content-Transfer-Encoding: 7bit",
      "",
      "the text",
      "--QZ_EMAIL_00",
      "Content-Type: application/octet-stream",
      "Content-Transfer-Encoding: base64",
      "Content-Disposition: attachment; filename=\"data.bin\"",
      "",
      "QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFB",
      "QQ==",
      "--QZ_EMAIL_00--",
  };
  EXPECT_EQ(compose(mail), expected);
}

TEST_F(EmailTest, HeaderLines) {
  struct Case {
    const char* name;
    bool setFrom;
    const char* from;
    const char* subject;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"no From", false, "", "Hello", {"To: a@example.com", "Subject: Hello"}},
      {"empty From", true, "", "Hello", {"To: a@example.com", "From: ", "Subject: Hello"}},
      {"non-ASCII Subject",
       true,
       "b@example.com",
       "Gr\u00f6\u00dfe",
       {"To: a@example.com", "From: b@example.com", "Subject: =?UTF-8?B?R3LDtsOfZQ==?="}},
      // A line break would begin a header of its own: the value is one encoded word.
      {"CR LF in Subject",
       false,
       "",
       "Hi\r\nBcc: victim@example.com",
       {"To: a@example.com", "Subject: =?UTF-8?B?SGkNCkJjYzogdmljdGltQGV4YW1wbGUuY29t?="}},
      {"lone LF in Subject", false, "", "x\ny", {"To: a@example.com", "Subject: =?UTF-8?B?eAp5?="}},
      {"tab stays", false, "", "a\tb", {"To: a@example.com", "Subject: a\tb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComposingEmail mail;
    ASSERT_TRUE(mail.initialize(owned(scratch_.path().string()), owned("true")));
    mail.setTo(owned("a@example.com"));
    if (c.setFrom) mail.setFrom(owned(c.from));
    mail.setSubject(owned(c.subject));
    EXPECT_EQ(compose(mail), c.lines);
  }
}

// Only display names are encoded: every address stays readable as an address.
TEST_F(EmailTest, AddressHeadersEncodeDisplayNamesOnly) {
  struct Case {
    const char* value;
    const char* line;
  };
  const Case cases[] = {
      {"J\u00f6rg <j@x.org>, b@y.org", "To: =?UTF-8?B?SsO2cmc=?= <j@x.org>, b@y.org"},
      {"\"M\u00fcller, H\" <h@x.org>", "To: =?UTF-8?B?TcO8bGxlciwgSA==?= <h@x.org>"},
      {"\"Plain, Name\" <p@x.org>,c@z.org", "To: \"Plain, Name\" <p@x.org>, c@z.org"},
      {"a@example.com", "To: a@example.com"},
      // An angle bracket or quote left open keeps the rest as written.
      {"b@y.org, Ann <a@x.org", "To: b@y.org, Ann <a@x.org"},
      {"\"Open <a@x.org>", "To: \"Open <a@x.org>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ComposingEmail mail;
    ASSERT_TRUE(mail.initialize(owned(scratch_.path().string()), owned("true")));
    mail.setTo(owned(c.value));
    mail.setSubject(owned("s"));
    EXPECT_EQ(compose(mail).at(0), c.line);
  }
}

TEST_F(EmailTest, AddressWithALineBreakOrControlCharacterIsRefused) {
  for (const bool inFrom : {false, true}) {
    for (const char* value : {"a@x.org\r\nBcc: v@x.org", "a@x.org\nBcc: v@x.org", "a\r@x.org",
                              "\x01\x02@x.org", "Ann\x7F <a@x.org>"}) {
      SCOPED_TRACE(value);
      ComposingEmail mail;
      ASSERT_TRUE(mail.initialize(owned(scratch_.path().string()), owned("true")));
      mail.setTo(owned(inFrom ? "a@x.org" : value));
      if (inFrom) mail.setFrom(owned(value));
      mail.setSubject(owned("s"));
      EXPECT_FALSE(mail.writeEmailTextFile());
      EXPECT_EQ(std::string(mail.getErrorMessage().asCstr()),
                std::string("The mail header '") + (inFrom ? "From" : "To") +
                    "' holds a line break or another control character: it cannot be written as "
                    "addresses.");
    }
  }
}

// A long address list folds at its spaces, also inside a quote left open; a word no line
// can hold is refused rather than written past what mail servers take.
TEST_F(EmailTest, LongAddressHeadersFoldOrAreRefused) {
  std::string openQuote = "\"Open";
  for (int i = 0; i < 200; ++i) openQuote += " u" + std::to_string(i) + "@x.org,";
  ComposingEmail folded;
  ASSERT_TRUE(folded.initialize(owned(scratch_.path().string()), owned("true")));
  folded.setTo(owned(openQuote));
  folded.setSubject(owned("s"));
  const std::vector<std::string> lines = compose(folded);
  ASSERT_GT(lines.size(), 2u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 998u);

  ComposingEmail refused;
  ASSERT_TRUE(refused.initialize(owned(scratch_.path().string()), owned("true")));
  refused.setTo(owned(std::string(1200, 'a') + "@x.org"));
  refused.setSubject(owned("s"));
  EXPECT_FALSE(refused.writeEmailTextFile());
  EXPECT_STREQ(refused.getErrorMessage().asCstr(),
               "The mail header 'To' holds a word too long for a line of 998 characters: it "
               "cannot be written as addresses.");
}

TEST_F(EmailTest, MissingToOrSubjectStopsTheComposition) {
  ComposingEmail noTo;
  ASSERT_TRUE(noTo.initialize(owned(scratch_.path().string()), owned("true")));
  noTo.setSubject(owned("s"));
  EXPECT_FALSE(noTo.writeEmailTextFile());
  EXPECT_STREQ(noTo.getErrorMessage().asCstr(), "The mail has no receiver.");
  ComposingEmail noSubject;
  ASSERT_TRUE(noSubject.initialize(owned(scratch_.path().string()), owned("true")));
  noSubject.setTo(owned("a@example.com"));
  EXPECT_FALSE(noSubject.writeEmailTextFile());
  EXPECT_STREQ(noSubject.getErrorMessage().asCstr(), "The mail has no subject.");
}

TEST_F(EmailTest, NonAsciiTextPartIsBase64InLinesOf76) {
  const std::string shortText = "caf\u00e9";
  std::string longText;
  for (int i = 0; i < 30; ++i) longText += "\u00e9t\u00e9 ";  // 180 bytes: 240 characters
  ComposingEmail mail;
  ASSERT_TRUE(prepare(mail));
  mail.addMessage(owned(shortText));
  mail.addMessage(owned(longText));
  const std::vector<std::string> lines = compose(mail);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[7], "Content-Type: text/plain; charset=UTF-8");
  EXPECT_EQ(lines[8], "Content-Transfer-Encoding: base64");
  EXPECT_EQ(lines[10], "Y2Fmw6k=");
  EXPECT_EQ(lines[11], "--QZ_EMAIL_00");
  EXPECT_EQ(lines[13], "Content-Transfer-Encoding: base64");
  EXPECT_EQ(lines[15].size(), 76u);
  EXPECT_EQ(lines[16].size(), 76u);
  EXPECT_EQ(lines[17].size(), 76u);
  EXPECT_EQ(lines[18].size(), 12u);
  EXPECT_EQ(lines[19], "--QZ_EMAIL_00--");
}

// A text part that could end its part, break the mail's line structure or a server's line
// limit is written in Base64; the others stay as they are.
TEST_F(EmailTest, AsciiTextPartsThatCannotStandAsTheyAreAreBase64) {
  struct Case {
    const char* name;
    std::string text;
    bool encoded;
  };
  const Case cases[] = {
      {"boundary line", "hi\r\n--QZ_EMAIL_00\r\nContent-Type: text/html\r\n\r\n<b>forged</b>",
       true},
      {"closing boundary first", "--QZ_EMAIL_00--", true},
      {"bare LF", "a\nb", true},
      {"bare CR", "a\rb", true},
      {"CR at the end", "a\r", true},
      {"lone dot line", "a\r\n.\r\nb", true},
      {"line of 999", std::string(999, 'x'), true},
      {"line of 998", std::string(998, 'x') + "\r\n" + std::string(998, 'y'), false},
      {"CR LF lines", "a\r\nb\r\n", false},
      {"dashes and dots", "-- \r\n--QZ\r\n..\r\n. ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComposingEmail mail;
    ASSERT_TRUE(prepare(mail));
    mail.addMessage(owned(c.text));
    const std::vector<std::string> lines = compose(mail);
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[7], "Content-Type: text/plain; charset=US-ASCII");
    EXPECT_EQ(lines[8],
              c.encoded ? "Content-Transfer-Encoding: base64" : "Content-Transfer-Encoding: 7bit");
    for (std::size_t i = 10; i + 1 < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), c.encoded ? 76u : 998u);
      EXPECT_EQ(lines[i].rfind("--QZ_EMAIL_00", 0), std::string::npos) << lines[i];
    }
    EXPECT_EQ(lines.back(), "--QZ_EMAIL_00--");
  }
}

TEST_F(EmailTest, AttachmentSizesGiveTheirLines) {
  struct Case {
    std::size_t bytes;
    std::size_t lines;
    std::size_t lastLength;
  };
  for (const Case c : {Case{0, 0, 0}, Case{57, 1, 76}, Case{58, 2, 4}, Case{100000, 1755, 32}}) {
    SCOPED_TRACE(c.bytes);
    std::string content;
    for (std::size_t i = 0; i < c.bytes; ++i) content += static_cast<char>(i * 7 % 256);
    ComposingEmail mail;
    ASSERT_TRUE(prepare(mail));
    mail.addAttachment(owned(makeFile("file" + std::to_string(c.bytes), content).string()));
    const std::vector<std::string> lines = compose(mail);
    // 2 header lines, 4 of the multipart header (the empty line before the preamble),
    // boundary, 3 part headers and the empty line.
    ASSERT_EQ(lines.size(), 11 + c.lines + 1);
    EXPECT_EQ(lines[10], "");
    for (std::size_t i = 0; i + 1 < c.lines; ++i) ASSERT_EQ(lines[11 + i].size(), 76u);
    if (c.lines > 0) {
      EXPECT_EQ(lines[10 + c.lines].size(), c.lastLength);
    }
    EXPECT_EQ(lines.back(), "--QZ_EMAIL_00--");
  }
}

TEST_F(EmailTest, FileNamesThatCannotBeQuotedUseTheExtendedForm) {
  struct Case {
    const char* name;
    const char* disposition;
  };
  const Case cases[] = {
      {"plain name.txt", "Content-Disposition: attachment; filename=\"plain name.txt\""},
      {"\u00e9t\u00e9.txt", "Content-Disposition: attachment; filename*=UTF-8''%C3%A9t%C3%A9.txt"},
      {"say \"hi\".txt", "Content-Disposition: attachment; filename*=UTF-8''say%20%22hi%22.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComposingEmail mail;
    ASSERT_TRUE(prepare(mail));
    mail.addAttachment(owned(makeFile(c.name, "x").string()));
    const std::vector<std::string> lines = compose(mail);
    ASSERT_GT(lines.size(), 9u);
    EXPECT_EQ(lines[9], c.disposition);
  }
}

TEST_F(EmailTest, MissingAttachmentFails) {
  ComposingEmail mail;
  ASSERT_TRUE(prepare(mail));
  mail.addAttachment(owned((scratch_.path() / "missing").string()));
  EXPECT_FALSE(mail.writeEmailTextFile());
  EXPECT_STREQ(mail.getErrorMessage().asCstr(), "File operation failed: No such file or directory");
}

TEST_F(EmailTest, FailedWriteOfATextPartIsNeverSent) {
  const fs::path record = scratch_.path() / "record";
  QzbEmail mail;
  ASSERT_TRUE(prepare(mail, childCommand("record", shellQuoted(record.string()))));
  mail.addMessage(owned("first"));
  mail.addMessage(owned("second"));
  // The disk fills up while the first text part is written.
  np_os().write = [](int fd, const void* data, size_t size) -> ssize_t {
    if (size == 5 && std::string(static_cast<const char*>(data), 5) == "first") {
      errno = ENOSPC;
      return -1;
    }
    return np_os_system().write(fd, data, size);
  };
  EXPECT_FALSE(mail.sendMail());
  EXPECT_STREQ(mail.getErrorMessage().asCstr(), "Failed to write the mail body.");
  EXPECT_FALSE(fs::exists(record)) << "an incomplete mail was sent";
}

TEST_F(EmailTest, HeadersOnlyWithoutParts) {
  ComposingEmail mail;
  ASSERT_TRUE(prepare(mail));
  mail.addMessage(owned("dropped by initialize"));
  ASSERT_TRUE(mail.initialize(owned(scratch_.path().string()), owned("true")));
  EXPECT_EQ(compose(mail), (std::vector<std::string>{"To: a@example.com", "Subject: s"}));
}

// Linux lists the open descriptors of the process here. The one that reads the directory is
// counted as well, but in each call alike, so comparing two counts is still exact.
std::size_t openDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST_F(EmailTest, AnotherInitializeRemovesTheEarlierFiles) {
  {
    QzbEmail mail;
    ASSERT_TRUE(mail.initialize(owned(scratch_.path().string()), owned("true")));
    const std::string first = mail.getEmailFile().asCstr();
    const std::size_t open = openDescriptors();
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(mail.initialize(owned(scratch_.path().string()), owned("true")));
    }
    EXPECT_EQ(openDescriptors(), open);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(entriesIn(scratch_.path()), 2u);
  }
  EXPECT_TRUE(fs::is_empty(scratch_.path())) << "the temporary files are removed";
}

// A mail command still running at the end of the wait may yet deliver the mail: it is left
// running, sendMail succeeds, and the files stay for it.
TEST_F(EmailTest, CommandStillRunningAfterTheWaitKeepsRunningWithItsFiles) {
  const fs::path pidFile = scratch_.path() / "pid";
  std::string mailFile;
  {
    QzbEmail mail;
    ASSERT_TRUE(prepare(mail, "QZB_TEST_PID_FILE=" + shellQuoted(pidFile.string()) + " " +
                                  childCommand("sleep", "%B")));
    // The wait's clock moves on by 11 seconds at every look: the wait ends at once.
    np_os().clock_gettime = [](clockid_t, timespec* time) {
      static long seconds = 0;
      seconds += 11;
      *time = timespec{seconds, 0};
      return 0;
    };
    EXPECT_TRUE(mail.sendMail()) << mail.getErrorMessage().asCstr();
    np_os_restore();
    mailFile = mail.getEmailFile().asCstr();
  }
  std::string pid;
  for (int i = 0; i < 400 && pid.empty(); ++i) {
    std::system("sleep 0.05");
    std::ifstream(pidFile) >> pid;
  }
  ASSERT_FALSE(pid.empty()) << "the mail command did not start";
  const bool running = np_os_system().kill(std::stoi(pid), 0) == 0;
  np_os_system().kill(std::stoi(pid), SIGKILL);
  EXPECT_TRUE(running) << "the mail command was ended";
  EXPECT_TRUE(fs::exists(mailFile));
  EXPECT_EQ(entriesIn(scratch_.path()), 3u)
      << "the message file, the output file and the test's process id";
}

// The Debian interpreter first: its packages (aiosmtpd) are installed for it.
std::string pythonWith(const std::string& module) {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    // Importing the module is the probe: exit status 0 means that this interpreter has it. The
    // first that succeeds is returned, or an empty string, on which the callers skip their tests.
    const std::string probe = std::string(python) + " -c 'import " + module + "' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return "";
}

TEST_F(EmailTest, PythonEmailPackageReadsTheSameParts) {
  const std::string python = pythonWith("email");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  std::string binary;
  for (int i = 0; i < 100000; ++i) binary += static_cast<char>((i * 131 + 7) % 256);
  ComposingEmail mail;
  ASSERT_TRUE(mail.initialize(owned(scratch_.path().string()), owned("true")));
  mail.setTo(owned("a@example.com"));
  mail.setFrom(owned("b@example.com"));
  mail.setSubject(owned("Gr\u00f6\u00dfe\r\nBcc: c@example.com"));
  mail.addMessage(owned("plain text"));
  const std::string forged =
      "hi\r\n--QZ_EMAIL_00\r\nContent-Type: text/html\r\n\r\n<b>forged</b>\nx";
  mail.addMessage(owned(forged));
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "\u00e9t\u00e9 ";
  mail.addMessage(owned(longText));
  mail.addAttachment(owned(makeFile("empty", "").string()));
  mail.addAttachment(owned(makeFile("data \"1\".bin", binary).string()));
  ASSERT_TRUE(mail.writeEmailTextFile());
  const fs::path script = makeFile("parse.py", R"(import sys, email, email.policy
message = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
out = open(sys.argv[2], 'wb')
out.write(('defects=' + ' '.join(type(d).__name__ for p in message.walk() for d in p.defects) + '\n').encode())
out.write(('subject=' + message['Subject'] + '\n').encode())
out.write(('bcc=' + str(message['Bcc']) + '\n').encode())
for part in message.iter_parts():
    out.write(('part=' + part.get_content_type() + ' ' + str(part.get_filename()) + '\n').encode())
    payload = part.get_payload(decode=True)
    open(sys.argv[2] + '.' + str(len(payload)), 'wb').write(payload)
)");
  const fs::path report = scratch_.path() / "report";
  const std::string command = python + " " + shellQuoted(script.string()) + " " +
                              shellQuoted(mail.getEmailFile().asCstr()) + " " +
                              shellQuoted(report.string());
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(takeFile(report),
            "defects=\nsubject=Gr\u00f6\u00dfe\r\nBcc: c@example.com\nbcc=None\n"
            "part=text/plain None\npart=text/plain None\npart=text/plain None\n"
            "part=application/octet-stream empty\n"
            "part=application/octet-stream data \"1\".bin\n");
  EXPECT_EQ(takeFile(report.string() + ".10"), "plain text");
  EXPECT_EQ(takeFile(report.string() + "." + std::to_string(forged.size())), forged);
  EXPECT_EQ(takeFile(report.string() + "." + std::to_string(longText.size())), longText);
  EXPECT_EQ(takeFile(report.string() + ".100000"), binary);
  EXPECT_TRUE(fs::exists(report.string() + ".0"));
}

// Long values are folded into lines that a server accepts, and read back unchanged.
TEST_F(EmailTest, LongHeadersAreFoldedAndReadBackExactly) {
  const std::string python = pythonWith("email");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  std::string accents;
  for (int i = 0; i < 400; ++i) accents += "\u00e9";
  std::string words;
  for (int i = 0; i < 240; ++i) words += "word ";
  const std::vector<std::string> subjects = {
      accents,
      words,
      std::string(1200, 'x'),
      "  two  spaces  and trailing  ",
      "=?UTF-8?B?SGk=?= is not an encoded word here",
  };
  std::string names;
  for (int i = 0; i < 30; ++i)
    names += "J\u00f6rg" + std::to_string(i) + " <j" + std::to_string(i) + "@x.org>, ";
  names += "last@x.org";
  const fs::path script = makeFile("headers.py", R"(import sys, email, email.policy
message = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
out = open(sys.argv[2], 'w', encoding='utf-8')
out.write('defects=' + ' '.join(type(d).__name__ for d in message.defects) + '\n')
out.write('subject=' + message['Subject'] + '\n')
for a in message['To'].addresses:
    out.write(a.display_name + '|' + a.addr_spec + '\n')
)");
  for (const std::string& subject : subjects) {
    SCOPED_TRACE(subject);
    ComposingEmail mail;
    ASSERT_TRUE(mail.initialize(owned(scratch_.path().string()), owned("true")));
    mail.setTo(owned(names));
    mail.setSubject(owned(subject));
    for (const std::string& line : compose(mail)) {
      EXPECT_LE(line.size(), 76u) << line;
    }
    const fs::path report = scratch_.path() / "report";
    const std::string command = python + " " + shellQuoted(script.string()) + " " +
                                shellQuoted(mail.getEmailFile().asCstr()) + " " +
                                shellQuoted(report.string());
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string expected = "defects=\nsubject=" + subject + "\n";
    for (int i = 0; i < 30; ++i) {
      expected += "J\u00f6rg" + std::to_string(i) + "|j" + std::to_string(i) + "@x.org\n";
    }
    EXPECT_EQ(takeFile(report), expected + "|last@x.org\n");
  }
}

TEST_F(EmailTest, EveryPlaceholderBecomesOneLiteralWord) {
  const fs::path record = scratch_.path() / "record";
  const fs::path touched = scratch_.path() / "touched";
  const std::vector<std::string> receivers = {
      "a@b; touch " + touched.string(),
      "$(touch " + touched.string() + ")",
      "`touch " + touched.string() + "`",
      "it's \"quoted\" \\ here",
  };
  for (const std::string& to : receivers) {
    SCOPED_TRACE(to);
    QzbEmail mail;
    // Bare, wrapped in either quote, and inside a longer double-quoted text.
    ASSERT_TRUE(mail.initialize(
        owned(scratch_.path().string()),
        owned(childCommand("record", shellQuoted(record.string()) +
                                         " %T '%T' \"%T\" \"to: %T!\" '<%T>' %B \"%B\""))));
    mail.setTo(owned(to));
    mail.setSubject(owned("s"));
    ASSERT_TRUE(mail.sendMail()) << mail.getErrorMessage().asCstr();
    const std::string path = mail.getEmailFile().asCstr();
    EXPECT_EQ(takeFile(record), to + "\n" + to + "\n" + to + "\nto: " + to + "!\n<" + to + ">\n" +
                                    path + "\n" + path + "\n");
    EXPECT_FALSE(fs::exists(touched));
  }
}

// Inside a substitution or after a backslash the shell would read the value again, quotes
// and all, and run what it holds.
TEST_F(EmailTest, PlaceholderWhereTheShellWouldRunItIsRefused) {
  const fs::path touched = scratch_.path() / "touched";
  const fs::path record = scratch_.path() / "record";
  const std::string recorder = childCommand("record", shellQuoted(record.string()));
  struct Case {
    std::string commandTemplate;
    const char* placeholder;
  };
  const Case refused[] = {
      {"sendto=\"$(echo %T)\"; " + recorder + " \"$sendto\" < %B", "%T"},
      {recorder + " `echo %T`", "%T"},
      {recorder + " \"${NOPE:-%T}\"", "%T"},
      {recorder + " \\%T", "%T"},
      {recorder + " $%T", "%T"},
      {recorder + " \"$(cat '%B')\"", "%B"},
      {recorder + " \"`echo \"%B\"`\"", "%B"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.commandTemplate);
    QzbEmail mail;
    ASSERT_TRUE(mail.initialize(owned(scratch_.path().string()), owned(c.commandTemplate)));
    mail.setTo(owned("$(touch " + touched.string() + ")"));
    mail.setSubject(owned("s"));
    EXPECT_FALSE(mail.sendMail());
    EXPECT_EQ(std::string(mail.getErrorMessage().asCstr()),
              std::string("The mail command puts ") + c.placeholder +
                  " inside $(...), `...` or ${...}, or after a backslash or a '$', where the "
                  "shell would run its value.");
    EXPECT_FALSE(fs::exists(record));
    EXPECT_FALSE(fs::exists(touched));
  }
  // A placeholder after a closed substitution or an escaped backslash stays one word.
  QzbEmail mail;
  ASSERT_TRUE(mail.initialize(owned(scratch_.path().string()),
                              owned("x=$(echo \"a)\"); " + recorder + " \\\\%T \"${x}\"%T")));
  mail.setTo(owned("$(touch " + touched.string() + ")"));
  mail.setSubject(owned("s"));
  ASSERT_TRUE(mail.sendMail()) << mail.getErrorMessage().asCstr();
  EXPECT_EQ(takeFile(record),
            "\\$(touch " + touched.string() + ")\na)$(touch " + touched.string() + ")\n");
  EXPECT_FALSE(fs::exists(touched));
}

// Memory running out at any one allocation of sendMail, filling the command line among
// them: a failure with its reason, or a mail that was really sent; never a success that
// sent nothing.
TEST_F(EmailTest, MemoryRunningOutAnywhereInSendMail) {
  const fs::path record = scratch_.path() / "record";
  for (long allocation = 0;; ++allocation) {
    SCOPED_TRACE(allocation);
    ASSERT_LT(allocation, 100000);
    fs::remove(record);
    QzbEmail mail;
    ASSERT_TRUE(
        mail.initialize(owned(scratch_.path().string()),
                        owned(childCommand("record", shellQuoted(record.string()) + " %T"))));
    mail.setTo(owned("J\u00f6rg <a@example.com>"));
    mail.setSubject(owned("s"));
    mail.addMessage(owned("text"));
    failAllocationAfter(allocation);
    const bool sent = mail.sendMail();
    const bool failed = !allocationFailurePending();
    failAllocationAfter(-1);
    if (sent) {
      EXPECT_EQ(takeFile(record), "J\u00f6rg <a@example.com>\n");
    } else {
      EXPECT_STRNE(mail.getErrorMessage().asCstr(), "");
    }
    if (!failed) {
      EXPECT_TRUE(sent) << mail.getErrorMessage().asCstr();
      break;  // every allocation of sendMail has had its turn
    }
  }
}

TEST_F(EmailTest, ExitCodeIsReportedNotJudged) {
  QzbEmail mail;
  ASSERT_TRUE(prepare(mail, childCommand("exit", "1")));
  EXPECT_TRUE(mail.sendMail()) << mail.getErrorMessage().asCstr();
  EXPECT_EQ(mail.getExitCode(), 1);
}

TEST_F(EmailTest, OutputOfTheMailProgramIsAnError) {
  struct Case {
    const char* printed;
    const char* report;
  };
  // The empty line that the program prints after the text adds one space after it.
  for (const Case c : {Case{"'no such user  '", "' reported an error: no such user "},
                       Case{"'  \t '", "' reported an error: (white space only)"}}) {
    SCOPED_TRACE(c.printed);
    QzbEmail mail;
    ASSERT_TRUE(prepare(mail, childCommand("print", c.printed)));
    EXPECT_FALSE(mail.sendMail());
    const std::string message = mail.getErrorMessage().asCstr();
    EXPECT_EQ(message.rfind("The command '", 0), 0u) << message;
    const std::string report = c.report;
    ASSERT_GE(message.size(), report.size()) << message;
    EXPECT_EQ(message.substr(message.size() - report.size()), report) << message;
  }
}

TEST_F(EmailTest, SecondSendNeedsANewInitialize) {
  QzbEmail mail;
  ASSERT_TRUE(prepare(mail));
  ASSERT_TRUE(mail.sendMail());
  EXPECT_FALSE(mail.sendMail());
}

TEST_F(EmailTest, MissingToRunsNoCommand) {
  const fs::path record = scratch_.path() / "record";
  {
    QzbEmail mail;
    ASSERT_TRUE(mail.initialize(owned(scratch_.path().string()),
                                owned(childCommand("record", shellQuoted(record.string())))));
    mail.setSubject(owned("s"));
    EXPECT_FALSE(mail.sendMail());
    EXPECT_STREQ(mail.getErrorMessage().asCstr(), "The mail has no receiver.");
  }
  EXPECT_FALSE(fs::exists(record));
  EXPECT_TRUE(fs::is_empty(scratch_.path())) << "the temporary files are removed";
}

TEST_F(EmailTest, UnusableDirectoryFailsInitialize) {
  QzbEmail mail;
  EXPECT_FALSE(mail.initialize(owned((scratch_.path() / "missing").string()), owned("true")));
  const std::string message = mail.getErrorMessage().asCstr();
  EXPECT_NE(message.find("while creating a temporary file in the directory"), std::string::npos)
      << message;
}

// End to end: msmtp delivers the message file to an SMTP server (aiosmtpd) on the loopback
// interface, which takes one message (or gives up after 30 seconds) and stores its
// recipients, an empty line and its content.
class SmtpTest : public EmailTest {
 protected:
  void SetUp() override {
    EmailTest::SetUp();
    python_ = pythonWith("aiosmtpd");
    if (python_.empty())
      GTEST_SKIP() << "python3 with aiosmtpd (python3-aiosmtpd) is not installed";
    if (std::system("command -v msmtp >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "msmtp is not installed";
    }
    const fs::path portFile = scratch_.path() / "port";
    received_ = scratch_.path() / "received";
    const fs::path server = fs::path(QZB_TEST_DATA_DIR) / "smtp_sink.py";
    const std::string start = python_ + " " + shellQuoted(server.string()) + " " +
                              shellQuoted(portFile.string()) + " " +
                              shellQuoted(received_.string()) + " >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(start.c_str()), 0);
    for (int i = 0; i < 200 && port_.empty(); ++i) {
      std::system("sleep 0.05");
      std::ifstream(portFile) >> port_;
    }
    ASSERT_FALSE(port_.empty()) << "the SMTP server did not start";
  }

  // The msmtp command line for the server, with `recipients` after its options.
  std::string msmtp(const std::string& recipients) {
    return "msmtp --host=127.0.0.1 --port=" + port_ +
           " --auth=off --tls=off --from=sender@example.com " + recipients;
  }

  // What the server received: recipients, an empty line, the message ("" after 10 s).
  std::string receivedMail() {
    std::string content;
    for (int i = 0; i < 200 && content.empty(); ++i) {
      content = takeFile(received_);
      if (content.empty()) std::system("sleep 0.05");
    }
    return content;
  }

  std::string python_;
  std::string port_;
  fs::path received_;
};

TEST_F(SmtpTest, MsmtpDeliversToALocalServer) {
  const fs::path touched = scratch_.path() / "touched";
  // msmtp reads its argument as an address list, so this one holds no separator of a list
  // (",", ";", a space or a comment), only characters that a shell would act on.
  const std::string to = "u|touch${IFS}" + touched.string() + "&'q@example.com";
  QzbEmail mail;
  const std::string command = msmtp("-- %T < %B");
  ASSERT_TRUE(mail.initialize(owned(scratch_.path().string()), owned(command)));
  mail.setTo(owned(to));
  mail.setFrom(owned("sender@example.com"));
  mail.setSubject(owned("Gr\u00f6\u00dfe"));
  mail.addMessage(owned("Hello from qzbase."));
  mail.addAttachment(owned(makeFile("data.bin", std::string(100, 'x')).string()));
  const bool sent = mail.sendMail();
  const std::string content = receivedMail();
  ASSERT_TRUE(sent) << mail.getErrorMessage().asCstr();
  ASSERT_FALSE(content.empty()) << "the server received nothing";
  EXPECT_EQ(content.substr(0, content.find("\n\n")), to);
  EXPECT_NE(content.find("Subject: =?UTF-8?B?R3LDtsOfZQ==?=\r\n"), std::string::npos);
  EXPECT_NE(content.find("\r\nHello from qzbase.\r\n"), std::string::npos);
  EXPECT_NE(content.find("filename=\"data.bin\""), std::string::npos);
  EXPECT_NE(content.find("\r\n--QZ_EMAIL_00--"), std::string::npos);
  EXPECT_FALSE(fs::exists(touched));
}

// A mail that a server would refuse or a reader would misread before: long lines, a long
// non-ASCII Subject, a non-ASCII To and a text part holding a boundary line.
TEST_F(SmtpTest, ReceivedMailReadsAsComposed) {
  std::string subject;
  for (int i = 0; i < 400; ++i) subject += "\u00e9";
  const std::string to = "J\u00f6rg <j@x.org>, b@y.org";
  const std::vector<std::string> texts = {
      std::string(2000, 'a'),
      "hi\r\n--QZ_EMAIL_00\r\nContent-Type: text/html\r\n\r\n<b>forged</b>",
      "plain text",
  };
  QzbEmail mail;
  ASSERT_TRUE(mail.initialize(owned(scratch_.path().string()), owned(msmtp("-t < %B"))));
  mail.setTo(owned(to));
  mail.setFrom(owned("S\u00e9nder <sender@example.com>"));
  mail.setSubject(owned(subject));
  for (const std::string& t : texts) mail.addMessage(owned(t));
  ASSERT_TRUE(mail.sendMail()) << mail.getErrorMessage().asCstr();
  const std::string content = receivedMail();
  ASSERT_FALSE(content.empty()) << "the server received nothing";
  EXPECT_EQ(content.substr(0, content.find("\n\n")), "j@x.org\nb@y.org");
  const fs::path message = makeFile("message.eml", content.substr(content.find("\n\n") + 2));
  const fs::path script = makeFile("read.py", R"(import sys, email, email.policy
message = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
out = open(sys.argv[2], 'wb')
out.write(('defects=' + ' '.join(type(d).__name__ for p in message.walk() for d in p.defects) + '\n').encode())
out.write(('subject=' + message['Subject'] + '\n').encode())
out.write(('to=' + ' '.join(a.display_name + '|' + a.addr_spec for a in message['To'].addresses) + '\n').encode())
out.write(('from=' + str(message['From']) + '\n').encode())
for part in message.iter_parts():
    out.write(('part=' + part.get_content_type() + '\n').encode())
    out.write(part.get_payload(decode=True) + b'\n')
)");
  const fs::path report = scratch_.path() / "report";
  ASSERT_EQ(std::system((python_ + " " + shellQuoted(script.string()) + " " +
                         shellQuoted(message.string()) + " " + shellQuoted(report.string()))
                            .c_str()),
            0);
  std::string expected = "defects=\nsubject=" + subject +
                         "\nto=J\u00f6rg|j@x.org |b@y.org\nfrom=S\u00e9nder <sender@example.com>\n";
  for (const std::string& t : texts) expected += "part=text/plain\n" + t + "\n";
  EXPECT_EQ(takeFile(report), expected);
}

}  // namespace
