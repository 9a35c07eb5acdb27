// The authentication client over a credential store file: authentication and its
// failures, the store's format and safety, credentials for other domains, refresh, rehash
// and password decoding.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "auth_fixture.h"
#include "platform/auth/as_client.h"
#include "platform/auth/as_location.h"
#include "platform/auth/as_store.h"
#include "platform/crypto/protect_text.h"

namespace {

namespace fs = std::filesystem;

// A subject destroyed when the test ends.
struct Authenticated {
  ASSubject* subject = nullptr;
  int rc = -1;
  ~Authenticated() {
    if (subject != nullptr) asSubjectDestroy(subject);
  }
  std::string error() const { return asSubjectGetErrorMessage(subject); }
};

class AuthClientTest : public AuthTest {
 protected:
  void authenticate(Authenticated& result, const std::string& user, const std::string& password,
                    double now = 46000.5) {
    result.rc = asAuthenticate(location_.data(), static_cast<int>(location_.size()), user.data(),
                               static_cast<int>(user.size()), password.data(),
                               static_cast<int>(password.size()), now, &result.subject);
    ASSERT_NE(result.subject, nullptr);
  }
  std::string hashLine() {
    const std::string text = takeFile(storePath_);
    const std::size_t start = text.find("user\t");
    return text.substr(start, text.find('\n', start) - start);
  }
  void replaceInStore(const std::string& from, const std::string& to) {
    std::string text = takeFile(storePath_);
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), to);
    putFile(storePath_, text);
  }
  // A store of users u0, u1, ... that all have the password "right", last changed long
  // enough ago to be kept indexed between logins.
  void writeStoreOf(int count) {
    addUser("u0", "right");
    const std::string line = hashLine();
    const std::string hash = line.substr(line.rfind('\t') + 1);
    std::string text = "qzbase credential store 1\n";
    for (int k = 0; k < count; ++k) {
      const std::string name = "u" + std::to_string(k);
      text += "user\t" + name + "\tCORP\t" + name + "@CORP\t" + hash + "\n";
    }
    putFile(storePath_, text);
    fs::last_write_time(storePath_, fs::file_time_type::clock::now() - std::chrono::seconds(10));
  }
  // The best time of a few batches of logins of `user`, after a first one.
  double loginSeconds(const std::string& user) {
    constexpr int kBatches = 5;
    constexpr int kLogins = 20;
    Authenticated first;
    authenticate(first, user, "right");
    EXPECT_EQ(first.rc, 0) << first.error();
    double best = 1e9;
    for (int batch = 0; batch < kBatches; ++batch) {
      const auto start = std::chrono::steady_clock::now();
      for (int k = 0; k < kLogins; ++k) {
        Authenticated again;
        authenticate(again, user, "right");
      }
      const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
      best = std::min(best, spent.count());
    }
    return best;
  }
};

TEST_F(AuthClientTest, LoginTimeDoesNotGrowWithTheStore) {
  writeStoreOf(1000);
  const double small = loginSeconds("u500");
  writeStoreOf(100000);
  const double large = loginSeconds("u50000");
  EXPECT_LT(large, 2 * small) << "1 000 users: " << small << " s, 100 000 users: " << large << " s";
}

TEST_F(AuthClientTest, AuthenticatesAKnownUser) {
  addUser("alice", "s3cret pass");
  Authenticated a;
  authenticate(a, "alice", "s3cret pass");
  EXPECT_EQ(a.rc, 0) << a.error();
  EXPECT_STREQ(asSubjectGetName(a.subject), "alice");
  EXPECT_STREQ(asSubjectGetAuthDomain(a.subject), "CORP");
  EXPECT_STREQ(asSubjectGetResolved(a.subject), "alice@CORP");
  EXPECT_DOUBLE_EQ(asSubjectGetAuthTime(a.subject), 46000.5);
  EXPECT_NE(asSubjectConnected(a.subject), 0);
  EXPECT_EQ(a.error(), "");
}

TEST_F(AuthClientTest, RefusalsLookAlikeAndNameNoStore) {
  addUser("alice", "right");
  Authenticated wrong, unknown, nearName;
  authenticate(wrong, "alice", "wrong");
  authenticate(unknown, "bob", "right");
  authenticate(nearName, "Alice", "right");  // names compare as bytes
  for (Authenticated* failed : {&wrong, &unknown, &nearName}) {
    EXPECT_EQ(failed->rc, AS_ERROR_REFUSED);
    EXPECT_EQ(failed->error(), "The user name or password is not correct.");
  }
  for (Authenticated* failed : {&wrong, &unknown, &nearName}) {
    EXPECT_EQ(asSubjectConnected(failed->subject), 0);
    EXPECT_STREQ(asSubjectGetAuthDomain(failed->subject), "");
  }

  fs::remove(storePath_);
  Authenticated missing;
  authenticate(missing, "alice", "right");
  EXPECT_EQ(missing.rc, AS_ERROR_STORE);
  EXPECT_EQ(missing.error(), "The credential store '" + storePath_ + "' does not exist.");
}

