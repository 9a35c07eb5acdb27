// The option store: sets by name, case-insensitive keys in insertion order, the environment,
// files and directories of files, and use from many threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "library_fixture.h"
#include "platform/sys/sysservices.h"
#include "qzbase/config.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::string listing(QzbConfigOptions* options) {
  std::string text;
  QzbString key;
  QzbString value;
  for (int i = 0; options->getOptionAt(i, &key, &value); ++i) {
    text += std::string(key.asCstr()) + "=" + value.asCstr() + ";";
  }
  return text;
}

class OptionStoreTest : public LibraryTest {};

TEST_F(OptionStoreTest, KeysIgnoreCaseAndKeepTheirOrder) {
  QzbConfigOptions* options = qzbGetConfigOptions(borrowed("test"));
  ASSERT_NE(options, nullptr);
  options->setOption(borrowed("Path"), borrowed("a"));
  options->setOption(borrowed("PATH"), borrowed("b"));
  QzbString value;
  EXPECT_TRUE(options->getOption(borrowed("path"), &value));
  EXPECT_STREQ(value.asCstr(), "b");
  EXPECT_EQ(listing(options), "Path=b;");

  options->setOption(borrowed("b"), borrowed("2"));
  options->setOption(borrowed("c"), borrowed("3"));
  options->deleteOption(borrowed("B"));
  options->deleteOption(borrowed("absent"));
  EXPECT_EQ(listing(options), "Path=b;c=3;");
  EXPECT_TRUE(options->getOption(borrowed("C"), &value));
  EXPECT_STREQ(value.asCstr(), "3");

  value = borrowed("stale");
  EXPECT_FALSE(options->getOption(borrowed("missing"), &value));
  EXPECT_TRUE(value.isNull());
  QzbString key = borrowed("untouched");
  EXPECT_FALSE(options->getOptionAt(options->getOptionCount(), &key, &value));
  EXPECT_FALSE(options->getOptionAt(-1, &key, &value));
  EXPECT_STREQ(key.asCstr(), "untouched");
  EXPECT_TRUE(options->getOptionAt(0, nullptr, &value));
}

// Deletions, re-insertions and lookups against a plain list, through many rounds of the
// gaps that deletions leave being closed.
TEST_F(OptionStoreTest, PositionsFollowDeletions) {
  QzbConfigOptions* options = qzbGetConfigOptions(borrowed("deletions"));
  std::vector<std::string> model;
  std::mt19937 random(7);
  const auto expected = [&] {
    std::string text;
    for (const std::string& key : model) text += key + "=v" + key + ";";
    return text;
  };
  for (int step = 0; step < 3000; ++step) {
    const std::string key = "K" + std::to_string(random() % 200);
    const auto found = std::find(model.begin(), model.end(), key);
    if (random() % 3 == 0 || found == model.end()) {
      options->setOption(owned(key), QzbString(("v" + key).c_str(), false));
      if (found == model.end()) model.push_back(key);
    } else {
      options->deleteOption(owned(key));
      model.erase(found);
    }
    ASSERT_EQ(options->getOptionCount(), static_cast<int>(model.size())) << step;
    if (step % 97 == 0) {
      ASSERT_EQ(listing(options), expected()) << step;
    }
  }
  EXPECT_EQ(listing(options), expected());
  QzbString value;
  for (const std::string& key : model) {
    EXPECT_TRUE(options->getOption(owned(key), &value)) << key;
  }
  qzbClearConfigOptions(borrowed("deletions"));
}

// Deleting every option costs about as much an option at 2 000 as at 16 000 (one deletion
// renumbering all the others makes the larger set cost 8 times as much an option).
TEST_F(OptionStoreTest, DeletingIsNotQuadratic) {
  const auto deleteAll = [](int count) {
    QzbConfigOptions* options = qzbGetConfigOptions(borrowed("bulk"));
    std::vector<QzbString> keys;
    for (int i = 0; i < count; ++i) {
      keys.emplace_back(("BASE/OPTION_" + std::to_string(i)).c_str(), false);
      options->setOption(keys.back(), borrowed("value"));
    }
    const auto start = std::chrono::steady_clock::now();
    for (const QzbString& key : keys) options->deleteOption(key);
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(options->getOptionCount(), 0);
    qzbClearConfigOptions(borrowed("bulk"));
    return taken.count() / count;
  };
  // The fastest of a few runs, which other work on the machine slows least.
  const auto fastest = [&](int count) {
    double best = deleteAll(count);
    for (int run = 0; run < 4; ++run) best = std::min(best, deleteAll(count));
    return best;
  };
  const double small = fastest(2000);
  const double large = fastest(16000);
  EXPECT_LT(large / small, 4.0) << small << " s against " << large << " s an option";
}

