// qzb mail: composes a mail with QzbEmail and sends it through a mail command template.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "input.h"

namespace {

struct MailOptions {
  std::string to;
  std::string from;
  std::string subject;
  std::vector<std::string> texts;
  std::vector<std::string> attachments;
  std::string commandTemplate;
  std::string temporaryDirectory;
  bool keep = false;
};

std::string defaultTemporaryDirectory() {
  const char* value = std::getenv("TMPDIR");
  return value != nullptr && *value != '\0' ? value : "/tmp";
}

qzb::RegisterCommand mail([](CLI::App& app) {
  CLI::App* command = app.add_subcommand("mail", "Compose a MIME mail and send it with a command");
  auto options = std::make_shared<MailOptions>();
  command->add_option("--to", options->to, "The receiver (the To header and %T)")->required();
  CLI::Option* from = command->add_option("--from", options->from, "The sender (From header)");
  command->add_option("--subject", options->subject, "The subject")->required();
  command->add_option("--text", options->texts, "A text part; may be repeated");
  command->add_option("--attach", options->attachments, "A file to attach; may be repeated");
  command
      ->add_option("--command", options->commandTemplate,
                   "The mail command: %T becomes the receiver, %B the message file, each as "
                   "one shell word; any output of the command, or an exit code other than 0, "
                   "is an error")
      ->required();
  command->add_option("--tmpdir", options->temporaryDirectory,
                      "Where the message file is made (default: TMPDIR or /tmp)");
  command->add_flag("--keep", options->keep, "Keep the message file and print its path");
  command->callback([options, from] {
    qzb::exitCode() = qzb::withLibrary([&] {
      for (const std::string& path : options->attachments) {
        if (!qzb::checkInput("mail", path)) return 1;
      }
      const std::string directory = options->temporaryDirectory.empty()
                                        ? defaultTemporaryDirectory()
                                        : options->temporaryDirectory;
      if (options->commandTemplate.find("%B") == std::string::npos) {
        std::fprintf(stderr,
                     "qzb mail: warning: the mail command has no %%B: it never reads the "
                     "message\n");
      }
      QzbEmail mail;
      if (!mail.initialize(QzbString(directory.c_str(), true),
                           QzbString(options->commandTemplate.c_str(), true))) {
        std::fprintf(stderr, "qzb mail: %s\n", mail.getErrorMessage().asCstr());
        return 1;
      }
      if (options->keep) mail.keepEmailFile();
      mail.setTo(QzbString(options->to.c_str(), true));
      if (from->count() > 0) mail.setFrom(QzbString(options->from.c_str(), true));
      mail.setSubject(QzbString(options->subject.c_str(), true));
      for (const std::string& text : options->texts) mail.addMessage(QzbString(text.c_str(), true));
      for (const std::string& path : options->attachments) {
        mail.addAttachment(QzbString(path.c_str(), true));
      }
      const bool sent = mail.sendMail();
      if (options->keep) std::printf("%s\n", mail.getEmailFile().asCstr());
      if (!sent) {
        std::fprintf(stderr, "qzb mail: %s\n", mail.getErrorMessage().asCstr());
        return 1;
      }
      if (mail.getExitCode() != 0) {
        std::fprintf(stderr, "qzb mail: the mail command ended with exit code %d\n",
                     mail.getExitCode());
        return 1;
      }
      return 0;
    });
  });
});

}  // namespace
