#include "qzbase/lifecycle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qzbase/mempool.h"
#include "src/frame/lifecycle_internal.h"

namespace {

class EnvironmentGuard {
 public:
  explicit EnvironmentGuard(const char* name) : name_(name) {
    const char* value = std::getenv(name);
    if (value != nullptr) saved_ = value;
    had_ = value != nullptr;
  }
  ~EnvironmentGuard() {
    if (had_)
      setenv(name_, saved_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string saved_;
  bool had_ = false;
};

bool poolExists() {
  void* block = nullptr;
  if (!QzbMemPool::getBytes(1, &block)) return false;
  QzbMemPool::freeBytes(block);
  return true;
}

TEST(Lifecycle, PathLengthLimits) {
  std::string path = "/" + std::string(258, 'd') + "/x";  // 261 bytes
  const char* error = nullptr;
  EXPECT_EQ(qzbInitialize(path.c_str(), &error), 1);
  EXPECT_STREQ(error, "Executable path exceeds maximum path length.");
  EXPECT_FALSE(poolExists()) << "a failed initialisation leaves the library uninitialised";

  path.erase(1, 1);  // 260 bytes
  error = nullptr;
  ASSERT_EQ(qzbInitialize(path.c_str(), &error), 0);
  EXPECT_EQ(error, nullptr) << "success does not touch the error text";
  qzbShutdown();
}

TEST(Lifecycle, BareFileNameFails) {
  const char* error = nullptr;
  EXPECT_EQ(qzbInitialize("program", &error), 1);
  EXPECT_STREQ(error, "Path to executable could not be determined.");
  EXPECT_EQ(qzbInitialize(nullptr, &error), 1);
  EXPECT_FALSE(poolExists());
}

TEST(Lifecycle, CallsNestAndShutdownWithoutInitialiseIsHarmless) {
  qzbShutdown();
  const char* error = nullptr;
  ASSERT_EQ(qzbInitialize("/bin/app", &error), 0);
  ASSERT_EQ(qzbInitialize("/bin/app", &error), 0);
  qzbShutdown();
  EXPECT_TRUE(poolExists());
  qzbShutdown();
  EXPECT_FALSE(poolExists());
  qzbShutdown();
}

std::vector<int> order;
void record(void* argument) {
  order.push_back(*static_cast<int*>(argument));
}

TEST(Lifecycle, HandlersRunNewestFirstOnceAtFinalShutdown) {
  order.clear();
  int first = 1, second = 2, third = 3;
  const char* error = nullptr;
  ASSERT_EQ(qzbInitialize("/bin/app", &error), 0);
  ASSERT_EQ(qzbInitialize("/bin/app", &error), 0);
  qzbRegisterShutdownHandler(record, &first);
  qzbRegisterShutdownHandler(record, &second);
  qzbRegisterShutdownHandler(record, &third);
  qzbShutdown();
  EXPECT_TRUE(order.empty());
  qzbShutdown();
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));

  ASSERT_EQ(qzbInitialize("/bin/app", &error), 0);
  qzbShutdown();
  EXPECT_EQ(order.size(), 3u) << "handlers of an earlier run do not run again";
}

TEST(Lifecycle, DefaultsCatalogueLocationFromProductHome) {
  EnvironmentGuard location("ZORVANTE_ERROR_LOCATION");
  EnvironmentGuard home("QZEXEC_HOME");
  unsetenv("ZORVANTE_ERROR_LOCATION");
  setenv("QZEXEC_HOME", "/opt/product", 1);
  const char* error = nullptr;
  ASSERT_EQ(qzbInitialize("/bin/app", &error), 0);
  EXPECT_STREQ(std::getenv("ZORVANTE_ERROR_LOCATION"), "/opt/product/share/msg");
  EXPECT_TRUE(qzbErrorLocationSetByInitialize());
  qzbShutdown();

  for (const std::string& set : {std::string("/elsewhere"), "/" + std::string(300, 'l')}) {
    setenv("ZORVANTE_ERROR_LOCATION", set.c_str(), 1);
    ASSERT_EQ(qzbInitialize("/bin/app", &error), 0);
    EXPECT_EQ(std::getenv("ZORVANTE_ERROR_LOCATION"), set) << "a set location is kept";
    EXPECT_FALSE(qzbErrorLocationSetByInitialize());
    qzbShutdown();
  }
}

TEST(Lifecycle, CatalogueTextsAlwaysGiveAString) {
  const char* error = nullptr;
  ASSERT_EQ(qzbInitialize("/bin/app", &error), 0);
  {
    const QzbString message = qzb_get_message("src/lifecycle", __LINE__, "Base Services", 444);
    EXPECT_FALSE(message.isNull());
    const QzbString fragment = qzb_get_fragment(444);
    EXPECT_FALSE(fragment.isNull());
  }
  qzbShutdown();
}

}  // namespace
