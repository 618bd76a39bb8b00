// Asking the user for a data file to read or write, as the client's grids
// and data-file dialogs do: through the replaceable desktop services, with
// the default extension added to a saved name that has none.
#pragma once

#include <QString>

class QWidget;

// The filters the data-file dialogs offer.
inline constexpr char16_t kTextFileFilter[] = u"文本文件(*.txt);;所有文件(*.*)";
inline constexpr char16_t kTextFileExtension[] = u".txt";
inline constexpr char16_t kWorkbookOpenFilter[] = u"EXCEL文件(*.xls *.xlsx)";
inline constexpr char16_t kWorkbookSaveFilter[] = u"EXCEL文件(*.xlsx)";
inline constexpr char16_t kWorkbookExtension[] = u".xlsx";

// Asks for a file to open (save false) or to write (save true) with the
// filter, starting at `current`; a name to write whose last part has no
// "." gets `extension`. Empty when the user cancels.
QString ChooseDataFile(QWidget* parent, bool save, const QString& filter, const QString& extension,
                       const QString& current = QString());
