/// @file
/// Protected strings: a text turned into a protected text and back.
///
/// The protected text is authenticated encryption under the key in the key file (the path in
/// QZB_KEY_FILE, otherwise etc/protect.key under QZEXEC_HOME; 64 hexadecimal digits, mode
/// 0600), written in URL-safe Base64 blocks of 72 characters. Each call draws a fresh nonce,
/// so protecting one text twice gives two different texts.
///
/// Example:
/// @code
/// QzbString hidden = qzbEncryptString(password);   // store this in an option file
/// QzbString plain = qzbDecryptString(hidden);      // null when altered or without the key
/// @endcode
#pragma once

#include "qzbase/defs.h"
#include "qzbase/string.h"

/// The protected form of `text` (a null text counts as empty); null without a usable key.
QZB_EXPORT QzbString qzbEncryptString(const QzbString& text);
/// The plain form of a protected text; null without a usable key, and null for a text that
/// was altered, cut short, extended or reordered (never part of the plain text).
QZB_EXPORT QzbString qzbDecryptString(const QzbString& text);

/// The key file's path ("" when neither QZB_KEY_FILE nor QZEXEC_HOME is set).
QZB_EXPORT QzbString qzbProtectionKeyPath();
/// True when the key file can be used; otherwise false with the reason in `reason`.
QZB_EXPORT bool qzbProtectionKeyUsable(QzbString* reason);
/// Creates a new random key file at `path` (mode 0600). It never replaces an existing file;
/// a failed write leaves no file. False with the reason in `reason` on failure.
QZB_EXPORT bool qzbCreateProtectionKey(const QzbString& path, QzbString* reason);
