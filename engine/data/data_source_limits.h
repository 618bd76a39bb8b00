// Where the bound data of a template that came from a template address (the
// web service or the recent-template store) may be read from. Such a
// template was written by someone else: left free, its data connection
// could print any file the user can read (/etc/passwd split at ":" makes a
// fine list of records) or have the ODBC driver manager load a library of
// its choosing. Its data files and file databases must therefore lie in the
// user's own folders, judged on the real path (realpath), so that "../" and
// symbolic links cannot lead out of them. Templates the user opens from disk
// are the user's own choice and are not limited.
#pragma once

#include <string>
#include <vector>

#include "platform/text/ustring.h"

// The path with every symbolic link, "." and ".." resolved; empty when it
// does not exist or cannot be resolved.
std::string ResolveRealPath(const std::string& path);

// The user's own folders, each resolved: documents, desktop and the
// engine's per-user and shared data folders (all below MIROVAD_HOME when it
// is set). Folders that do not exist are left out: nothing can lie in them.
std::vector<std::string> UserDataFolders();

// A data file named by a downloaded template: true with the resolved path
// when the path exists and resolves into one of the user's folders (the
// folder itself included); false with the reason otherwise. `resolved` may
// be `path` itself.
bool ResolveUserDataPath(const std::string& path, std::string& resolved, platform::UString& reason);

// Checks an ODBC connection text of a downloaded template, as it goes to the
// driver manager. It may hold only "key=value" entries separated by ";" of
// the keys DSN (a data source the user configured), DRIVER (a registered
// driver's name, never a library path), UID, PWD, DriverId and FIL, and of
// the file keys DBQ, Database and DefaultDir, whose values must pass
// ResolveUserDataPath. Keys are compared without regard to case. A value in
// braces must be the whole value and hold no ";" (drivers disagree on how
// braces hide one); any other brace is refused. A reason names an entry by
// its key, never by its value. True when the text may be used; false with
// the reason.
bool CheckUserOdbcConnect(platform::UStringView connect, platform::UString& reason);
