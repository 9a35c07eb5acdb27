// Protected strings: round trips, the block layout and every way a protected text can be
// spoiled.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "library_fixture.h"
#include "platform/crypto/protect.h"
#include "platform/sys/sysservices.h"
#include "qzbase/protect.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

class ProtectionTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    useKey("key");
    ASSERT_EQ(qzs_xc_create_key(keyPath_.c_str()), 0);
  }
  void TearDown() override {
    np_env_set("QZB_KEY_FILE", nullptr);
    LibraryTest::TearDown();
  }
  void useKey(const std::string& name) {
    keyPath_ = scratch_.file(name);
    np_env_set("QZB_KEY_FILE", keyPath_.c_str());
  }
  static std::string protect(const std::string& text) {
    return qzbEncryptString(owned(text)).asCstr();
  }
  static QzbString restore(const std::string& text) { return qzbDecryptString(owned(text)); }

  ScratchDirectory scratch_;
  std::string keyPath_;
};

TEST_F(ProtectionTest, RoundTripsAroundEveryBlockBoundary) {
  // 13 bytes fill the first block, 37 each further one.
  for (const std::size_t length : {0u, 1u, 12u, 13u, 14u, 49u, 50u, 51u, 87u, 100u, 1000u}) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    const std::string protectedText = protect(text);
    ASSERT_FALSE(protectedText.empty()) << length;
    EXPECT_EQ(protectedText.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    const QzbString back = restore(protectedText);
    ASSERT_FALSE(back.isNull()) << length;
    EXPECT_EQ(std::string(back.asCstr()), text) << length;
  }
}

TEST_F(ProtectionTest, NonAsciiTextSplitAcrossBlocks) {
  const std::string text = "Grüße aus Köln, 東京 und Zürich — ÄÖÜ äöü ß €€€ 𝄞𝄞𝄞 end";
  const QzbString back = restore(protect(text));
  EXPECT_STREQ(back.asCstr(), text.c_str());
  EXPECT_EQ(back.length(), borrowed(text.c_str()).length());
}

TEST_F(ProtectionTest, SameTextProtectsDifferentlyEachTime) {
  EXPECT_NE(protect("secret"), protect("secret"));
}

TEST_F(ProtectionTest, TextOfExactlyOneBlockReadsAsFullAndEmptyBlock) {
  const std::string protectedText = protect(std::string(13, 'x'));
  ASSERT_EQ(protectedText.size(), 72u);
  EXPECT_STREQ(restore(protectedText).asCstr(), std::string(13, 'x').c_str());
}

TEST_F(ProtectionTest, SpoiledTextsGiveNull) {
  const std::string good = protect(std::string(80, 'q'));  // blocks of 72, 72 and 63
  // The 80 bytes split as 13 + 37 + 30. The offsets 72 and 144 used below are block starts only
  // while these sizes hold.
  ASSERT_EQ(good.size(), 72u + 72u + 63u);
  std::string flipped = good;
  // Index 80 lies in the second block. The replacement always differs from what stood there and
  // stays within the Base64 alphabet, so the text remains decodable and only its content is
  // spoiled.
  flipped[80] = flipped[80] == 'A' ? 'B' : 'A';
  std::string reordered = good.substr(72, 72) + good.substr(0, 72) + good.substr(144);
  std::string swappedMiddle = good.substr(0, 72) + good.substr(0, 72) + good.substr(144);
  // Same text, same key and same block sizes, so only a tie between the blocks of one text can
  // expose the exchanged last block.
  const std::string other = protect(std::string(80, 'q'));
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"one character changed", flipped},
      {"last block dropped", good.substr(0, 144)},
      {"last character dropped", good.substr(0, good.size() - 1)},
      {"blocks reordered", reordered},
      {"block repeated", swappedMiddle},
      {"block of another text", good.substr(0, 144) + other.substr(144)},
      {"text extended", good + good.substr(144)},
      {"not Base64", std::string(good).replace(3, 1, "*")},
      {"empty", ""},
  };
  for (const auto& c : cases) EXPECT_TRUE(restore(c.text).isNull()) << c.name;
}

TEST_F(ProtectionTest, WrongMissingOrUnsafeKeyGivesNull) {
  const std::string protectedText = protect("secret");
  useKey("other");
  ASSERT_EQ(qzs_xc_create_key(keyPath_.c_str()), 0);
  EXPECT_TRUE(restore(protectedText).isNull()) << "another key";

  useKey("missing");
  EXPECT_TRUE(qzbEncryptString(borrowed("secret")).isNull());
  EXPECT_TRUE(restore(protectedText).isNull());

  useKey("key");
  fs::permissions(keyPath_, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
  EXPECT_TRUE(qzbEncryptString(borrowed("secret")).isNull()) << "key readable by others";

  useKey("malformed");
  putFile(keyPath_, "not a key\n");
  fs::permissions(keyPath_, fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  EXPECT_TRUE(qzbEncryptString(borrowed("secret")).isNull()) << "malformed key";
}

TEST_F(ProtectionTest, KeyFileIsPrivateAndNeverReplaced) {
  EXPECT_EQ(fs::status(keyPath_).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
  const std::string key = takeFile(keyPath_);
  EXPECT_EQ(key.size(), 65u);
  EXPECT_EQ(qzs_xc_create_key(keyPath_.c_str()), EEXIST);
  EXPECT_EQ(takeFile(keyPath_), key);
}

TEST_F(ProtectionTest, DefaultKeyPathIsUnderTheHome) {
  // SetUp has set this variable, so it is removed to let the home directory decide the path. The
  // home's trailing slash is not doubled.
  np_env_set("QZB_KEY_FILE", nullptr);
  np_env_set("QZEXEC_HOME", "/opt/product/");
  EXPECT_EQ(qzs_xc_key_path(), "/opt/product/etc/protect.key");
  np_env_set("QZEXEC_HOME", nullptr);
  EXPECT_EQ(qzs_xc_key_path(), "");
}

}  // namespace
