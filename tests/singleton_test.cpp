#include "qzbase/singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "library_fixture.h"
#include "src/core/singleton_internal.h"

namespace {

TEST(QzbSingleton, RegistersCountsAndReusesEntries) {
  QzbSingleton table;
  int p = 0, q = 0, r = 0;
  table.createRef("a", &p);
  table.createRef("a", &q);  // registered already: nothing changes
  EXPECT_EQ(table.getRef("a"), &p);
  EXPECT_FALSE(table.decRef("a"));  // 2 -> 1
  table.createRef("c", &r);
  EXPECT_EQ(QzbSingletonAccess::entries(), 2);
  EXPECT_TRUE(table.decRef("a"));  // the first entry becomes free
  EXPECT_EQ(table.getRef("a"), nullptr);
  table.createRef("b", &q);  // and is reused
  EXPECT_EQ(QzbSingletonAccess::entries(), 2);
  EXPECT_EQ(table.getRef("b"), &q);
  EXPECT_FALSE(table.decRef("unknown"));
  EXPECT_EQ(table.getRef("unknown"), nullptr);
  EXPECT_FALSE(table.decRef("b"));
  EXPECT_TRUE(table.decRef("b"));
  EXPECT_EQ(QzbSingletonAccess::entries(), 2);  // "c" still holds its entry
  EXPECT_TRUE(table.decRef("c"));               // the last entry: the table is freed
  EXPECT_EQ(QzbSingletonAccess::entries(), 0);
  EXPECT_FALSE(table.decRef("c"));
}

TEST(QzbSingleton, LongNamesAreCutAlike) {
  QzbSingleton table;
  int p = 0;
  const std::string name(300, 'n');
  table.createRef(name.c_str(), &p);
  EXPECT_EQ(table.getRef(name.c_str()), &p);
  EXPECT_EQ(table.getRef(name.substr(0, 255).c_str()), &p);
  EXPECT_EQ(table.getRef(name.substr(0, 254).c_str()), nullptr);
  table.createRef("", &p);
  EXPECT_EQ(table.getRef(""), nullptr);
  EXPECT_FALSE(table.decRef(name.c_str()));
  EXPECT_FALSE(table.decRef(name.c_str()));
  EXPECT_TRUE(table.decRef(name.c_str()));
  EXPECT_EQ(QzbSingletonAccess::entries(), 0);
}

// An instance that counts, per name, how often one was made and destroyed.
struct Instance {
  std::atomic<bool> alive{true};
  long uses = 0;  // changed only under the singleton's own lock
};

std::atomic<int> created{0};
std::atomic<int> destroyed{0};
std::atomic<long> usesOfDestroyed{0};

class Counted : public QzbAutoSingleton {
 public:
  explicit Counted(const char* name = "counted") : name_(name) {}
  const char* name() override { return name_; }
  void* create() override {
    ++created;
    return new Instance;
  }
  void destroy(void* instance) override {
    auto* counted = static_cast<Instance*>(instance);
    counted->alive = false;
    usesOfDestroyed += counted->uses;
    ++destroyed;
    delete counted;
  }

 private:
  const char* name_;
};

class AutoSingletonTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    created = 0;
    destroyed = 0;
    usesOfDestroyed = 0;
  }
  void TearDown() override {
    EXPECT_EQ(qzbAutoSingletonRecords(), 0);
    LibraryTest::TearDown();
  }
};

TEST_F(AutoSingletonTest, HoldersShareOneInstance) {
  Counted first, second;
  bool made = false;
  ASSERT_TRUE(first.initialize(&made));
  EXPECT_TRUE(made);
  ASSERT_TRUE(second.initialize(&made));
  EXPECT_FALSE(made);
  EXPECT_EQ(first.instance(), second.instance());
  EXPECT_NE(first.instance(), nullptr);
  EXPECT_FALSE(first.initialize(&made));  // attached already: counts nothing
  EXPECT_FALSE(made);
  first.terminate();
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(first.instance(), nullptr);
  first.terminate();  // detached: nothing more is given back
  EXPECT_EQ(destroyed, 0);
  second.terminate();
  EXPECT_EQ(created, 1);
  EXPECT_EQ(destroyed, 1);
  Counted third;
  ASSERT_TRUE(third.initialize(&made));
  EXPECT_TRUE(made);
  third.terminate();
  EXPECT_EQ(destroyed, 2);
}

TEST_F(AutoSingletonTest, CleanupOnlyGivesBackAReferenceHeldElsewhere) {
  Counted holder;
  ASSERT_TRUE(holder.initialize(nullptr));
  EXPECT_FALSE(holder.cleanupOnly());  // attached
  {
    Counted kept;  // keeps its reference when it goes out of scope
    ASSERT_TRUE(kept.initialize(nullptr));
  }
  holder.terminate();
  EXPECT_EQ(destroyed, 0);
  Counted other;
  EXPECT_TRUE(other.cleanupOnly());
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(other.cleanupOnly());  // no record: nothing to do
  EXPECT_EQ(destroyed, 1);
}

TEST_F(AutoSingletonTest, NamesAreRequiredAndCut) {
  Counted unnamed(""), null(nullptr);
  EXPECT_FALSE(unnamed.initialize(nullptr));
  EXPECT_FALSE(null.initialize(nullptr));
  EXPECT_FALSE(unnamed.cleanupOnly());
  const std::string longName(300, 'x'), cutName(254, 'x');
  Counted a(longName.c_str()), b(cutName.c_str()), c("other");
  bool made = false;
  ASSERT_TRUE(a.initialize(&made));
  ASSERT_TRUE(b.initialize(&made));
  EXPECT_FALSE(made);
  ASSERT_TRUE(c.initialize(&made));
  EXPECT_TRUE(made);
  EXPECT_NE(a.instance(), c.instance());
  a.lock();
  a.unlock();
  Counted detached;
  detached.lock();  // not attached: nothing happens
  detached.unlock();
  a.terminate();
  b.terminate();
  c.terminate();
  EXPECT_EQ(destroyed, 2);
}

TEST(AutoSingletonWithoutLibrary, InitializeFails) {
  Counted early;
  EXPECT_FALSE(early.initialize(nullptr));
  EXPECT_EQ(early.instance(), nullptr);
}

class AutoSingletonThreads : public AutoSingletonTest {};

// Threads attach and detach one name over and over: every holder sees a live instance,
// the holders' uses serialise through lock(), and each instance made is destroyed once.
TEST_F(AutoSingletonThreads, AttachAndDetachConcurrently) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::atomic<int> deadSeen{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        Counted holder;
        if (!holder.initialize(nullptr)) continue;
        auto* instance = static_cast<Instance*>(holder.instance());
        if (!instance->alive) ++deadSeen;
        holder.lock();
        ++instance->uses;
        holder.unlock();
        holder.terminate();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(deadSeen, 0);
  EXPECT_EQ(created.load(), destroyed.load());
  EXPECT_GE(created, 1);
  EXPECT_EQ(usesOfDestroyed, long{kThreads} * kRounds);
}

}  // namespace
