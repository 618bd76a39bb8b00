// Path handling of the engine. Paths are text: the label format and the
// settings join folders and names with "\", and Linux wants "/". JoinPath is
// the one place where a path is built; it converts every "\" to "/".
#pragma once

#include "platform/text/ustring.h"

// folder + "/" + name, with every "\" of either turned into "/" and a single
// "/" at the seam however the parts end and begin ("/a/b" + "\\c\\d.db" is
// "/a/b/c/d.db"). An empty folder gives the converted name, an empty name the
// converted folder.
platform::UString JoinPath(platform::UStringView folder, platform::UStringView name);

// Creates the folders of a path: white space at both ends is trimmed, then
// the text before every separator ("\" or "/") names a folder that is
// created when missing. The part after the last separator is not created, so
// a file path creates the file's folders. A leading "/" is the root of the
// file system; a leading "\" (a network path) fails at once. True when every
// folder exists afterwards; false at the first that cannot be created or
// that exists as something other than a folder.
bool CreateDirectoryPath(platform::UStringView path);

// The part after the last "/", ":" or "\"; the whole text when there is none.
platform::UString GetFileNamePart(platform::UStringView path);

// The part up to and including the last "/", ":" or "\"; empty when there is
// none.
platform::UString GetDirectoryPart(platform::UStringView path);

// The root of a path: "/" for a Linux absolute path ("/home/x" - a single
// leading "/"); for a path with two separators in a row (a network path,
// "\\server\share\..."), everything up to and including the separator that
// ends the share name, or the whole path when none follows; otherwise
// everything up to and including the first separator ("C:\"), or the whole
// path when it has none. Separators are "\" and "/".
void GetPathRoot(platform::UStringView path, platform::UString& root);
