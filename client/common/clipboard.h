// Putting text on the desktop's clipboard, for the client's copy commands.
#pragma once

#include <QString>

// Puts the text on the clipboard and reads it back. False when there is no
// application object, the platform has no clipboard or the clipboard does
// not hold the text afterwards (another program keeps it), so the caller
// can tell the user the copy did not happen.
bool CopyTextToClipboard(const QString& text);