TEST_F(AuthClientTest, AStoreOthersMayReadIsRefusedUnread) {
  addUser("alice", "right");
  EXPECT_EQ(fs::status(storePath_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  for (const mode_t mode : {0644, 0620, 0604}) {
    ASSERT_EQ(chmod(storePath_.c_str(), mode), 0);
    Authenticated a;
    authenticate(a, "alice", "right");
    EXPECT_EQ(a.rc, AS_ERROR_STORE);
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    EXPECT_EQ(a.error(), "The credential store '" + storePath_ +
                             "' may be read or written by others (mode " + text +
                             "); it must have mode 0600.");
  }
  ASSERT_EQ(chmod(storePath_.c_str(), 0400), 0);
  Authenticated readOnly;
  authenticate(readOnly, "alice", "right");
  EXPECT_EQ(readOnly.rc, 0) << readOnly.error();
}

TEST_F(AuthClientTest, AStoreOfAnotherUserIsRefusedUnread) {
  addUser("alice", "right");
  const SystemCallsRestored restored;
  static uid_t stranger;
  stranger = geteuid() + 1;
  np_os().geteuid = [] { return stranger; };
  Authenticated a;
  authenticate(a, "alice", "right");
  EXPECT_EQ(a.rc, AS_ERROR_STORE);
  EXPECT_EQ(a.error(), "The credential store '" + storePath_ + "' belongs to another user (uid " +
                           std::to_string(geteuid()) + ") than this process (uid " +
                           std::to_string(stranger) + ").");
  std::string problem;
  EXPECT_FALSE(np_as_admin_set_user(storePath_, "bob", "", "pw", 2, nullptr, problem));
  EXPECT_EQ(problem, a.error());
}

TEST_F(AuthClientTest, ATamperedHashLineNeverAuthenticates) {
  addUser("alice", "right");
  const std::string line = hashLine();
  const std::string hash = line.substr(line.rfind('\t') + 1);
  // A changed character of the hash itself: a well-formed hash that no longer matches.
  std::string altered = hash;
  altered[altered.size() - 3] = altered[altered.size() - 3] == 'A' ? 'B' : 'A';
  replaceInStore(hash, altered);
  Authenticated a;
  authenticate(a, "alice", "right");
  EXPECT_EQ(a.rc, AS_ERROR_REFUSED);

  // A line that is no longer a record makes the whole store unusable, naming the line.
  replaceInStore(altered, "plain-text-password");
  Authenticated b;
  authenticate(b, "alice", "plain-text-password");
  EXPECT_EQ(b.rc, AS_ERROR_STORE);
  EXPECT_EQ(b.error(), "The credential store '" + storePath_ + "' is damaged at line 2.");
}

TEST_F(AuthClientTest, StoreTextsThatAreRefused) {
  const std::string hash = "$argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHRzYWx0$aGFzaA";
  const std::string header = "qzbase credential store 1\n";
  const std::string user = "user\talice\tCORP\talice@CORP\t" + hash + "\n";
  const struct {
    std::string text;
    int badLine;
  } cases[] = {
      {header + user, 0},
      {header + user + "credential\talice\tHR\tal\tAbc-_9\n", 0},
      {"", 1},
      {"qzbase credential store 2\n" + user, 1},
      {header + user.substr(0, user.size() - 1), 2},  // cut short: no final line feed
      {header + "user\talice\tCORP\talice@CORP\tnot-a-hash\n", 2},
      {header + "user\talice\tCORP\t\t" + hash + "\n", 2},               // empty field
      {header + "user\talice\tCORP\ta\rb\t" + hash + "\n", 2},           // control character
      {header + "user\talice\tCORP\talice@CORP\t" + hash + "\tx\n", 2},  // extra field
      {header + user + user, 3},                                         // the user twice
      {header + "credential\talice\tHR\tal\tAbc\n" + user, 2},           // before its user
      {header + user + "credential\talice\tHR\tal\tnot base64!\n", 3},
      {header + user + "credential\talice\tHR\tal\tAbc\ncredential\talice\tHR\tx\tAbc\n", 4},
      {header + user + "\n", 3},  // an empty line
      {header + user + "group\talice\tCORP\tx\ty\n", 3},
  };
  for (const auto& c : cases) {
    np_as_store store;
    EXPECT_EQ(np_as_store_parse(c.text, store), c.badLine) << c.text;
    if (c.badLine == 0) {
      EXPECT_EQ(np_as_store_format(store), c.text);
    } else {
      EXPECT_TRUE(store.users.empty());
    }
  }
}

TEST_F(AuthClientTest, WritesReplaceTheStoreWholeWithOwnerOnlyMode) {
  addUser("alice", "one");
  addUser("bob", "two", "");
  addCredential("alice", "HR", "a.smith", "hr-pass");
  addUser("alice", "three");  // a new password for an existing user
  np_as_store store;
  std::string problem;
  ASSERT_EQ(np_as_store_load(storePath_, store, problem), np_as_store_status::ok) << problem;
  ASSERT_EQ(store.users.size(), 2u);
  EXPECT_EQ(store.users[1].domain, "local");
  EXPECT_EQ(store.users[1].resolved, "bob@local");
  ASSERT_EQ(store.credentials.size(), 1u);
  EXPECT_EQ(store.credentials[0].domainUser, "a.smith");
  EXPECT_EQ(takeFile(storePath_).find("hr-pass"), std::string::npos) << "a password in the clear";
  EXPECT_TRUE(np_as_verify_password(store.users[0].hash, "three", 5));
  // Nothing but the key and the store is left in the directory.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(scratch_.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2);

  // A store that cannot be used is never overwritten.
  ASSERT_EQ(chmod(storePath_.c_str(), 0644), 0);
  const std::string before = takeFile(storePath_);
  EXPECT_FALSE(np_as_admin_set_user(storePath_, "carol", "", "x", 1, nullptr, problem));
  EXPECT_NE(problem.find("must have mode 0600"), std::string::npos) << problem;
  EXPECT_EQ(takeFile(storePath_), before);
  EXPECT_FALSE(np_as_admin_set_user(storePath_, "tab\tname", "", "x", 1, nullptr, problem));
  EXPECT_EQ(problem, "The user name must not be empty or hold control characters.");
}

TEST_F(AuthClientTest, CredentialsForADomain) {
  addUser("alice", "right");
  addCredential("alice", "HR", "a.smith", "hr pass é");
  addCredential("alice", "DB", "scott", "tiger");
  addCredential("alice", "DB", "scott2", "lion");  // replaces
  Authenticated a;
  authenticate(a, "alice", "right");
  ASSERT_EQ(a.rc, 0);
  ASPrincipals* principals = nullptr;
  ASSERT_EQ(asSubjectPrincipals(a.subject, &principals), 0);
  const char* user = nullptr;
  const char* password = nullptr;
  ASSERT_EQ(asPrincipalsGetByDomain(principals, "HR", &user, &password), 0);
  EXPECT_STREQ(user, "a.smith");
  EXPECT_STREQ(password, "hr pass é");
  ASSERT_EQ(asPrincipalsGetByDomain(principals, "DB", &user, &password), 0);
  EXPECT_STREQ(user, "scott2");
  EXPECT_STREQ(password, "lion");
  EXPECT_EQ(asPrincipalsGetByDomain(principals, "hr", &user, &password), AS_ERROR_NO_DOMAIN);
  EXPECT_EQ(user, nullptr);
  EXPECT_STREQ(asPrincipalsGetErrorMessage(principals),
               "User 'alice' has no stored credentials for the domain 'hr'.");
  // Without the key the stored password cannot be had.
  np_env_set("QZB_KEY_FILE", scratch_.file("other.key").c_str());
  EXPECT_EQ(asPrincipalsGetByDomain(principals, "HR", &user, &password), AS_ERROR_KEY);
  EXPECT_NE(std::string(asPrincipalsGetErrorMessage(principals))
                .find("The stored password of user 'alice' for the domain 'HR' cannot be "
                      "decrypted: There is no key file"),
            std::string::npos);
  asPrincipalsDestroy(principals);

  // A subject of a failed authentication has no principals.
  Authenticated failed;
  authenticate(failed, "alice", "wrong");
  EXPECT_EQ(asSubjectPrincipals(failed.subject, &principals), AS_ERROR_NOT_AUTHENTICATED);
  ASSERT_NE(principals, nullptr);
  EXPECT_STREQ(asPrincipalsGetErrorMessage(principals),
               "The subject of user 'alice' is not authenticated.");
  asPrincipalsDestroy(principals);
}

TEST_F(AuthClientTest, RefreshReadsTheUserAgain) {
  addUser("alice", "right");
  addUser("bob", "other");
  Authenticated a;
  authenticate(a, "alice", "right", 100.0);
  ASSERT_EQ(a.rc, 0);
  addUser("alice", "changed", "SALES");
  EXPECT_EQ(asSubjectRefresh(a.subject, 200.0), 0);
  EXPECT_STREQ(asSubjectGetAuthDomain(a.subject), "SALES");
  EXPECT_DOUBLE_EQ(asSubjectGetAuthTime(a.subject), 200.0);

  np_as_store store;
  std::string problem;
  ASSERT_EQ(np_as_store_load(storePath_, store, problem), np_as_store_status::ok);
  store.users.erase(store.users.begin());
  ASSERT_TRUE(np_as_store_save(storePath_, store, problem));
  EXPECT_EQ(asSubjectRefresh(a.subject, 300.0), AS_ERROR_UNKNOWN_USER);
  EXPECT_EQ(a.error(),
            "The user 'alice' is no longer in the credential store '" + storePath_ + "'.");
  EXPECT_EQ(asSubjectConnected(a.subject), 0);
  EXPECT_DOUBLE_EQ(asSubjectGetAuthTime(a.subject), 200.0);
}

TEST_F(AuthClientTest, AHashOfAnotherCostIsRenewedOnLogin) {
  addUser("alice", "right");
  const std::string before = hashLine();
  np_as_hash_cost higher = np_as_hash_cost_minimum();
  higher.operations += 1;
  np_as_hash_cost_set(higher);
  Authenticated wrong;
  authenticate(wrong, "alice", "wrong");
  EXPECT_EQ(hashLine(), before) << "renewed without the right password";
  {
    // A store that cannot be written keeps the old hash; the login succeeds all the same.
    const SystemCallsRestored restore;
    np_os().rename = [](const char*, const char*) {
      errno = EROFS;
      return -1;
    };
    Authenticated unwritable;
    authenticate(unwritable, "alice", "right");
    EXPECT_EQ(unwritable.rc, 0) << unwritable.error();
  }
  EXPECT_EQ(hashLine(), before);
  Authenticated a;
  authenticate(a, "alice", "right");
  ASSERT_EQ(a.rc, 0);
  const std::string after = hashLine();
  EXPECT_NE(after, before);
  EXPECT_FALSE(np_as_hash_needs_rehash(after.substr(after.rfind('\t') + 1)));
  Authenticated again;
  authenticate(again, "alice", "right");
  EXPECT_EQ(again.rc, 0);
  EXPECT_EQ(hashLine(), after);
}

TEST_F(AuthClientTest, LocationTexts) {
  const std::string home = scratch_.path().string();
  np_env_set("QZEXEC_HOME", home.c_str());
  const struct {
    const char* text;
    const char* path;  // null: refused
    const char* problem;
  } cases[] = {
      {"file=/srv/users.db", "/srv/users.db", ""},
      {"FILE=/srv/users.db,user=admin,pass=x", "/srv/users.db", ""},
      {"user=admin,file=etc/users.db,", nullptr, ""},  // relative: under the home
      {"", nullptr, "No authentication server is configured"},
      {"host=a", nullptr, "names no credential store file"},
      {"file=", nullptr, "names no credential store file"},
      {"file=/a,file=/b", nullptr, "more than one file"},
      {"file=/a,secret", nullptr, "an item without \"=\""},
  };
  for (const auto& c : cases) {
    std::string path;
    std::string problem;
    const bool parsed = np_as_location_parse(c.text, std::strlen(c.text), path, problem);
    if (c.path != nullptr) {
      EXPECT_TRUE(parsed) << c.text;
      EXPECT_EQ(path, c.path);
    } else if (c.problem[0] == '\0') {
      EXPECT_TRUE(parsed) << c.text;
      EXPECT_EQ(path, home + "/etc/users.db");
    } else {
      EXPECT_FALSE(parsed) << c.text;
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
      EXPECT_EQ(problem.find("secret"), std::string::npos);
    }
  }
  np_env_set("QZEXEC_HOME", nullptr);
}

TEST_F(AuthClientTest, DecodesAProtectedPassword) {
  std::string encoded;
  ASSERT_EQ(qzs_xc_protect_text("pa55 wörd", 10, encoded), 0);
  char buffer[16];
  EXPECT_EQ(asDecodePW(encoded.c_str(), buffer, 15), 0);
  EXPECT_STREQ(buffer, "pa55 wörd");
  EXPECT_EQ(asDecodePW(encoded.c_str(), buffer, 10), 0);  // exactly fits
  EXPECT_EQ(asDecodePW(encoded.c_str(), buffer, 9), AS_ERROR_SPACE);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(asDecodePW("pa55word", buffer, 15), AS_ERROR_NOT_PROTECTED);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(asDecodePW(nullptr, buffer, 15), AS_ERROR_ARGUMENT);
  np_env_set("QZB_KEY_FILE", scratch_.file("missing.key").c_str());
  EXPECT_EQ(asDecodePW(encoded.c_str(), buffer, 15), AS_ERROR_KEY);
}

}  // namespace
