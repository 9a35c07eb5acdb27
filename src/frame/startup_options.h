// The names of the options that start-up reads or sets in the default option set, and of
// the two option sets that hold what a program registers before start-up.
#pragma once

namespace qzbopt {

inline constexpr const char* kMacrosPath = "BASE/MACROS_PATH";
inline constexpr const char* kTemp = "BASE/TEMP";
inline constexpr const char* kMessagePath = "BASE/MESSAGE_PATH";
inline constexpr const char* kMessageLocale = "BASE/MESSAGE_LOCALE";
inline constexpr const char* kMessageLevel = "BASE/MESSAGE_LEVEL";
inline constexpr const char* kPluginPath = "BASE/PLUGIN_PATH";
inline constexpr const char* kExePath = "BASE/EXE_PATH";
inline constexpr const char* kLibraryPath = "BASE/LIBRARY_PATH";
inline constexpr const char* kLogConfigPath = "BASE/LOGCONFIG_PATH";
inline constexpr const char* kTimeBase = "BASE/TIME_BASE";
inline constexpr const char* kReposUserPath = "BASE/REPOS_USER_PATH";
inline constexpr const char* kReposSysPath = "BASE/REPOS_SYS_PATH";
inline constexpr const char* kDateFormat = "BASE/DATE_FORMAT";
inline constexpr const char* kAuthServerLocation = "BASE/AUTH_SERVER_LOC";
// Options named after the environment variables they mirror.
inline constexpr const char* kTempVariable = "TEMP";
inline constexpr const char* kHome = "QZEXEC_HOME";
inline constexpr const char* kErrorLocation = "ZORVANTE_ERROR_LOCATION";
inline constexpr const char* kErrorLocale = "ZORVANTE_ERROR_LOCALE";
inline constexpr const char* kErrorLevel = "ZORVANTE_ERROR_LEVEL";

// The option set of the files registered with qzbStartupAddConfigFile: "FileCount" first,
// then one "FilePrefix_NNNN" entry per file.
inline constexpr const char* kPendingFilesSet = ".@=Files=@.";
inline constexpr const char* kFileCount = "FileCount";
// The option set of the options registered with qzbStartupAddOption.
inline constexpr const char* kPendingArgumentsSet = ".@=CommandArgs=@.";

}  // namespace qzbopt
