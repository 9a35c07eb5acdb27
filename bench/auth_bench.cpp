// A login against libsodium's bare verification of the same hash, and an unknown user's
// refusal against a known user's wrong password, which should take the same time.
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/auth/as_admin.h"
#include "platform/auth/as_client.h"
#include "platform/auth/as_store.h"

namespace {

namespace fs = std::filesystem;

// A store with one user at the default (interactive) cost, removed at the end of the run.
class BenchStore {
 public:
  BenchStore() {
    directory_ = fs::temp_directory_path() / ("qzb-subject-bench-" + std::to_string(getpid()));
    fs::create_directories(directory_);
    path_ = (directory_ / "users.db").string();
    location_ = "file=" + path_;
    std::string problem;
    np_as_admin_set_user(path_, "alice", "CORP", "right", 5, nullptr, problem);
    np_as_store store;
    np_as_store_load(path_, store, problem);
    if (!store.users.empty()) hash_ = store.users[0].hash;
  }
  ~BenchStore() { fs::remove_all(directory_); }
  int authenticate(const std::string& user, const std::string& password) const {
    ASSubject* subject = nullptr;
    const int rc = asAuthenticate(location_.data(), static_cast<int>(location_.size()), user.data(),
                                  static_cast<int>(user.size()), password.data(),
                                  static_cast<int>(password.size()), 0, &subject);
    asSubjectDestroy(subject);
    return rc;
  }
  const std::string& hash() const { return hash_; }

 private:
  fs::path directory_;
  std::string path_;
  std::string location_;
  std::string hash_;
};

const BenchStore& benchStore() {
  static const BenchStore store;
  return store;
}

void Login_qzb(benchmark::State& state) {
  const BenchStore& store = benchStore();
  for (auto _ : state) benchmark::DoNotOptimize(store.authenticate("alice", "right"));
}
BENCHMARK(Login_qzb)->Name("auth.login/qzb")->Unit(benchmark::kMillisecond);

void Login_sodium(benchmark::State& state) {
  const std::string hash = benchStore().hash();
  for (auto _ : state) {
    benchmark::DoNotOptimize(crypto_pwhash_str_verify(hash.c_str(), "right", 5));
  }
}
BENCHMARK(Login_sodium)->Name("auth.login/crypto_pwhash_str_verify")->Unit(benchmark::kMillisecond);

// Ours is the unknown user; the anchor the known user with a wrong password.
void Refusal_unknownUser(benchmark::State& state) {
  const BenchStore& store = benchStore();
  for (auto _ : state) benchmark::DoNotOptimize(store.authenticate("mallory", "right"));
}
BENCHMARK(Refusal_unknownUser)->Name("auth.refusal/qzb")->Unit(benchmark::kMillisecond);

void Refusal_wrongPassword(benchmark::State& state) {
  const BenchStore& store = benchStore();
  for (auto _ : state) benchmark::DoNotOptimize(store.authenticate("alice", "wrong"));
}
BENCHMARK(Refusal_wrongPassword)
    ->Name("auth.refusal/known_user_wrong_password")
    ->Unit(benchmark::kMillisecond);

}  // namespace
