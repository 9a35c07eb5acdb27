// Files installed with the library, found from where the library itself lies, so that an
// installed library works under any prefix with no environment variable but QZEXEC_HOME.
#pragma once

#include "qzbase/string.h"

// The module file `fileName` in the library's plug-in folder beside it; null when the
// library's place is unknown or there is no such file.
QzbString qzbInstalledModule(const QzbString& fileName);
// The message catalogue installed with the library; null when there is none.
QzbString qzbInstalledCatalogue();
