// qzb config and qzb overlay: option files edited in place, keeping comments and layout.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "input.h"

namespace {

QzbString S(const std::string& text) {
  return QzbString(text.c_str(), false);
}

int usage(const char* verb, const char* text) {
  std::fprintf(stderr, "qzb %s: %s\n", verb, text);
  return qzb::kExitUsage;
}

// Says why the library could not read or write the file at `path` (the library's reason
// names the line of a text that is not valid).
void reportFileError(const char* verb, const char* action, const std::string& path,
                     const QzbString& reason) {
  const std::string name = path == qzb::kStandardInput ? qzb::shownName(path) : "'" + path + "'";
  std::fprintf(stderr, "qzb %s: cannot %s %s: %s\n", verb, action, name.c_str(), reason.asCstr());
}

// The file's content, or an empty object for a file that does not exist yet. Standard
// input for "-".
bool readIfPresent(QzbConfigFile& file, const std::string& path, bool mayBeMissing) {
  std::error_code error;
  if (mayBeMissing && !std::filesystem::exists(path, error)) return true;
  if (!qzb::checkInput("config", path)) return false;
  qzb::SpooledInput spool;
  const std::string readPath = qzb::readerPath("config", path, &spool);
  if (readPath.empty()) return false;
  if (file.read(S(readPath))) return true;
  reportFileError("config", "read", path, file.getErrorMessage());
  return false;
}

// Says why the library refused an edit (a key, value or comment it could not write back as
// itself); the file is left as it was.
int refused(const char* verb, const std::string& path, const QzbString& reason) {
  std::fprintf(stderr, "qzb %s: cannot edit '%s': %s\n", verb, path.c_str(), reason.asCstr());
  return 1;
}

bool save(QzbConfigFile& file, const std::string& path) {
  if (file.write(S(path))) return true;
  reportFileError("config", "write", path, file.getErrorMessage());
  return false;
}

int editFile(const std::vector<std::string>& words) {
  const std::string& action = words[0];
  if (words.size() < 2) return usage("config", "a FILE is needed");
  const std::string& path = words[1];
  const std::size_t expected = action == "list" ? 2 : action == "set" ? 4 : 3;
  if (words.size() < expected || (words.size() > expected && action != "comment") ||
      words.size() > 4) {
    return usage("config", "usage: config list|get|set|delete|comment FILE [KEY [VALUE]]");
  }
  const bool reads =
      action == "list" || action == "get" || (action == "comment" && words.size() == 3);
  if (path == qzb::kStandardInput && !reads)
    return usage("config", "standard input (-) can be listed and read, not changed");
  QzbConfigFile file;
  if (!readIfPresent(file, path, action == "set")) return 1;
  if (action == "list") {
    QzbString key;
    QzbString value;
    for (bool more = file.getNextEntry(true, &key, &value); more;
         more = file.getNextEntry(false, &key, &value)) {
      const QzbString comment = file.getEntryComment(key);
      if (comment.length() > 0) std::printf("#%s\n", comment.asCstr());
      std::printf("%s=%s\n", key.asCstr(), value.asCstr());
    }
    return 0;
  }
  const QzbString key = S(words[2]);
  const QzbString value = file.getEntry(key);
  if (action == "set") {
    if (!file.setEntry(key, S(words[3]))) return refused("config", path, file.getErrorMessage());
    return save(file, path) ? 0 : 1;
  }
  if (value.isNull()) {
    std::fprintf(stderr, "qzb config: '%s' has no entry '%s'\n", path.c_str(), key.asCstr());
    return 1;
  }
  if (action == "get") {
    std::printf("%s\n", value.asCstr());
    return 0;
  }
  if (action == "delete") {
    file.deleteEntry(key);
    return save(file, path) ? 0 : 1;
  }
  if (words.size() == 3) {
    std::printf("%s\n", file.getEntryComment(key).asCstr());
    return 0;
  }
  if (!file.setEntryComment(key, S(words[3]))) {
    return refused("config", path, file.getErrorMessage());
  }
  return save(file, path) ? 0 : 1;
}

const char* shown(const QzbString& value) {
  return value.isNull() ? "-" : value.asCstr();
}

int editOverlay(const std::string& basePath, const std::string& userPath,
                const std::vector<std::string>& words) {
  const std::string& action = words[0];
  QzbConfigOverlay overlay;
  if (!qzb::checkInput("overlay", basePath)) return 1;
  if (!overlay.readBase(S(basePath))) {
    reportFileError("overlay", "read", basePath, overlay.getErrorMessage());
    return 1;
  }
  std::error_code error;
  const bool userExists = std::filesystem::exists(userPath, error);
  if (userExists && !qzb::checkInput("overlay", userPath)) return 1;
  if (!overlay.readOverlay(S(userPath)) && userExists) {
    reportFileError("overlay", "read", userPath, overlay.getErrorMessage());
    return 1;
  }
  if (action == "list" && words.size() == 1) {
    for (int i = 0; i < overlay.getEntryCount(); ++i) {
      QzbString key;
      QzbString base;
      QzbString user;
      overlay.getEntry(i, &key, &base, &user);
      std::printf("%s\tbase=%s\toverlay=%s\n", key.asCstr(), shown(base), shown(user));
    }
    return 0;
  }
  if (action == "set" && words.size() == 3) {
    if (!overlay.setOverlayEntry(S(words[1]), S(words[2]))) {
      return refused("overlay", userPath, overlay.getErrorMessage());
    }
  } else if (action == "comment" && words.size() == 2) {
    std::printf("%s\n", overlay.getEntryComment(S(words[1])).asCstr());
    return 0;
  } else if (action == "comment" && words.size() == 3) {
    if (!overlay.setEntryComment(S(words[1]), S(words[2]))) {
      return refused("overlay", userPath, overlay.getErrorMessage());
    }
  } else {
    return usage("overlay", "usage: overlay BASE USER list | set KEY VALUE | comment KEY [TEXT]");
  }
  if (!overlay.writeOverlay(S(userPath))) {
    reportFileError("overlay", "write", userPath, overlay.getErrorMessage());
    return 1;
  }
  return 0;
}

qzb::RegisterCommand config([](CLI::App& app) {
  CLI::App* command = app.add_subcommand("config",
                                         "Edit an option file keeping its comments and layout: "
                                         "list|get|set|delete|comment FILE [KEY [VALUE]]");
  auto words = std::make_shared<std::vector<std::string>>();
  command
      ->add_option(
          "ACTION", *words,
          "list, get, set, delete or comment, then FILE (- for standard input to list or get), "
          "KEY, VALUE")
      ->required();
  command->callback([words] {
    const std::string& action = words->front();
    if (action != "list" && action != "get" && action != "set" && action != "delete" &&
        action != "comment") {
      qzb::exitCode() = usage("config", "the action is list, get, set, delete or comment");
      return;
    }
    qzb::exitCode() = qzb::withLibrary([words] { return editFile(*words); });
  });
});

qzb::RegisterCommand overlay([](CLI::App& app) {
  CLI::App* command = app.add_subcommand("overlay",
                                         "Edit a user's option file over a system one: "
                                         "BASE USER list | set KEY VALUE | comment KEY [TEXT]");
  auto words = std::make_shared<std::vector<std::string>>();
  command->add_option("WORDS", *words, "BASE USER ACTION [KEY [VALUE]]")->required();
  command->callback([words] {
    if (words->size() < 3) {
      qzb::exitCode() = usage("overlay", "BASE, USER and an action are needed");
      return;
    }
    const std::vector<std::string> rest(words->begin() + 2, words->end());
    qzb::exitCode() = qzb::withLibrary([&] { return editOverlay((*words)[0], (*words)[1], rest); });
  });
});

}  // namespace
