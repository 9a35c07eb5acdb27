/// @file
/// QzbEmail: a MIME mail written into a temporary file and handed to an external mail command.
///
/// The message file: the header lines "To", "From" (only when set) and "Subject", then, when
/// there are text parts or attachments, a multipart/mixed body with the boundary
/// "QZ_EMAIL_00" after an empty line and a preamble: ASCII text parts as 7bit "US-ASCII"
/// (in Base64 when a line is over 998 characters, would read as a boundary or as a lone dot,
/// or a CR or LF stands outside a CR LF pair), others as Base64 "UTF-8", Base64 in lines of
/// at most 76 characters, and attachments as Base64 "application/octet-stream" in lines of
/// 76. Every line ends with a carriage return and a line feed, and no line is longer than
/// 998 characters. A Subject that is not plain ASCII (or holds a control character, "=?" or
/// leading white space) is written as UTF-8 encoded words; in To and From only the display
/// names are, the addresses stay as they are. Header lines are folded at 76 characters, and
/// no value can begin a header line of its own.
///
/// Example:
/// @code
/// QzbEmail mail;
/// if (mail.initialize(temporaryDirectory, command)) {   // command: "msmtp -- %T < %B"
///   mail.setTo(to);
///   mail.setSubject(subject);
///   mail.addMessage(body);
///   if (!mail.sendMail()) std::fprintf(stderr, "%s\n", mail.getErrorMessage().asCstr());
/// }
/// @endcode
#pragma once

#include "qzbase/defs.h"
#include "qzbase/string.h"

/// A mail: header values, text parts and attachments, written to a message file and handed to a
/// mail command.
class QZB_EXPORT QzbEmail {
 public:
  QzbEmail();
  virtual ~QzbEmail();
  /// A mail owns its open files: it cannot be copied.
  QzbEmail(const QzbEmail&) = delete;
  QzbEmail& operator=(const QzbEmail&) = delete;

  /// The "To" value, one or more addresses separated by commas; a value with a CR or LF is
  /// refused when the message is written.
  void setTo(QzbString to);
  /// The "From" value; no "From" line is written when it is not set.
  void setFrom(QzbString from);
  /// The "Subject" value.
  void setSubject(QzbString subject);
  /// Adds a text part, written after those added before.
  void addMessage(QzbString text);
  /// The file is read only when the message is written.
  void addAttachment(QzbString path);
  /// Drops every text part.
  void clearMessages();
  /// Drops every attachment.
  void clearAttachments();

  /// Creates the message file and the command's output file in temporaryDirectory and keeps
  /// the command template for sendMail; empties the text parts and attachments (the header
  /// values stay). The files of an earlier initialize are removed (unless its mail command,
  /// still running, may read them). False with the reason in getErrorMessage() when a file
  /// cannot be made.
  bool initialize(QzbString temporaryDirectory, QzbString commandTemplate);
  /// Writes the message file, then runs the command template through /bin/sh with every
  /// "%T" replaced by the To value and every "%B" by the message file's path, each as one
  /// quoted shell word (a placeholder that the template wraps in quotes is replaced with its
  /// quotes; a template that puts one inside $(...), `...` or ${...}, or after a backslash
  /// or a "$", where the shell would run the value, is refused), and waits for it for at
  /// most 10 seconds. A command still running then is left running, and the result is
  /// true: the two files then stay for it (they outlive the object). Any output of the
  /// command counts as an error report. A message is written once: a second sendMail needs
  /// a new initialize.
  bool sendMail();

  /// The message file outlives the object (the output file is still removed).
  void keepEmailFile();
  /// The path of the message file; null before initialize.
  QzbString getEmailFile();
  /// The reason of the last failure; null when there is none.
  QzbString getErrorMessage();
  /// The exit code of the mail command (reported, never judged); 0 after initialize.
  int getExitCode();

 protected:
  /// Writes the "To" header line; false when To is not set, holds a line break or the file
  /// cannot be written.
  bool writeTo();
  /// Writes the "From" header line when a sender is set.
  bool writeFrom();
  /// Writes the "Subject" header line.
  bool writeSubject();
  /// Writes one header line "name: value", folded, the value as encoded words when it is not
  /// plain ASCII.
  bool writeValue(QzbString name, QzbString value);
  /// The text's length in bytes; *nonAscii becomes 1 when a character is not ASCII, else 0.
  int scanStr(QzbString text, int* nonAscii);
  /// The value as UTF-8 encoded words of at most 64 characters, separated by spaces, each
  /// holding whole characters.
  QzbString encodeHeaderValue(QzbString value);
  /// A text part's body as it is written (7bit or Base64).
  QzbString encodeBody(QzbString text);
  /// Writes the MIME headers that start the multipart body.
  bool writeMultipartHeader();
  /// Writes a boundary line; `last` writes the closing boundary.
  bool writeBoundary(bool last);
  /// Writes text part `index` with its part headers.
  bool writeMessage(int index);
  /// Writes attachment `index` with its part headers, Base64-encoded.
  bool writeAttachment(int index);
  /// Writes the body: the parts and attachments between boundaries.
  bool writeBody();
  /// Writes the whole message file.
  bool writeEmailTextFile();

 private:
  struct State;
  State* state_;
};
