#include "platform/msg/qzmsg13.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/msg/qzmsg13_catalog.h"
#include "platform/msg/qzmsg13_conversions.h"
#include "platform/msg/qzmsg13_texts.h"
#include "src/core/message_ids.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using qzmsg13::ArgClass;

// Formats through the va_list function and drops its return value, so a missing message shows up
// only as its replacement text. The arguments must match the conversions of the text in type and
// number. The source file and line passed on are fixed and become visible at level 2.
std::string message(const char* catalogue, int number, ...) {
  char buffer[QZMSG13_BUFFER_SIZE];
  va_list arguments;
  va_start(arguments, number);
  qzmsg13_get_vmessage("src/qzbtxtfile", 123, catalogue, number, buffer, arguments);
  va_end(arguments);
  return buffer;
}

// The same for a fragment, which has neither a catalogue name nor a source position.
std::string fragment(int number, ...) {
  char buffer[QZMSG13_BUFFER_SIZE];
  va_list arguments;
  va_start(arguments, number);
  qzmsg13_get_vfragment(number, buffer, arguments);
  va_end(arguments);
  return buffer;
}

// Steps back over UTF-8 continuation bytes to the last lead byte and compares the length that byte
// announces with the bytes present. "\xC3\xA9" needs 2 and has 2; "a\xC3" needs 2 but has 1, so it
// was cut inside a character. An empty text passes, one of continuation bytes alone does not.
bool endsWithWholeCharacter(const std::string& text) {
  std::size_t start = text.size();
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  if (start == 0) return text.empty();
  const auto lead = static_cast<unsigned char>(text[start - 1]);
  const std::size_t need = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  return text.size() - (start - 1) == need;
}

// Each test starts with the catalogue uninitialised, the settings unset and an empty
// catalogue directory of its own.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) unsetenv(name);
  }

  void TearDown() override {
    while (initialised_-- > 0) qzmsg13_terminate();
    for (const char* name : kVariables) unsetenv(name);
  }

  // Initialises with the catalogue directory and the given locale and level.
  int initialise(const char* locale = "", const char* level = "", const char** reason = nullptr) {
    setenv("ZORVANTE_ERROR_LOCATION", scratch_.path().c_str(), 1);
    setenv("ZORVANTE_ERROR_LOCALE", locale, 1);
    setenv("ZORVANTE_ERROR_LEVEL", level, 1);
    const char* why = nullptr;
    const int rc = qzmsg13_initialize(&why);
    if (rc == 0) ++initialised_;
    if (reason != nullptr) *reason = why;
    return rc;
  }

  static constexpr const char* kVariables[] = {"ZORVANTE_ERROR_LOCATION", "ZORVANTE_ERROR_LOCALE",
                                               "ZORVANTE_ERROR_LEVEL"};
  const ScratchDirectory scratch_;
  // Successful initialisations not yet ended. A test that calls qzmsg13_terminate itself has to
  // lower this too, or TearDown would end one too many.
  int initialised_ = 0;
};

// The tests that read the catalogue from several threads.
using CatalogueThreads = CatalogueTest;

TEST_F(CatalogueTest, BuiltInTextsWorkBeforeInitialisation) {
  EXPECT_STREQ(qzmsg13_location(), "");
  EXPECT_EQ(message("Base Services", 1353, "a.txt", "Permission denied"),
            "Failed to open the file 'a.txt': Permission denied");
  EXPECT_EQ(message("Event Plugin", 378, 5), "The command was aborted with error 5.");
  // Catalogue names are found regardless of case.
  EXPECT_EQ(message("base services", 444), "Out of memory.");
}

// When there is no text, nothing tells which arguments to read, so the reply is made from the
// number and the catalogue name alone. A null name is shown as an empty one.
TEST_F(CatalogueTest, UnknownNumbersAndCataloguesReadNoArgument) {
  char buffer[QZMSG13_BUFFER_SIZE];
  va_list none{};
  // A va_list that was never started: reading an argument from it would crash.
  EXPECT_NE(qzmsg13_get_vmessage("src/x", 1, "Base Services", 99999, buffer, none), 0);
  EXPECT_STREQ(buffer, "Message 99999 of catalogue 'Base Services' is not available");
  EXPECT_NE(qzmsg13_get_vmessage("src/x", 1, "Nowhere", 29, buffer, none), 0);
  EXPECT_STREQ(buffer, "Message 29 of catalogue 'Nowhere' is not available");
  EXPECT_NE(qzmsg13_get_vmessage("src/x", 1, nullptr, 29, buffer, none), 0);
  EXPECT_STREQ(buffer, "Message 29 of catalogue '' is not available");
}

