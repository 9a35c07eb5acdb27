// Base64 of the string services: the standard alphabet with padding, measuring, and a
// destination that is too small.
#include "platform/crypto/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Base64, EncodesTheStandardForm) {
  struct Case {
    const char* bytes;
    const char* text;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff", "+/8="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto size = static_cast<std::int64_t>(std::strlen(c.bytes));
    const auto length = static_cast<std::int64_t>(std::strlen(c.text));
    EXPECT_EQ(qzs_b64_encode(c.bytes, size, nullptr, 0), length);
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(qzs_b64_encode(c.bytes, size, buffer, length + 1), length);
    EXPECT_STREQ(buffer, c.text);
  }
}

TEST(Base64, RefusesWhatDoesNotFit) {
  char buffer[8] = "stale";
  EXPECT_EQ(qzs_b64_encode("foobar", 6, buffer, 8), -1);  // needs 9 bytes
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(qzs_b64_encode("foo", -1, buffer, 8), -1);
  EXPECT_EQ(qzs_b64_encode(nullptr, 3, buffer, 8), -1);
  EXPECT_EQ(qzs_b64_encode(nullptr, 0, buffer, 8), 0);
  EXPECT_STREQ(buffer, "");
}

}  // namespace
