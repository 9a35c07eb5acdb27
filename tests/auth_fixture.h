// Test fixture for the authentication client and the security subject: a scratch
// directory with a key of protected strings and a credential store, hashing at the minimum
// cost, and the store named by "BASE/AUTH_SERVER_LOC".
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "library_fixture.h"
#include "platform/auth/as_admin.h"
#include "platform/auth/as_client.h"
#include "platform/auth/as_password.h"
#include "platform/crypto/protect.h"
#include "platform/sys/sysservices.h"
#include "qzbase/config.h"
#include "qzbase/subject.h"
#include "test_support.h"

class AuthTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    np_as_hash_cost_set(np_as_hash_cost_minimum());
    np_env_set("QZB_KEY_FILE", scratch_.file("protect.key").c_str());
    ASSERT_EQ(qzs_xc_create_key(scratch_.file("protect.key").c_str()), 0);
    storePath_ = scratch_.file("users.db");
    location_ = "file=" + storePath_;
    setLocation(location_);
  }
  void TearDown() override {
    // No subject outlives a test: the installing reference and any left over go back.
    while (qzbSubjectAccess() != nullptr) {
      qzbSubjectRelease();
      qzbSubjectRelease();
    }
    np_env_set("QZB_KEY_FILE", nullptr);
    np_as_hash_cost_set(np_as_hash_cost_interactive());
    LibraryTest::TearDown();
  }

  static void setLocation(const std::string& location) {
    qzbGetConfigOptions(QzbString())->setOption(borrowed("BASE/AUTH_SERVER_LOC"), owned(location));
  }
  static std::string option(const char* key) {
    QzbString value;
    if (!qzbGetConfigOptions(QzbString())->getOption(borrowed(key), &value)) return "(none)";
    return value.asCstr();
  }
  // A subject made by the client for `user`, not installed.
  ASSubject* madeSubject(const std::string& user, const std::string& password) {
    ASSubject* subject = nullptr;
    EXPECT_EQ(asAuthenticate(location_.data(), static_cast<int>(location_.size()), user.data(),
                             static_cast<int>(user.size()), password.data(),
                             static_cast<int>(password.size()), 0, &subject),
              0);
    return subject;
  }
  void addUser(const std::string& user, const std::string& password,
               const std::string& domain = "CORP") {
    std::string problem;
    ASSERT_TRUE(np_as_admin_set_user(storePath_, user, domain, password.data(), password.size(),
                                     nullptr, problem))
        << problem;
  }
  void addCredential(const std::string& user, const std::string& domain,
                     const std::string& domainUser, const std::string& password) {
    std::string problem;
    ASSERT_TRUE(np_as_admin_set_credential(storePath_, user, domain, domainUser, password.data(),
                                           password.size(), problem))
        << problem;
  }

  ScratchDirectory scratch_;
  std::string storePath_;
  std::string location_;
};
