#include "platform/auth/as_store.h"

#include <cstdio>
#include <cstring>

#include "platform/auth/as_password.h"
#include "platform/fio/fio_file.h"
#include "platform/fio/fio_replace.h"
#include "platform/fio/fio_whole.h"
#include "platform/os/os.h"

namespace {

constexpr char kHeader[] = "qzbase credential store 1";
// A store is a few lines per user; anything near this size is no store.
constexpr std::size_t kSizeLimit = 16u << 20;
// A new store is for its owner's eyes only.
constexpr int kNewStoreMode = 0600;

std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

bool allValid(const std::vector<std::string>& fields) {
  for (std::size_t k = 1; k < fields.size(); ++k) {
    if (!np_as_store_field_valid(fields[k])) return false;
  }
  return true;
}

bool protectedTextValid(const std::string& text) {
  return text.find_first_not_of(
             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
         std::string::npos;
}

// Adds the record of one line; false when the line is not a valid record.
bool addRecord(const std::string& line, np_as_store& store) {
  const std::vector<std::string> fields = splitFields(line);
  if (fields.size() != 5 || !allValid(fields)) return false;
  if (fields[0] == "user") {
    if (!np_as_hash_well_formed(fields[4]) || store.findUser(fields[1]) != nullptr) return false;
    store.addUser({fields[1], fields[2], fields[3], fields[4]});
    return true;
  }
  if (fields[0] == "credential") {
    if (store.findUser(fields[1]) == nullptr || !protectedTextValid(fields[4]) ||
        store.findCredential(fields[1], fields[2]) != nullptr) {
      return false;
    }
    store.addCredential({fields[1], fields[2], fields[3], fields[4]});
    return true;
  }
  return false;
}

std::string quoted(const std::string& path) {
  return "'" + path + "'";
}

}  // namespace

namespace {

std::string credentialKey(const std::string& user, const std::string& domain) {
  return user + "\t" + domain;  // fields hold no control characters
}

}  // namespace

np_as_user& np_as_store::addUser(np_as_user user) {
  userIndex_.emplace(user.name, users.size());
  users.push_back(std::move(user));
  return users.back();
}

np_as_credential& np_as_store::addCredential(np_as_credential credential) {
  credentialIndex_.emplace(credentialKey(credential.user, credential.domain), credentials.size());
  userCredentials_[credential.user].push_back(credentials.size());
  credentials.push_back(std::move(credential));
  return credentials.back();
}

np_as_user* np_as_store::findUser(const std::string& name) {
  const auto found = userIndex_.find(name);
  return found != userIndex_.end() ? &users[found->second] : nullptr;
}

np_as_credential* np_as_store::findCredential(const std::string& user, const std::string& domain) {
  const auto found = credentialIndex_.find(credentialKey(user, domain));
  return found != credentialIndex_.end() ? &credentials[found->second] : nullptr;
}

const std::vector<std::size_t>& np_as_store::credentialsOf(const std::string& user) const {
  static const std::vector<std::size_t> none;
  const auto found = userCredentials_.find(user);
  return found != userCredentials_.end() ? found->second : none;
}

bool np_as_store_field_valid(const std::string& field) {
  if (field.empty()) return false;
  for (const char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

std::string np_as_store_format(const np_as_store& store) {
  std::string text = std::string(kHeader) + "\n";
  for (const np_as_user& user : store.users) {
    text +=
        "user\t" + user.name + "\t" + user.domain + "\t" + user.resolved + "\t" + user.hash + "\n";
    for (const std::size_t position : store.credentialsOf(user.name)) {
      const np_as_credential& credential = store.credentials[position];
      text += "credential\t" + credential.user + "\t" + credential.domain + "\t" +
              credential.domainUser + "\t" + credential.protectedPassword + "\n";
    }
  }
  return text;
}

int np_as_store_parse(const std::string& text, np_as_store& store) {
  store = np_as_store{};
  int number = 0;
  std::size_t start = 0;
  while (start < text.size() || number == 0) {
    ++number;
    const std::size_t end = text.find('\n', start);
    // Every line, the last one too, ends with a line feed: a store without it was cut short.
    const bool good = end != std::string::npos &&
                      (number == 1 ? text.compare(start, end - start, kHeader) == 0
                                   : addRecord(text.substr(start, end - start), store));
    if (!good) {
      store = np_as_store{};
      return number;
    }
    start = end + 1;
  }
  return 0;
}

np_as_store_status np_as_store_inspect(const std::string& path, np_as_store_identity& identity,
                                       std::string& problem) {
  identity = np_as_store_identity{};
  problem.clear();
  struct stat status {};
  if (np_os().stat(path.c_str(), &status) != 0) {
    const int error = errno;
    if (error == ENOENT) {
      problem = "The credential store " + quoted(path) + " does not exist.";
      return np_as_store_status::missing;
    }
    problem = "The credential store " + quoted(path) + " cannot be read: " + std::strerror(error);
    return np_as_store_status::unreadable;
  }
  if (!S_ISREG(status.st_mode)) {
    problem = "The credential store " + quoted(path) + " is not a regular file.";
    return np_as_store_status::unreadable;
  }
  if ((status.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    problem = "The credential store " + quoted(path) + " may be read or written by others (mode " +
              mode + "); it must have mode 0600.";
    return np_as_store_status::unsafe;
  }
  const uid_t owner = np_os().geteuid();
  if (status.st_uid != owner) {
    problem = "The credential store " + quoted(path) + " belongs to another user (uid " +
              std::to_string(status.st_uid) + ") than this process (uid " + std::to_string(owner) +
              ").";
    return np_as_store_status::unsafe;
  }
  identity = {status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
              status.st_mtim.tv_nsec};
  return np_as_store_status::ok;
}

np_as_store_status np_as_store_load(const std::string& path, np_as_store& store,
                                    std::string& problem, np_as_store_identity* identity) {
  store = np_as_store{};
  np_as_store_identity inspected;
  const np_as_store_status status = np_as_store_inspect(path, inspected, problem);
  if (status != np_as_store_status::ok) return status;
  if (identity != nullptr) *identity = inspected;
  std::string text;
  const int error = np_fio_read_whole(path.c_str(), text, kSizeLimit);
  if (error != 0) {
    problem = "The credential store " + quoted(path) +
              " cannot be read: " + (error == EFBIG ? "it is too large." : std::strerror(error));
    return np_as_store_status::unreadable;
  }
  const int bad = np_as_store_parse(text, store);
  if (bad != 0) {
    problem =
        "The credential store " + quoted(path) + " is damaged at line " + std::to_string(bad) + ".";
    return np_as_store_status::damaged;
  }
  return np_as_store_status::ok;
}

bool np_as_store_save(const std::string& path, const np_as_store& store, std::string& problem) {
  problem.clear();
  const std::string text = np_as_store_format(store);
  np_fio_replacement* replacement = nullptr;
  int error = np_fio_replace_begin(path.c_str(), kNewStoreMode, &replacement);
  if (error == 0) {
    np_fio_file* file = np_fio_replace_file(replacement);
    const auto size = static_cast<std::int64_t>(text.size());
    if (np_fio_putb(file, text.data(), size) != size) {
      error = np_fio_geterr(file);
      if (error == 0) error = EIO;
      np_fio_replace_abandon(replacement);
    } else {
      error = np_fio_replace_commit(replacement);
    }
  }
  if (error != 0) {
    const char* description = np_fio_errdesc(error);
    problem = "The credential store " + quoted(path) +
              " cannot be written: " + (description != nullptr ? description : "unknown error");
  }
  return error == 0;
}