TEST_F(CatalogueTest, BuiltInTablesAreSortedAndSafe) {
  for (const qzmsg13::BuiltinCatalogue& catalogue : qzmsg13::builtinCatalogues()) {
    // Starting at -1 and asking for strictly greater numbers rules out negative numbers,
    // duplicates and wrong order.
    int previous = -1;
    for (const qzmsg13::BuiltinText& entry : catalogue.texts) {
      EXPECT_GT(entry.number, previous) << catalogue.name;
      previous = entry.number;
      std::vector<ArgClass> classes;
      EXPECT_TRUE(qzmsg13::conversionClasses(entry.text, classes)) << entry.text;
    }
  }
}

// The library calls messages only through the generated constants, whose types take the
// arguments the build read from the English files: the catalogue must agree with that
// reading for every text, and every built-in text must have a constant.
TEST_F(CatalogueTest, EveryMessageConstantReadsWhatItsTextReads) {
  std::size_t counts[qzmsg13::kCatalogueCount] = {};
  for (const QzbMessageEntry& entry : qzbmsg::kEveryMessage) {
    int catalogue = qzmsg13::kFragments;
    if (entry.catalogue != nullptr) {
      catalogue = std::string(entry.catalogue) == "Base Services" ? qzmsg13::kBaseServices
                                                                  : qzmsg13::kEventPlugin;
      ASSERT_STREQ(entry.catalogue, qzmsg13::builtinCatalogues()[catalogue].name);
    }
    ++counts[catalogue];
    const char* text = qzmsg13::builtinText(catalogue, entry.number);
    ASSERT_NE(text, nullptr) << catalogue << "/" << entry.number;
    std::vector<ArgClass> classes;
    ASSERT_TRUE(qzmsg13::conversionClasses(text, classes));
    std::string letters;
    for (const ArgClass c : classes) {
      letters += c == ArgClass::String ? 's' : c == ArgClass::Int ? 'd' : '?';
    }
    EXPECT_EQ(letters, entry.arguments) << entry.number << ": " << text;
  }
  for (int index = 0; index < qzmsg13::kCatalogueCount; ++index) {
    EXPECT_EQ(counts[index], qzmsg13::builtinCatalogues()[index].texts.size())
        << "a built-in text without a constant: " << qzmsg13::builtinCatalogues()[index].name;
  }
}

TEST_F(CatalogueTest, ShippedEnglishFilesEqualTheBuiltInTexts) {
  for (const qzmsg13::BuiltinCatalogue& catalogue : qzmsg13::builtinCatalogues()) {
    const fs::path path = fs::path(QZB_SOURCE_MSG_DIR) / "en" / catalogue.fileName;
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    const std::string data = takeFile(path);
    qzmsg13::TextMap texts;
    std::string reason;
    ASSERT_TRUE(qzmsg13::parseCatalogue(data, texts, reason)) << path << ": " << reason;
    qzmsg13::TextMap builtin;
    for (const qzmsg13::BuiltinText& entry : catalogue.texts) builtin[entry.number] = entry.text;
    EXPECT_EQ(texts, builtin) << path;
  }
}

TEST_F(CatalogueTest, LocaleFallsBackFileByFileAndNumberByNumber) {
  putFile(scratch_.path() / "de" / "base_services.msg",
          "# Deutsch\n\n1353\tDatei '%s' lässt sich nicht öffnen: %s\r\n");
  putFile(scratch_.path() / "en" / "event_plugin.msg", "380\tCannot start: %s\n");
  ASSERT_EQ(initialise("de_DE.UTF-8"), 0);
  EXPECT_EQ(qzmsg13_location(), (scratch_.path() / "de").string());
  EXPECT_EQ(message("Base Services", 1353, "a", "b"), "Datei 'a' lässt sich nicht öffnen: b");
  EXPECT_EQ(message("Base Services", 1352, "a", 7), "Failed to open the file 'a' (error 7).");
  EXPECT_EQ(message("Event Plugin", 380, "x"), "Cannot start: x");
}

// A locale without a directory is no error: initialisation succeeds, and the empty location shows
// that no files are in use.
TEST_F(CatalogueTest, MissingLocaleDirectoriesMeanBuiltInTexts) {
  ASSERT_EQ(initialise("fr"), 0);
  EXPECT_STREQ(qzmsg13_location(), "");
  EXPECT_EQ(message("Base Services", 444), "Out of memory.");
}

