// Authentication client: subjects authenticated against a credential store.
//
// A subject is made by asAuthenticate from a server location (see as_location.h), a user
// name and a password, checked against the user's Argon2id hash in the credential store
// (see as_store.h). A subject made by a failed call carries only the reason
// (asSubjectGetErrorMessage). A successful one knows the user's name, domain and resolved
// name, when it was authenticated, and the user's stored credentials for other domains
// (asSubjectPrincipals). Texts returned belong to the subject or handle and last until it
// is destroyed or the next call on it. A subject or handle may be used by one thread at a
// time; different ones by different threads at once.
//
// Results: 0 on success, otherwise one of the AS_ERROR_ codes below.
#pragma once

struct ASSubject;
struct ASPrincipals;

enum : int {
  AS_ERROR_LOCATION = 1,            // the location is empty or not understood
  AS_ERROR_STORE = 2,               // the store is missing, unsafe (mode), damaged or unreadable
  AS_ERROR_UNKNOWN_USER = 3,        // the store no longer has the subject's user (refresh)
  AS_ERROR_REFUSED = 4,             // a login refused: no such user, or a wrong password
  AS_ERROR_RESOURCES = 5,           // memory or the cryptographic library could not be had
  AS_ERROR_NO_DOMAIN = 6,           // no stored credentials for the domain
  AS_ERROR_KEY = 7,                 // the key of protected strings cannot be used
  AS_ERROR_ARGUMENT = 8,            // a null or negative argument
  AS_ERROR_SPACE = 9,               // the decoded password does not fit the buffer
  AS_ERROR_NOT_PROTECTED = 10,      // the text is not a protected text of this key
  AS_ERROR_NOT_AUTHENTICATED = 11,  // the subject is one of a failed authentication
};

// Authenticates `user` with `password` (texts of the given byte lengths) at `location`;
// `now` (a date serial number) becomes the authentication time. Success stores a new subject
// in *subject; failure stores a subject that explains it, or null when memory ran out. An
// unknown user takes as long as a known one with a wrong password, and gets the same code
// and message (the log tells them apart). A hash made at another
// cost than the current one is replaced in the store after a successful check.
int asAuthenticate(const char* location, int locationLength, const char* user, int userLength,
                   const char* password, int passwordLength, double now, ASSubject** subject);
// Decodes a password protected by `qzb protect` into `buffer`, terminated; `capacity` is
// the room for text without the terminator. On failure the buffer holds "".
int asDecodePW(const char* encoded, char* buffer, int capacity);

const char* asSubjectGetName(ASSubject* subject);
const char* asSubjectGetAuthDomain(ASSubject* subject);
const char* asSubjectGetResolved(ASSubject* subject);
// "" when nothing failed.
const char* asSubjectGetErrorMessage(ASSubject* subject);
double asSubjectGetAuthTime(ASSubject* subject);
// Non-zero while the subject holds a valid authentication (after a successful
// authentication or refresh).
int asSubjectConnected(ASSubject* subject);
// Checks the user against the store again: the user must still be there; its domain,
// resolved name and credentials are read anew and `now` becomes the authentication time. A
// failure leaves the subject not connected.
int asSubjectRefresh(ASSubject* subject, double now);
void asSubjectDestroy(ASSubject* subject);

// A handle to the subject's stored credentials. On failure *principals is a handle that
// carries the reason (destroy it), or null when memory ran out.
int asSubjectPrincipals(ASSubject* subject, ASPrincipals** principals);
// The user name and (decrypted) password stored for `domain`; both texts last until the next
// call on the handle. Plain passwords are wiped when the handle moves on or is destroyed.
int asPrincipalsGetByDomain(ASPrincipals* principals, const char* domain, const char** user,
                            const char** password);
const char* asPrincipalsGetErrorMessage(ASPrincipals* principals);
void asPrincipalsDestroy(ASPrincipals* principals);
