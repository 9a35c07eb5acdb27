// The process-wide subject used from several threads at once: access and release, rival
// installations, and the published name across quick reinstallations.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "auth_fixture.h"
#include "platform/auth/as_client.h"

namespace {

class SubjectThreads : public AuthTest {
 protected:
  void SetUp() override {
    AuthTest::SetUp();
    addUser("alice", "right");
    addUser("bob", "other");
    addCredential("alice", "HR", "a.smith", "hr-secret");
  }
  static void runThreads(int count, const std::function<void(int)>& body) {
    std::vector<std::thread> threads;
    for (int k = 0; k < count; ++k) threads.emplace_back(body, k);
    for (std::thread& thread : threads) thread.join();
  }
};

TEST_F(SubjectThreads, ManyThreadsAccessAndRelease) {
  ASSubject* installed = madeSubject("alice", "right");
  QzbString error;
  ASSERT_TRUE(qzbSubjectSet(installed, &error));
  std::atomic<int> wrong{0};
  runThreads(8, [&](int) {
    for (int k = 0; k < 2000; ++k) {
      if (qzbSubjectAccess() != installed) ++wrong;
      if (k % 100 == 0) {
        QzbSubjectInfoParm info;
        QzbString reason;
        if (!qzbSubjectInfo(false, &info, &reason)) ++wrong;
      }
      qzbSubjectRelease();
    }
  });
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(option("QZINTL_DIS_USER"), "alice");
  EXPECT_EQ(qzbSubjectAccess(), installed);
  qzbSubjectRelease();
  qzbSubjectRelease();
  EXPECT_EQ(qzbSubjectAccess(), nullptr);
  EXPECT_EQ(option("QZINTL_DIS_USER"), "(none)");
}

TEST_F(SubjectThreads, OfTwoConcurrentInstallsOneWins) {
  for (int round = 0; round < 50; ++round) {
    ASSubject* subjects[2] = {madeSubject("alice", "right"), madeSubject("bob", "other")};
    bool installed[2] = {false, false};
    std::string errors[2];
    std::latch start(2);
    runThreads(2, [&](int k) {
      start.arrive_and_wait();
      QzbString error;
      installed[k] = qzbSubjectSet(subjects[k], &error);
      errors[k] = textOrEmpty(error);
    });
    ASSERT_NE(installed[0], installed[1]) << "round " << round;
    const int winner = installed[0] ? 0 : 1;
    EXPECT_EQ(errors[1 - winner], "A process wide subject is already assigned.");
    asSubjectDestroy(subjects[1 - winner]);
    EXPECT_EQ(option("QZINTL_DIS_USER"), winner == 0 ? "alice" : "bob");
    EXPECT_EQ(qzbSubjectAccess(), subjects[winner]);
    qzbSubjectRelease();
    qzbSubjectRelease();
    ASSERT_EQ(qzbSubjectAccess(), nullptr);
  }
}

TEST_F(SubjectThreads, LookUpsOfAnAbsentSubjectNeverBlockAnInstall) {
  // Each round another thread looks the subject up without pause while one is installed;
  // before the subject is destroyed it pauses, so that it holds no reference that would keep
  // the old subject alive into the next round.
  // Even phases look up, odd ones pause; the thread acknowledges the pause it has reached.
  std::atomic<int> phase{0}, pausedAt{-1};
  std::atomic<bool> done{false};
  std::atomic<int> refused{0};
  std::thread lookUps([&] {
    while (!done) {
      const int now = phase;
      if (now % 2 == 1) {
        pausedAt = now;
        std::this_thread::yield();
      } else if (qzbSubjectAccess() != nullptr) {
        qzbSubjectRelease();
      }
    }
  });
  for (int round = 0; round < 300; ++round) {
    ASSubject* subject = madeSubject("alice", "right");
    QzbString error;
    const bool installed = qzbSubjectSet(subject, &error);
    if (!installed) {
      ++refused;
      asSubjectDestroy(subject);
    }
    phase = 2 * round + 1;
    while (pausedAt != 2 * round + 1) std::this_thread::yield();
    if (installed) qzbSubjectRelease();
    phase = 2 * round + 2;
  }
  done = true;
  lookUps.join();
  EXPECT_EQ(refused.load(), 0);
  EXPECT_EQ(qzbSubjectAccess(), nullptr);
}

TEST_F(SubjectThreads, TheNameOfAnInstalledSubjectStaysPublished) {
  // Two threads install and destroy subjects as fast as they can: the destruction of one
  // never withdraws the name of the other's subject installed meanwhile.
  std::atomic<int> missing{0};
  runThreads(2, [&](int k) {
    const char* name = k == 0 ? "alice" : "bob";
    for (int round = 0; round < 150; ++round) {
      ASSubject* subject = madeSubject(name, k == 0 ? "right" : "other");
      QzbString error;
      if (!qzbSubjectSet(subject, &error)) {
        asSubjectDestroy(subject);
        continue;
      }
      for (int j = 0; j < 3; ++j) std::this_thread::yield();
      if (option("QZINTL_DIS_USER") != name) ++missing;
      qzbSubjectRelease();
    }
  });
  EXPECT_EQ(missing.load(), 0);
  EXPECT_EQ(qzbSubjectAccess(), nullptr);
  EXPECT_EQ(option("QZINTL_DIS_USER"), "(none)");
}

TEST_F(SubjectThreads, AnInstallRacingAnUninstallingReleaseLeavesNoStaleName) {
  // One thread installs subjects while the other gives back the installing reference as
  // fast as it can; between rounds the releases pause (odd phases) and the published name
  // must be that of the subject in place, or absent with none. None may be read from a
  // subject already destroyed.
  std::atomic<int> phase{0}, pausedAt{-1};
  std::atomic<bool> done{false};
  std::thread releases([&] {
    while (!done) {
      const int now = phase;
      if (now % 2 == 1) {
        pausedAt = now;
        std::this_thread::yield();
      } else {
        qzbSubjectRelease();
      }
    }
  });
  int stale = 0;
  for (int round = 0; round < 20000; ++round) {
    const bool first = round % 2 == 0;
    ASSubject* subject = madeSubject(first ? "alice" : "bob", first ? "right" : "other");
    QzbString error;
    if (!qzbSubjectSet(subject, &error)) asSubjectDestroy(subject);
    phase = 2 * round + 1;
    while (pausedAt != 2 * round + 1) std::this_thread::yield();
    ASSubject* held = qzbSubjectAccess();
    const std::string expected = held != nullptr ? asSubjectGetName(held) : "(none)";
    if (held != nullptr) qzbSubjectRelease();
    if (option("QZINTL_DIS_USER") != expected) ++stale;
    phase = 2 * round + 2;
  }
  done = true;
  releases.join();
  EXPECT_EQ(stale, 0);
}

TEST_F(SubjectThreads, RefreshAndCredentialsFromManyThreads) {
  QzbString error;
  ASSERT_TRUE(qzbSubjectSet(madeSubject("alice", "right"), &error));
  std::atomic<int> failed{0};
  runThreads(4, [&](int k) {
    for (int round = 0; round < 40; ++round) {
      QzbString reason;
      if (k % 2 == 0) {
        QzbSubjectInfoParm info;
        if (!qzbSubjectInfo(true, &info, &reason) || !info.connected) ++failed;
      } else {
        QzbString user, password;
        if (!qzbSubjectCredentials(borrowed("HR"), user, password, &reason) ||
            std::string(password.asCstr()) != "hr-secret") {
          ++failed;
        }
      }
    }
  });
  EXPECT_EQ(failed.load(), 0);
  qzbSubjectRelease();
}

}  // namespace