TEST_F(CatalogueTest, TranslationReadingOtherArgumentsIsIgnored) {
  struct Case {
    const char* translation;  // of 1353, which reads (string, string)
    bool accepted;
  };
  const Case cases[] = {
      {"T '%s' %s", true},       {"T %2$s '%1$s'", true}, {"T '%-20.3s' %s 100%%", true},
      {"T '%s' %s %s", false},   {"T '%s' %d", false},    {"T '%s'", false},
      {"T '%s' %s%n", false},    {"T '%s' %ls", false},   {"T '%1$s' %s", false},
      {"T %2$s", false},         {"T '%s' %s %", false},  {"T '%s' %*s", false},
      {"T '%s' %99999s", false},
  };
  for (const Case& c : cases) {
    putFile(scratch_.path() / "xx" / "base_services.msg", std::string("1353\t") + c.translation);
    ASSERT_EQ(initialise("xx"), 0) << c.translation;
    const std::string text = message("Base Services", 1353, "p", "d");
    if (c.accepted) {
      EXPECT_EQ(text.substr(0, 2), "T ") << c.translation << " gave " << text;
    } else {
      EXPECT_EQ(text, "Failed to open the file 'p': d") << c.translation;
    }
  }
}

TEST_F(CatalogueTest, NumbersWithoutBuiltInTextAreIgnored) {
  putFile(scratch_.path() / "en" / "base_services.msg", "424242\tExtra %s\n");
  ASSERT_EQ(initialise(), 0);
  EXPECT_EQ(message("Base Services", 424242, "x"),
            "Message 424242 of catalogue 'Base Services' is not available");
}

// Level 1 puts catalogue and number in front, and level 2 also appends the source file and line.
// The name is printed as the catalogue spells it, not as the caller did, and fragments stay
// undecorated.
TEST_F(CatalogueTest, LevelsDecorateTheText) {
  ASSERT_EQ(initialise("", "1"), 0);
  EXPECT_EQ(message("Base Services", 444), "[Base Services 444] Out of memory.");
  ASSERT_EQ(initialise("", "2"), 0);
  EXPECT_EQ(message("event plugin", 378, 3),
            "[Event Plugin 378] The command was aborted with error 3. (src/qzbtxtfile:123)");
  EXPECT_EQ(fragment(444), "Out of memory");
}

TEST_F(CatalogueTest, InvalidSettingsAndFilesFailWithAReason) {
  struct Case {
    const char* file;  // base_services.msg of locale "en", or null for none
    const char* locale;
    const char* level;
    const char* reasonPart;
  };
  const Case cases[] = {
      {nullptr, "", "3", "ZORVANTE_ERROR_LEVEL must be 0, 1 or 2, not '3'"},
      {nullptr, "../etc", "", "ZORVANTE_ERROR_LOCALE '../etc' is not a locale name"},
      {"444\tOut\n444\tAgain\n", "", "", "is malformed, line 2: message 444 appears twice"},
      {"# c\n444 Out\n", "", "", "line 2: a message number must be followed by a tab"},
      {"\tOut\n", "", "", "line 1: a line must begin with a message number"},
      {"444\t\n", "", "", "line 1: the text of message 444 is empty"},
      {"444\tO\xC3(\n", "", "", "line 1: the line is not valid UTF-8"},
      {"9999999999\tx\n", "", "", "line 1: the message number is too large"},
  };
  for (const Case& c : cases) {
    if (c.file != nullptr) putFile(scratch_.path() / "en" / "base_services.msg", c.file);
    const char* reason = nullptr;
    EXPECT_NE(initialise(c.locale, c.level, &reason), 0) << c.reasonPart;
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(std::strstr(reason, c.reasonPart), nullptr) << reason;
    if (c.file != nullptr) {
      EXPECT_NE(std::strstr(reason, "base_services.msg"), nullptr) << reason;
    }
    fs::remove_all(scratch_.path() / "en");
  }
}

TEST_F(CatalogueTest, MissingLocationFailsAndKeepsThePreviousTexts) {
  putFile(scratch_.path() / "en" / "fragments.msg", "444\tKein Speicher\n");
  ASSERT_EQ(initialise(), 0);
  setenv("ZORVANTE_ERROR_LOCATION", (scratch_.path() / "absent").c_str(), 1);
  const char* reason = nullptr;
  EXPECT_NE(qzmsg13_initialize(&reason), 0);
  EXPECT_NE(std::strstr(reason, "absent' (ZORVANTE_ERROR_LOCATION) does not exist"), nullptr)
      << reason;
  EXPECT_EQ(fragment(444), "Kein Speicher");
}