TEST_F(OptionStoreTest, SetsByName) {
  QzbConfigOptions* x = qzbGetConfigOptions(borrowed("x"));
  EXPECT_EQ(qzbGetConfigOptions(borrowed("x")), x);
  EXPECT_NE(qzbGetConfigOptions(borrowed("X")), x);
  EXPECT_EQ(qzbGetConfigOptions(borrowed("")), qzbGetConfigOptions(QzbString()));
  x->setOption(borrowed("k"), borrowed("v"));
  qzbClearConfigOptions(borrowed("x"));
  EXPECT_EQ(qzbGetConfigOptions(borrowed("x"))->getOptionCount(), 0);
}

TEST_F(OptionStoreTest, EnvironmentBecomesOptions) {
  np_env_set("QZB_TEST_SEVERAL", "a=b=c");
  np_env_set("QZB_TEST_LATIN", "caf\xe9");  // not UTF-8: read in the locale's set or 1252
  np_env_set("QZB_TEST_UTF8", "caf\xc3\xa9");
  QzbConfigOptions* options = qzbGetConfigOptions(borrowed("env"));
  options->readEnvironment();
  QzbString value;
  ASSERT_TRUE(options->getOption(borrowed("qzb_test_several"), &value));
  EXPECT_STREQ(value.asCstr(), "a=b=c");
  ASSERT_TRUE(options->getOption(borrowed("QZB_TEST_LATIN"), &value));
  EXPECT_STREQ(value.asCstr(), "caf\xc3\xa9");
  ASSERT_TRUE(options->getOption(borrowed("QZB_TEST_UTF8"), &value));
  EXPECT_STREQ(value.asCstr(), "caf\xc3\xa9");
}

TEST_F(OptionStoreTest, DirectoryOfOptionFiles) {
  const ScratchDirectory scratch;
  const fs::path& directory = scratch.path();
  putFile(scratch.file("a.cfg"), "a=1\nshared=from a\n");
  putFile(scratch.file("B.CFG"), "b=2\n");
  putFile(scratch.file("c.cfgx"), "c=3\n");
  putFile(scratch.file("cfg"), "d=4\n");
  QzbConfigOptions* options = qzbGetConfigOptions(borrowed("dir"));
  EXPECT_TRUE(options->readConfigDirectory(owned(directory), borrowed("CFG")));
  EXPECT_EQ(listing(options), "a=1;b=2;shared=from a;");

  QzbConfigOptions* every = qzbGetConfigOptions(borrowed("every"));
  EXPECT_TRUE(every->readConfigDirectory(owned(directory), borrowed("")));
  EXPECT_EQ(every->getOptionCount(), 5);

  QzbConfigOptions* missing = qzbGetConfigOptions(borrowed("missing"));
  EXPECT_FALSE(missing->readConfigDirectory(borrowed("/no/such/qzb/directory"), borrowed("cfg")));
  EXPECT_GT(missing->getErrorMessage().length(), 0u);
}

TEST_F(OptionStoreTest, ConfigFileEntriesInKeyOrder) {
  const ScratchDirectory scratch;
  const std::string path = scratch.file("options.cfg");
  putFile(path, "z=26\na=1\n");
  QzbConfigFile file;
  ASSERT_TRUE(file.read(owned(path)));
  QzbConfigOptions* options = qzbGetConfigOptions(borrowed("file"));
  EXPECT_TRUE(options->readConfigFile(file));
  EXPECT_EQ(listing(options), "a=1;z=26;");
}

class OptionStoreThreads : public LibraryTest {};

TEST_F(OptionStoreThreads, ManyReadersAndWriters) {
  QzbConfigOptions* options = qzbGetConfigOptions(borrowed("threads"));
  constexpr int kThreads = 8;
  constexpr int kKeys = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([options, t] {
      for (int i = 0; i < kKeys; ++i) {
        QzbString key;
        key.assign(i);
        QzbString value;
        value.assign(t);
        options->setOption(key, value);
        QzbString seen;
        options->getOption(key, &seen);  // another thread may have deleted it already
        if (i % 3 == t % 3) options->deleteOption(key);
        options->getOptionAt(i / 2, nullptr, &seen);
        options->getOptionCount();
        qzbGetConfigOptions(borrowed("threads"));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // The order of positions and the index agree whatever the interleaving.
  QzbString key;
  QzbString value;
  for (int i = 0; options->getOptionAt(i, &key, &value); ++i) {
    QzbString found;
    EXPECT_TRUE(options->getOption(key, &found));
    EXPECT_STREQ(found.asCstr(), value.asCstr());
  }
}

}  // namespace
