// Secrets in the effective-options listing.
#include <gtest/gtest.h>

#include <string>

#include "library_fixture.h"
#include "qzbase/config.h"

namespace {

class OptionMaskingTest : public LibraryTest {};

bool masked(const char* key) {
  return std::string(qzbMaskOptionValue(QzbString(key, true), QzbString("plain", true)).asCstr()) ==
         "********";
}

// Names are matched by their segments, so that a secret's usual names are hidden and the
// names that merely contain such a word are not.
TEST_F(OptionMaskingTest, NamesThatHoldSecrets) {
  const char* const secret[] = {
      "DB_PASSWORD",
      "my_passwd",
      "MYSQL_PWD",
      "PGPASS",
      "SMTP_PASS",
      "DB_PASS",
      "PGPASSWORD",
      "API_TOKEN",
      "SIGNING_KEY",
      "client_secret",
      "AWS_CREDENTIALS_FILE",
      "GIT_CREDENTIAL",
      "ssh.private.path",
      "app/secret",
      "dbPassword",
      "apiKey",
      "API_tOKEN",
      "OPENAI_APIKEY",
      "KEY",
      "GPG_PASSPHRASE",
  };
  const char* const plain[] = {
      "MONKEY",    "sortKey",      "MY_SORT_KEY",  "KEYBOARD", "TOKENIZER",  "SECRETARY",
      "PASSENGER", "PASSPORT_NO",  "BYPASS_PROXY", "COMPASS",  "PUBLIC_KEY", "PRIMARY_KEY",
      "KEYS_DIR",  "TURKEY_COUNT", "BASE/TEMP",    "HOME",
  };
  for (const char* key : secret) EXPECT_TRUE(masked(key)) << key;
  for (const char* key : plain) EXPECT_FALSE(masked(key)) << key;
}

TEST_F(OptionMaskingTest, Cases) {
  const struct {
    const char* key;
    const char* value;
    const char* shown;
  } cases[] = {
      {"BASE/AUTH_SERVER_LOC", "host=a,PASS=secret,port=1", "host=a,PASS=********,port=1"},
      {"base/auth_server_loc", "pass=secret/path,x", "pass=********/path,x"},
      {"BASE/AUTH_SERVER_LOC", "pass=s1,pass=s2", "pass=********,pass=********"},
      {"BASE/AUTH_SERVER_LOC", "host=a,Password=s;x,port=1", "host=a,Password=********,port=1"},
      {"BASE/AUTH_SERVER_LOC", "host=a,port=1", "host=a,port=1"},
      {"BASE/AUTH_SERVER_LOC", "user=a,pass=", "user=a,pass=********"},
      {"OTHER", "pass=hidden", "pass=********"},
      {"DSN", "host=db;user=bob;password=s3;port=5", "host=db;user=bob;password=********;port=5"},
      {"ODBC", "Server=x;UID=bob;PWD=s3", "Server=x;UID=bob;PWD=********"},
      {"ARGS", "--user bob passwd=s1 pass=s2&x=1", "--user bob passwd=******** pass=********&x=1"},
      {"NOTE", "no assignment of a password here", "no assignment of a password here"},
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
