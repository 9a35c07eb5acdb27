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

#include "file_fixture.h"
#include "library_fixture.h"
#include "platform/sys/sysservices.h"
#include "qzbase/config.h"

namespace {

namespace fs = std::filesystem;

QzbString S(const char* text) {
  return QzbString(text, true);
}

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
  QzbConfigOptions* options = qzbGetConfigOptions(S("test"));
  ASSERT_NE(options, nullptr);
  options->setOption(S("Path"), S("a"));
  options->setOption(S("PATH"), S("b"));
  QzbString value;
  EXPECT_TRUE(options->getOption(S("path"), &value));
  EXPECT_STREQ(value.asCstr(), "b");
  EXPECT_EQ(listing(options), "Path=b;");

  options->setOption(S("b"), S("2"));
  options->setOption(S("c"), S("3"));
  options->deleteOption(S("B"));
  options->deleteOption(S("absent"));
  EXPECT_EQ(listing(options), "Path=b;c=3;");
  EXPECT_TRUE(options->getOption(S("C"), &value));
  EXPECT_STREQ(value.asCstr(), "3");

  value = S("stale");
  EXPECT_FALSE(options->getOption(S("missing"), &value));
  EXPECT_TRUE(value.isNull());
  QzbString key = S("untouched");
  EXPECT_FALSE(options->getOptionAt(options->getOptionCount(), &key, &value));
  EXPECT_FALSE(options->getOptionAt(-1, &key, &value));
  EXPECT_STREQ(key.asCstr(), "untouched");
  EXPECT_TRUE(options->getOptionAt(0, nullptr, &value));
}

// Deletions, re-insertions and lookups against a plain list, through many rounds of the
// gaps that deletions leave being closed.
TEST_F(OptionStoreTest, PositionsFollowDeletions) {
  QzbConfigOptions* options = qzbGetConfigOptions(S("deletions"));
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
      options->setOption(QzbString(key.c_str(), false), QzbString(("v" + key).c_str(), false));
      if (found == model.end()) model.push_back(key);
    } else {
      options->deleteOption(QzbString(key.c_str(), false));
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
    EXPECT_TRUE(options->getOption(QzbString(key.c_str(), false), &value)) << key;
  }
  qzbClearConfigOptions(S("deletions"));
}

// Deleting every option costs about as much an option at 2 000 as at 16 000 (one deletion
// renumbering all the others makes the larger set cost 8 times as much an option).
TEST_F(OptionStoreTest, DeletingIsNotQuadratic) {
  const auto deleteAll = [](int count) {
    QzbConfigOptions* options = qzbGetConfigOptions(S("bulk"));
    std::vector<QzbString> keys;
    for (int i = 0; i < count; ++i) {
      keys.emplace_back(("BASE/OPTION_" + std::to_string(i)).c_str(), false);
      options->setOption(keys.back(), S("value"));
    }
    const auto start = std::chrono::steady_clock::now();
    for (const QzbString& key : keys) options->deleteOption(key);
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(options->getOptionCount(), 0);
    qzbClearConfigOptions(S("bulk"));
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
  QzbConfigOptions* x = qzbGetConfigOptions(S("x"));
  EXPECT_EQ(qzbGetConfigOptions(S("x")), x);
  EXPECT_NE(qzbGetConfigOptions(S("X")), x);
  EXPECT_EQ(qzbGetConfigOptions(S("")), qzbGetConfigOptions(QzbString()));
  x->setOption(S("k"), S("v"));
  qzbClearConfigOptions(S("x"));
  EXPECT_EQ(qzbGetConfigOptions(S("x"))->getOptionCount(), 0);
}

TEST_F(OptionStoreTest, EnvironmentBecomesOptions) {
  np_env_set("QZB_TEST_SEVERAL", "a=b=c");
  np_env_set("QZB_TEST_LATIN", "caf\xe9");  // not UTF-8: read in the locale's set or 1252
  np_env_set("QZB_TEST_UTF8", "caf\xc3\xa9");
  QzbConfigOptions* options = qzbGetConfigOptions(S("env"));
  options->readEnvironment();
  QzbString value;
  ASSERT_TRUE(options->getOption(S("qzb_test_several"), &value));
  EXPECT_STREQ(value.asCstr(), "a=b=c");
  ASSERT_TRUE(options->getOption(S("QZB_TEST_LATIN"), &value));
  EXPECT_STREQ(value.asCstr(), "caf\xc3\xa9");
  ASSERT_TRUE(options->getOption(S("QZB_TEST_UTF8"), &value));
  EXPECT_STREQ(value.asCstr(), "caf\xc3\xa9");
}

TEST_F(OptionStoreTest, DirectoryOfOptionFiles) {
  const ScratchDirectory scratch;
  const fs::path& directory = scratch.path();
  putFile(scratch.file("a.cfg"), "a=1\nshared=from a\n");
  putFile(scratch.file("B.CFG"), "b=2\n");
  putFile(scratch.file("c.cfgx"), "c=3\n");
  putFile(scratch.file("cfg"), "d=4\n");
  QzbConfigOptions* options = qzbGetConfigOptions(S("dir"));
  EXPECT_TRUE(options->readConfigDirectory(QzbString(directory.c_str(), false), S("CFG")));
  EXPECT_EQ(listing(options), "a=1;b=2;shared=from a;");

  QzbConfigOptions* every = qzbGetConfigOptions(S("every"));
  EXPECT_TRUE(every->readConfigDirectory(QzbString(directory.c_str(), false), S("")));
  EXPECT_EQ(every->getOptionCount(), 5);

  QzbConfigOptions* missing = qzbGetConfigOptions(S("missing"));
  EXPECT_FALSE(missing->readConfigDirectory(S("/no/such/qzb/directory"), S("cfg")));
  EXPECT_GT(missing->getErrorMessage().length(), 0u);
}

TEST_F(OptionStoreTest, ConfigFileEntriesInKeyOrder) {
  const ScratchDirectory scratch;
  const std::string path = scratch.file("options.cfg");
  putFile(path, "z=26\na=1\n");
  QzbConfigFile file;
  ASSERT_TRUE(file.read(QzbString(path.c_str(), false)));
  QzbConfigOptions* options = qzbGetConfigOptions(S("file"));
  EXPECT_TRUE(options->readConfigFile(file));
  EXPECT_EQ(listing(options), "a=1;z=26;");
}

class OptionStoreThreads : public LibraryTest {};

TEST_F(OptionStoreThreads, ManyReadersAndWriters) {
  QzbConfigOptions* options = qzbGetConfigOptions(S("threads"));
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
        qzbGetConfigOptions(S("threads"));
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
