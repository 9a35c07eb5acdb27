/// @file
/// Texts of the message catalogue, with their arguments substituted.
///
/// Example:
/// @code
/// QzbString text = qzb_get_message(__FILE__, __LINE__, "Base Services", 97, " 'x.cfg'");
/// // "Failed to read from the file 'x.cfg'."
/// @endcode
#pragma once

#include "qzbase/defs.h"
#include "qzbase/string.h"

/// The text of message `messageNumber` of `catalogue`, its arguments substituted; the
/// source file and line are shown after the text when the catalogue asks for them.
QZB_EXPORT QzbString qzb_get_message(const char* sourceFile, int line, const char* catalogue,
                                     int messageNumber, ...);
/// The text of fragment `fragmentNumber`, its arguments substituted.
QZB_EXPORT QzbString qzb_get_fragment(int fragmentNumber, ...);

/// The directory and locale of the message catalogue in use (empty while only the
/// built-in English texts are available).
QZB_EXPORT QzbString qzbMessageCatalogueInUse();
