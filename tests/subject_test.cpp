// The process-wide subject: installing, counting references, publishing the user's name,
// describing, credentials and password decoding.
#include <gtest/gtest.h>

#include <string>

#include "auth_fixture.h"
#include "platform/auth/as_client.h"
#include "platform/crypto/protect_text.h"
#include "qzbase/date.h"
#include "src/core/mempool_internal.h"

namespace {

class SubjectTest : public AuthTest {
 protected:
  void SetUp() override {
    AuthTest::SetUp();
    addUser("alice", "right");
    addUser("bob", "other", "SALES");
  }
  static bool authenticate(const char* user, const char* password, std::string* error = nullptr,
                           ASSubject** subject = nullptr) {
    QzbString reason;
    const bool done = qzbSubjectAuthenticate(borrowed(user), borrowed(password), subject, &reason);
    if (error != nullptr) *error = textOf(reason);
    return done;
  }
};

TEST_F(SubjectTest, AccessWithoutASubjectLeavesNoRecord) {
  EXPECT_EQ(qzbSubjectAccess(), nullptr);
  EXPECT_EQ(qzbSubjectAccess(), nullptr);
  ASSubject* subject = madeSubject("alice", "right");
  // Starts non-null to prove that success clears the error instead of leaving it alone.
  QzbString error("stale", true);
  ASSERT_TRUE(qzbSubjectSet(subject, &error));
  EXPECT_TRUE(error.isNull());
  EXPECT_EQ(option("QZINTL_DIS_USER"), "alice");
  EXPECT_EQ(qzbSubjectAccess(), subject);
  qzbSubjectRelease();
}

TEST_F(SubjectTest, AuthenticatePublishesTheUserAndASecondOneIsRefused) {
  ASSubject* subject = nullptr;
  std::string error;
  ASSERT_TRUE(authenticate("alice", "right", &error, &subject)) << error;
  EXPECT_EQ(error, "(null)");
  ASSERT_NE(subject, nullptr);
  EXPECT_EQ(option("QZINTL_DIS_USER"), "alice");

  // A non-null marker that is never dereferenced: it shows that a refusal resets the output to
  // null.
  ASSubject* second = reinterpret_cast<ASSubject*>(1);
  EXPECT_FALSE(authenticate("bob", "other", &error, &second));
  EXPECT_EQ(error, "A process wide subject is already assigned.");
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(option("QZINTL_DIS_USER"), "alice");
  EXPECT_EQ(qzbSubjectAccess(), subject);
  qzbSubjectRelease();
}

TEST_F(SubjectTest, TheLastReleaseDestroysTheSubjectAndWithdrawsTheName) {
  ASSERT_TRUE(authenticate("alice", "right"));
  ASSubject* subject = qzbSubjectAccess();
  ASSERT_NE(subject, nullptr);
  EXPECT_EQ(qzbSubjectAccess(), subject);
  qzbSubjectRelease();
  qzbSubjectRelease();
  EXPECT_EQ(option("QZINTL_DIS_USER"), "alice");
  EXPECT_EQ(qzbSubjectAccess(), subject);
  QzbString published;
  ASSERT_TRUE(qzbGetConfigOptions(QzbString())->getOption(borrowed("QZINTL_DIS_USER"), &published));
  qzbSubjectRelease();
  qzbSubjectRelease();  // the installing reference
  EXPECT_EQ(qzbSubjectAccess(), nullptr);
  EXPECT_EQ(option("QZINTL_DIS_USER"), "(none)");
  EXPECT_STREQ(published.asCstr(), "alice");  // a copy of the name, not the subject's text
  published.setNull();
  // After destruction a new subject may be installed.
  ASSERT_TRUE(authenticate("bob", "other"));
  EXPECT_EQ(option("QZINTL_DIS_USER"), "bob");
}

TEST_F(SubjectTest, AuthenticationFailures) {
  const struct {
    const char* user;
    const char* password;
    std::string location;
    std::string error;
  } cases[] = {
      {"alice", "wrong", location_,
       "Failed to authenticate user 'alice' (The user name or password is not correct.)."},
      {"carol", "right", location_,
       "Failed to authenticate user 'carol' (The user name or password is not correct.)."},
      {"alice", "right", "  file=" + scratch_.file("none.db") + " \t",
       "Failed to authenticate user 'alice' (The credential store '" + scratch_.file("none.db") +
           "' does not exist.)."},
      {"alice", "right", "",
       "Failed to authenticate user 'alice' (No authentication server is configured: set "
       "BASE/AUTH_SERVER_LOC to file=PATH of a credential store.)."},
  };
  for (const auto& c : cases) {
    setLocation(c.location);
    ASSubject* subject = reinterpret_cast<ASSubject*>(1);
    std::string error;
    EXPECT_FALSE(authenticate(c.user, c.password, &error, &subject));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(subject, nullptr);
    EXPECT_EQ(qzbSubjectAccess(), nullptr);
    EXPECT_EQ(option("QZINTL_DIS_USER"), "(none)");
  }
  // Without the option at all, the location is empty too.
  qzbGetConfigOptions(QzbString())->deleteOption(borrowed("BASE/AUTH_SERVER_LOC"));
  std::string error;
  EXPECT_FALSE(authenticate("alice", "right", &error));
  EXPECT_NE(error.find("No authentication server is configured"), std::string::npos) << error;
}

TEST_F(SubjectTest, SetKeepsTheCallersSubjectWhenRefused) {
  ASSERT_TRUE(authenticate("alice", "right"));
  ASSubject* mine = madeSubject("bob", "other");
  QzbString error;
  EXPECT_FALSE(qzbSubjectSet(mine, &error));
  EXPECT_STREQ(error.asCstr(), "A process wide subject is already assigned.");
  EXPECT_STREQ(asSubjectGetName(mine), "bob");  // still the caller's, still alive
  asSubjectDestroy(mine);
  // The error names the null pointer although a subject is already installed, so the null argument
  // takes precedence over the occupied place.
  EXPECT_FALSE(qzbSubjectSet(nullptr, &error));
  EXPECT_STREQ(error.asCstr(), "There is no subject to install.");
  // The refusals took no reference: two releases end the subject.
  qzbSubjectRelease();
  // Only the installing reference was held, so that single release was enough.
  EXPECT_EQ(qzbSubjectAccess(), nullptr);
}

TEST_F(SubjectTest, InfoDescribesTheSubject) {
  QzbSubjectInfoParm info;
  QzbString error("stale", true);
  // Without a subject the call returns false with a null error, which tells this case from a
  // failed refresh, where the error has a text.
  EXPECT_FALSE(qzbSubjectInfo(false, &info, &error));
  EXPECT_TRUE(error.isNull());
  EXPECT_TRUE(info.name.isNull());
  EXPECT_TRUE(info.authenticationTime.isNull());

  const double before = QzbDate::currentDate().asDouble();
  ASSERT_TRUE(authenticate("bob", "other"));
  const double after = QzbDate::currentDate().asDouble();
  // Both flags start opposite to the expected values, so the checks below prove that the call
  // writes them.
  info.connected = false;
  info.secondFlag = true;
  ASSERT_TRUE(qzbSubjectInfo(false, &info, &error));
  EXPECT_TRUE(error.isNull());
  EXPECT_STREQ(info.name.asCstr(), "bob");
  EXPECT_STREQ(info.authenticationDomain.asCstr(), "SALES");
  EXPECT_STREQ(info.resolvedName.asCstr(), "bob@SALES");
  // The two clock readings enclose the authentication, and the margin of 1e-6 allows for rounding
  // in the values as doubles.
  EXPECT_GE(info.authenticationTime.asDouble(), before - 1e-6);
  EXPECT_LE(info.authenticationTime.asDouble(), after + 1e-6);
  EXPECT_TRUE(info.connected);
  EXPECT_FALSE(info.secondFlag);

  // A refresh after the user left the store fails with the client's reason and keeps the
  // reference count: one release still ends the subject.
  std::string problem;
  np_as_store store;
  ASSERT_EQ(np_as_store_load(storePath_, store, problem), np_as_store_status::ok);
  // SetUp added bob last, so he is the entry removed and alice remains.
  store.users.pop_back();
  ASSERT_TRUE(np_as_store_save(storePath_, store, problem));
  EXPECT_FALSE(qzbSubjectInfo(true, &info, &error));
  EXPECT_EQ(std::string(error.asCstr()),
            "The user 'bob' is no longer in the credential store '" + storePath_ + "'.");
  EXPECT_TRUE(info.name.isNull());
  // Without a refresh the call can still describe the installed subject, but after the failed
  // refresh it is reported as not connected.
  ASSERT_TRUE(qzbSubjectInfo(false, &info, &error));
  EXPECT_FALSE(info.connected);
  qzbSubjectRelease();
  EXPECT_EQ(qzbSubjectAccess(), nullptr);
}

TEST_F(SubjectTest, CredentialsOfTheSubject) {
  QzbString user("x", true), password("y", true), error;
  EXPECT_FALSE(qzbSubjectCredentials(borrowed("HR"), user, password, &error));
  EXPECT_STREQ(error.asCstr(), "There is not a process wide subject");
  EXPECT_TRUE(user.isNull());
  EXPECT_TRUE(password.isNull());

  addCredential("alice", "HR", "a.smith", "hr-secret");
  ASSERT_TRUE(authenticate("alice", "right"));
  ASSERT_TRUE(qzbSubjectCredentials(borrowed("HR"), user, password, &error));
  EXPECT_TRUE(error.isNull());
  EXPECT_STREQ(user.asCstr(), "a.smith");
  EXPECT_STREQ(password.asCstr(), "hr-secret");
  EXPECT_FALSE(qzbSubjectCredentials(borrowed("DB"), user, password, &error));
  EXPECT_STREQ(error.asCstr(), "User 'alice' has no stored credentials for the domain 'DB'.");
  EXPECT_TRUE(user.isNull());
  // Neither call kept a reference.
  qzbSubjectRelease();
  EXPECT_EQ(qzbSubjectAccess(), nullptr);
}

TEST_F(SubjectTest, DecodesPasswordsOnEitherSideOfTheStackBuffer) {
  // Protected texts grow in 72-character blocks of 37 plain bytes (13 in the first), so 273
  // plain bytes make exactly 600 characters.
  for (const std::size_t plainBytes : {0u, 1u, 170u, 273u}) {
    const std::string plain(plainBytes, 'p');
    std::string encoded;
    ASSERT_EQ(qzs_xc_protect_text(plain.data(), plain.size(), encoded), 0);
    if (plainBytes == 273) {
      EXPECT_EQ(encoded.size(), 600u);
    }
    QzbString decoded;
    QzbString error("untouched", true);
    ASSERT_TRUE(qzbSubjectDecodePW(owned(encoded), decoded, &error)) << encoded.size();
    EXPECT_EQ(std::string(decoded.asCstr()), plain);
    EXPECT_STREQ(error.asCstr(), "untouched");
  }
  QzbString decoded, error;
  EXPECT_FALSE(qzbSubjectDecodePW(borrowed("not protected"), decoded, &error));
  EXPECT_STREQ(error.asCstr(), "Failed to decode password, rc=10.");

  // 511 bytes still fit the stack buffer; from 512 on the buffer comes from the pool, whose
  // failure is reported.
  const std::string at511(511, 'x'), at512(512, 'x');
  qzbMemPoolFailRequest(1);
  EXPECT_FALSE(qzbSubjectDecodePW(QzbString(at512.c_str(), true), decoded, &error));
  EXPECT_STREQ(error.asCstr(), "Failed to allocate memory (decode buffer).");
  qzbMemPoolFailRequest(1);
  EXPECT_FALSE(qzbSubjectDecodePW(QzbString(at511.c_str(), true), decoded, &error));
  EXPECT_STRNE(error.asCstr(), "Failed to allocate memory (decode buffer).");
  qzbMemPoolFailRequest(0);
}

}  // namespace
