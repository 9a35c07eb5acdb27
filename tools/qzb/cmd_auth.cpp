// qzb auth: the credential store named by BASE/AUTH_SERVER_LOC, and logging in against it.
// Passwords are read from the terminal without echo, or from standard input when that is
// not a terminal; never from the command line.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "json.h"
#include "secret_input.h"

namespace {

struct AuthArguments {
  qzb::StartupSources sources;
  std::string user;
  std::string domain;
  std::string domainUser;
  bool json = false;  // list: one JSON document
};

int fail(const char* verb, const std::string& reason) {
  std::fprintf(stderr, "qzb auth %s: %s\n", verb, reason.c_str());
  return 1;
}

QzbString text(const std::string& value) {
  QzbString result;
  result.assign(value.c_str());
  return result;
}

// Reads the password, and for a new one asks for it a second time at a terminal. Returns 0,
// or the exit code of the failure (128 + the signal's number when a signal ended a prompt).
int readPassword(const char* verb, const std::string& prompt, bool confirm, qzb::Secret& secret) {
  std::string problem;
  const auto failedRead = [&] {
    fail(verb, problem);
    const int signalCode = qzb::Secret::signalExitCode();
    return signalCode != 0 ? signalCode : 1;
  };
  if (!secret.read(prompt.c_str(), problem)) return failedRead();
  if (secret.empty()) return fail(verb, "the password must not be empty");
  if (confirm && qzbInputIsTerminal()) {
    qzb::Secret again;
    if (!again.read("Repeat the password: ", problem)) return failedRead();
    if (!again.equals(secret)) return fail(verb, "the two passwords differ");
  }
  return 0;
}

int addUser(const AuthArguments& arguments) {
  qzb::Secret password;
  if (const int failed =
          readPassword("add-user", "Password for " + arguments.user + ": ", true, password)) {
    return failed;
  }
  bool added = false;
  QzbString error;
  // The password is borrowed, never copied into the library's strings.
  if (!qzbAuthSetUser(text(arguments.user), text(arguments.domain),
                      QzbString(password.text(), true), &added, &error)) {
    return fail("add-user", error.asCstr());
  }
  std::printf("%s user '%s'\n", added ? "added" : "updated the password of",
              arguments.user.c_str());
  return 0;
}

int setCredential(const AuthArguments& arguments) {
  qzb::Secret password;
  if (const int failed =
          readPassword("set-credential",
                       "Password of " + arguments.domainUser + " in " + arguments.domain + ": ",
                       true, password)) {
    return failed;
  }
  QzbString error;
  if (!qzbAuthSetCredential(text(arguments.user), text(arguments.domain),
                            text(arguments.domainUser), QzbString(password.text(), true), &error)) {
    return fail("set-credential", error.asCstr());
  }
  std::printf("stored the credentials of user '%s' for the domain '%s'\n", arguments.user.c_str(),
              arguments.domain.c_str());
  return 0;
}

int login(const AuthArguments& arguments) {
  qzb::Secret password;
  if (const int failed =
          readPassword("login", "Password for " + arguments.user + ": ", false, password)) {
    return failed;
  }
  QzbString error;
  if (!qzbSubjectAuthenticate(text(arguments.user), QzbString(password.text(), true), nullptr,
                              &error)) {
    return fail("login", error.asCstr());
  }
  QzbSubjectInfoParm info;
  const bool described = qzbSubjectInfo(false, &info, &error);
  qzbSubjectRelease();  // the installing reference: the subject ends with this command
  if (!described) return fail("login", error.isNull() ? "the subject is gone" : error.asCstr());
  std::printf("name\t%s\n", info.name.asCstr());
  std::printf("domain\t%s\n", info.authenticationDomain.asCstr());
  std::printf("resolved\t%s\n", info.resolvedName.asCstr());
  std::printf("authenticated\t%s\n", info.authenticationTime.asString(true).asCstr());
  std::printf("connected\t%s\n", info.connected ? "yes" : "no");
  return 0;
}

// The users as one JSON array: name, domain, resolved name and the credentials of each.
void listAsJson(const std::vector<QzbAuthUserEntry>& users) {
  qzb::JsonWriter json;
  json.beginArray();
  for (const QzbAuthUserEntry& user : users) {
    json.beginObject()
        .member("name", user.name)
        .member("domain", user.domain)
        .member("resolved_name", user.resolvedName)
        .key("credentials")
        .beginArray();
    for (const QzbAuthUserEntry::Credential& credential : user.credentials) {
      json.beginObject()
          .member("domain", credential.domain)
          .member("domain_user", credential.domainUser)
          .endObject();
    }
    json.endArray().endObject();
  }
  json.endArray().print();
}

int list(bool asJson) {
  std::vector<QzbAuthUserEntry> users;
  QzbString error;
  if (!qzbAuthListUsers(users, &error)) return fail("list", error.asCstr());
  if (asJson) {
    listAsJson(users);
    return 0;
  }
  for (const QzbAuthUserEntry& user : users) {
    std::printf("user\t%s\t%s\t%s\n", user.name.asCstr(), user.domain.asCstr(),
                user.resolvedName.asCstr());
    for (const QzbAuthUserEntry::Credential& credential : user.credentials) {
      std::printf("credential\t%s\t%s\t%s\n", user.name.asCstr(), credential.domain.asCstr(),
                  credential.domainUser.asCstr());
    }
  }
  return 0;
}

CLI::App* addVerb(CLI::App& auth, const char* name, const char* help,
                  const std::shared_ptr<AuthArguments>& arguments,
                  int (*run)(const AuthArguments&)) {
  CLI::App* verb = auth.add_subcommand(name, help);
  verb->add_option("--home", arguments->sources.home, "The product home (default: QZEXEC_HOME)");
  verb->callback([arguments, run] {
    qzb::exitCode() = qzb::withStartup(arguments->sources, [&] { return run(*arguments); });
  });
  return verb;
}

qzb::RegisterCommand auth([](CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("auth", "The credential store of BASE/AUTH_SERVER_LOC, and logging in");
  command->require_subcommand(1);
  auto arguments = std::make_shared<AuthArguments>();

  CLI::App* add = addVerb(*command, "add-user",
                          "Add a user, or give one a new password (read from the terminal or "
                          "standard input)",
                          arguments, addUser);
  add->add_option("USER", arguments->user, "The user name")->required();
  add->add_option("--domain", arguments->domain, "The user's domain (default: local)");

  CLI::App* credential = addVerb(*command, "set-credential",
                                 "Store the user name and password USER signs in to DOMAIN with",
                                 arguments, setCredential);
  credential->add_option("USER", arguments->user, "The user of the store")->required();
  credential->add_option("DOMAIN", arguments->domain, "The other domain")->required();
  credential->add_option("DOMAIN_USER", arguments->domainUser, "The user name there")->required();

  CLI::App* in =
      addVerb(*command, "login", "Authenticate USER and print the subject", arguments, login);
  in->add_option("USER", arguments->user, "The user name")->required();

  CLI::App* listing =
      addVerb(*command, "list", "List the users and their stored credentials (no passwords)",
              arguments, [](const AuthArguments& given) { return list(given.json); });
  qzb::addJsonFlag(listing, &arguments->json);
});

}  // namespace
