// Composing and sending a mail: a text part and an attachment, handed to msmtp, which
// submits it to the SMTP server at 127.0.0.1:PORT.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <string>

namespace {

QzbString text(const std::string& value) {
  QzbString out;
  out.assign(value.c_str());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mail PORT TEMPORARY_DIRECTORY ATTACHMENT\n");
    return 2;
  }
  const char* error = nullptr;
  if (qzbInitialize(argv[0], &error) != 0) {
    std::fprintf(stderr, "qzbInitialize: %s\n", error);
    return 1;
  }
  // %T becomes the recipients and %B the message file, each as one quoted shell word.
  const std::string command = std::string("msmtp --host=127.0.0.1 --port=") + argv[1] +
                              " --auth=off --tls=off --from=reports@example.org -- %T < %B";
  QzbEmail mail;
  bool sent = false;
  if (mail.initialize(text(argv[2]), text(command))) {
    mail.setTo(text("joerg@example.org"));
    mail.setFrom(text("Reports <reports@example.org>"));
    mail.setSubject(text("Monthly report – März"));
    mail.addMessage(text("Hello,\r\n\r\nthe report is attached.\r\n"));
    mail.addAttachment(text(argv[3]));
    sent = mail.sendMail();
  }
  std::printf("sent: %s\n", sent ? "yes" : "no");
  if (!sent) std::fprintf(stderr, "%s\n", mail.getErrorMessage().asCstr());
  qzbShutdown();
  return sent ? 0 : 1;
}
