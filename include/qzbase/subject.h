/// @file
/// The process-wide security subject, and the credential store behind it.
///
/// A process acts on behalf of one authenticated user. qzbSubjectAuthenticate checks a user
/// name and password against the authentication server named by "BASE/AUTH_SERVER_LOC" of
/// the default option set and installs the subject it gets; qzbSubjectSet installs one made
/// elsewhere. While installed, the subject's user name is the option "QZINTL_DIS_USER" of
/// the default option set. The installation holds one reference; each qzbSubjectAccess that
/// returns a subject takes another, each qzbSubjectRelease gives one back, and the last one
/// destroys the subject and removes the option. A second installation while one is in place
/// is refused. Installation, access and release may happen on several threads at once.
///
/// The embedded authentication server is a credential store file, named as "file=PATH" (a
/// relative PATH is taken under QZEXEC_HOME). It must be readable by its owner only (mode
/// 0600): a store that others may read or write is refused.
///
/// Example:
/// @code
/// QzbString error;
/// if (qzbSubjectAuthenticate(user, password, nullptr, &error)) {
///   QzbSubjectInfoParm info;
///   qzbSubjectInfo(false, &info, &error);   // info.name, info.authenticationTime, ...
/// }
/// @endcode
#pragma once

#include <cstddef>
#include <vector>

#include "qzbase/date.h"
#include "qzbase/defs.h"
#include "qzbase/string.h"

/// A subject of the authentication client; opaque.
struct ASSubject;

/// What qzbSubjectInfo tells about the subject.
struct QZB_EXPORT QzbSubjectInfoParm {
  /// The user's name.
  QzbString name;
  /// The domain the user was authenticated in.
  QzbString authenticationDomain;
  /// The name the user resolved to.
  QzbString resolvedName;
  /// When the user was authenticated.
  QzbDate authenticationTime;
  /// True while the subject is connected to its server.
  bool connected = false;
  bool secondFlag = false;  ///< always false
};

/// Every function writes the reason of a failure into `*error` (which must be given); the
/// functions that say so set it to null on success.

/// Authenticates `user` and installs the subject; `*subject` (when given) receives it, with
/// no reference of its own. `*error` is null on success.
QZB_EXPORT bool qzbSubjectAuthenticate(const QzbString& user, const QzbString& password,
                                       ASSubject** subject, QzbString* error);
/// Installs a subject made by the caller; on success the library owns it, on failure the
/// caller keeps it. `*error` is null on success.
QZB_EXPORT bool qzbSubjectSet(ASSubject* subject, QzbString* error);
/// The installed subject with one reference taken (give it back with qzbSubjectRelease), or
/// null when none is installed.
QZB_EXPORT ASSubject* qzbSubjectAccess();
/// Gives back one reference; the last destroys the subject.
QZB_EXPORT void qzbSubjectRelease();
/// Describes the subject, after checking it against the server again when `refresh` is
/// set. False with `*error` null when no subject is installed. `*error` is null on success.
QZB_EXPORT bool qzbSubjectInfo(bool refresh, QzbSubjectInfoParm* info, QzbString* error);
/// The user name and password stored in the subject for `domain`. `*error` is null on
/// success.
QZB_EXPORT bool qzbSubjectCredentials(const QzbString& domain, QzbString& user, QzbString& password,
                                      QzbString* error);
/// The plain form of a password protected by `qzb protect`. `*error` is untouched on
/// success.
QZB_EXPORT bool qzbSubjectDecodePW(const QzbString& encoded, QzbString& decoded, QzbString* error);

/// Administration of the credential store named by "BASE/AUTH_SERVER_LOC".

/// A user of the store as listed: no hash, no password.
struct QZB_EXPORT QzbAuthUserEntry {
  /// A user name and password kept for another domain.
  struct Credential {
    /// The domain.
    QzbString domain;
    /// The user's name in that domain.
    QzbString domainUser;
  };
  /// The user's name.
  QzbString name;
  /// The user's domain.
  QzbString domain;
  /// The name the user resolves to.
  QzbString resolvedName;
  /// The credentials kept for other domains (without passwords).
  std::vector<Credential> credentials;
};

/// Adds a user with a password (an empty domain is "local"), or gives an existing user a new
/// password (and the domain, when one is given). A missing store is created. `*added` (when
/// given) tells whether the user is new.
QZB_EXPORT bool qzbAuthSetUser(const QzbString& user, const QzbString& domain,
                               const QzbString& password, bool* added, QzbString* error);
/// Stores the user name and password that `user` signs in to `domain` with; the password is
/// kept as a protected string (the key of qzbEncryptString).
QZB_EXPORT bool qzbAuthSetCredential(const QzbString& user, const QzbString& domain,
                                     const QzbString& domainUser, const QzbString& password,
                                     QzbString* error);
/// The users of the store, in their order.
QZB_EXPORT bool qzbAuthListUsers(std::vector<QzbAuthUserEntry>& users, QzbString* error);
/// Overwrites `size` bytes of a password (or other secret) with zeros.
QZB_EXPORT void qzbWipeSecret(void* data, std::size_t size);

/// Reads a password as one line of standard input (without its line end). When standard
/// input is a terminal, `prompt` goes to standard error first and echo is off while the line
/// is typed. The text goes into `buffer` (`capacity` bytes with the terminator); false with
/// the reason in `*error` at the end of input, for a longer line or a failed read, the
/// buffer then holding "". Only the caller's buffer ever holds the password.
QZB_EXPORT bool qzbReadPassword(const char* prompt, char* buffer, std::size_t capacity,
                                QzbString* error);
/// The signal (SIGINT, SIGTERM, SIGHUP or SIGQUIT, as its number) that ended the calling
/// thread's last qzbReadPassword at a terminal, after the terminal was put back; 0 when
/// none did. The signal itself is not delivered: a program ends as it sees fit (by
/// convention with the exit code 128 + the signal's number).
QZB_EXPORT int qzbReadPasswordSignal();
/// True when standard input is a terminal.
QZB_EXPORT bool qzbInputIsTerminal();