TEST_F(CatalogueTest, CallsNestUntilTheLastTerminate) {
  putFile(scratch_.path() / "en" / "fragments.msg", "444\tNested\n");
  ASSERT_EQ(initialise(), 0);
  ASSERT_EQ(initialise(), 0);
  qzmsg13_terminate();
  --initialised_;
  EXPECT_EQ(fragment(444), "Nested");
  qzmsg13_terminate();
  --initialised_;
  EXPECT_EQ(fragment(444), "Out of memory");
  EXPECT_STREQ(qzmsg13_location(), "");
}

TEST_F(CatalogueTest, LongMessagesAreCutAtACharacterWithinTheBuffer) {
  // The 16 bytes beyond the size the library may use stay 'X' unless something writes past the
  // end.
  char buffer[QZMSG13_BUFFER_SIZE + 16];
  // Each "\xC3\xA9" takes two bytes, so shifting the text by one byte moves the cut from a
  // character boundary into the middle of a character. There one more byte has to go, which is why
  // lengths of both size - 1 and size - 2 are accepted.
  for (int offset = 0; offset < 3; ++offset) {
    std::memset(buffer, 'X', sizeof buffer);
    const std::string argument = std::string(offset, 'a') + [] {
      std::string text;
      for (int i = 0; i < 1500; ++i) text += "\xC3\xA9";
      return text;
    }();
    // Formats into the guarded buffer of this test; the message helper uses a buffer of its own,
    // where writes past the end would not be seen.
    const auto fill = [&](int number, ...) {
      va_list arguments;
      va_start(arguments, number);
      qzmsg13_get_vmessage("src/x", 1, "Base Services", number, buffer, arguments);
      va_end(arguments);
    };
    fill(471, argument.c_str());
    const std::string text = buffer;
    EXPECT_LE(text.size(), std::size_t{QZMSG13_BUFFER_SIZE - 1});
    EXPECT_GE(text.size(), std::size_t{QZMSG13_BUFFER_SIZE - 2});
    EXPECT_TRUE(endsWithWholeCharacter(text)) << offset;
    for (std::size_t i = QZMSG13_BUFFER_SIZE; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 'X');
  }
}

TEST_F(CatalogueTest, UtilPrintfHonoursItsSize) {
  char buffer[8] = "XXXXXXX";
  // Size 5 leaves four bytes beside the terminating null, enough for two of the three characters.
  // The result is the number of bytes written without the null, and buffer[5] lies just outside
  // the allowed size.
  EXPECT_EQ(qzmsg13_util_printf(buffer, 5, "%s", "\xC3\xA9\xC3\xA9\xC3\xA9"), 4);
  EXPECT_STREQ(buffer, "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(buffer[5], 'X');
  EXPECT_EQ(qzmsg13_util_printf(buffer, 8, "%2$d/%1$d", 1, 2), 3);
  EXPECT_STREQ(buffer, "2/1");
  // With size 0 there is no room even for the null, and the result is 0.
  EXPECT_EQ(qzmsg13_util_printf(buffer, 0, "%d", 1), 0);
}

TEST_F(CatalogueTest, FragmentProbe) {
  char buffer[QZMSG13_BUFFER_SIZE];
  EXPECT_EQ(qzmsg13_get_fragment(444, buffer), 0);
  EXPECT_STREQ(buffer, "Out of memory");
  EXPECT_NE(qzmsg13_get_fragment(445, buffer), 0);
  EXPECT_STREQ(buffer, "Fragment 445 is not available in the message catalogue (built-in texts)");
  EXPECT_EQ(fragment(445), "Fragment 445 is not available");
  putFile(scratch_.path() / "en" / "fragments.msg", "444\t100%% voll\n");
  ASSERT_EQ(initialise(), 0);
  EXPECT_EQ(qzmsg13_get_fragment(444, buffer), 0);
  EXPECT_STREQ(buffer, "100% voll");
}

TEST_F(CatalogueThreads, ReadersRunWhileTheCatalogueIsReloaded) {
  putFile(scratch_.path() / "en" / "base_services.msg", "1353\tOpen '%s': %s\n");
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&stop] {
      while (!stop) {
        const std::string text = message("Base Services", 1353, "a", "b");
        ASSERT_TRUE(text == "Open 'a': b" || text == "Failed to open the file 'a': b") << text;
        qzmsg13_location();
      }
    });
  }
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(initialise(), 0);
    qzmsg13_terminate();
    --initialised_;
  }
  stop = true;
  for (std::thread& reader : readers) reader.join();
}

}  // namespace
