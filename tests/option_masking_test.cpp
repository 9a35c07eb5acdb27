// Secrets in the effective-options listing.
#include <gtest/gtest.h>

#include "library_fixture.h"
#include "qzbase/config.h"

namespace {

class OptionMaskingTest : public LibraryTest {};

TEST_F(OptionMaskingTest, Cases) {
  const struct {
    const char* key;
    const char* value;
    const char* shown;
  } cases[] = {
      {"BASE/AUTH_SERVER_LOC", "host=a,PASS=secret,port=1", "host=a,PASS=********,port=1"},
      {"base/auth_server_loc", "pass=secret/path,x", "pass=********/path,x"},
      {"BASE/AUTH_SERVER_LOC", "pass=s1,pass=s2", "pass=********,pass=s2"},
      {"BASE/AUTH_SERVER_LOC", "host=a,port=1", "host=a,port=1"},
      {"BASE/AUTH_SERVER_LOC", "user=a,pass=", "user=a,pass=********"},
      {"OTHER", "pass=visible", "pass=visible"},
      {"DB_PASSWORD", "hunter2", "********"},
      {"my_passwd", "x", "********"},
      {"API_TOKEN", "abc", "********"},
      {"SIGNING_KEY", "k", "********"},
      {"client_secret", "s", "********"},
      {"AWS_CREDENTIALS_FILE", "/x", "********"},
      {"KEYBOARD", "us", "us"},
      {"DATABASE_URL", "postgres://bob:pw@db:5432/x", "postgres://bob:********@db:5432/x"},
      {"PROXY", "http://proxy:8080", "http://proxy:8080"},
      {"LINKS", "a http://u:p@h/x and ftp://v:q@g",
       "a http://u:********@h/x and ftp://v:********@g"},
      {"MAIL", "mailto:bob@example.com", "mailto:bob@example.com"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(qzbMaskOptionValue(QzbString(c.key, true), QzbString(c.value, true)).asCstr(),
                 c.shown)
        << c.key << "=" << c.value;
  }
  EXPECT_TRUE(qzbMaskOptionValue(QzbString("TEMP", true), QzbString()).isNull());
}

}  // namespace
