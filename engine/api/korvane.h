/* Korvane label engine: the exported functions.
 *
 * Every function returns a result code (0 success) unless stated otherwise.
 * The W forms take and return UTF-16 text, the A forms text in the ANSI code
 * page (CP936 by default), the CPP forms fill a caller's std::u16string.
 *
 * Threads: any export may be called from any thread, without
 * KVZInitLibrary first. Calls on one document are serialised: each holds the
 * document for its whole run, and a close waits for the call in progress,
 * after which calls with that handle answer as for an unknown handle. A
 * text returned by a getter stays valid only until the next call of the
 * same getter on that document, from any thread. Documents still open when
 * the library unloads or the process ends are closed then; no call may be
 * running at that moment.
 */
#ifndef KORVANE_H
#define KORVANE_H

#ifdef __cplusplus
#include <string>
#define KVZ_EXTERN extern "C"
#else
#define KVZ_EXTERN
#endif

#define KVZAPI KVZ_EXTERN __attribute__((visibility("default")))

/* The printing system (the CUPS print spooler) took the connection but did
 * not answer within its time-out: it is hung, stopped or overloaded. Given
 * by KVZInitLibrary, KVZSetPrinterNameW/A, KVZOutputDocument and
 * KVZPrintLabelsW/A where they would otherwise report a missing printer
 * (11) or a failed print (6); a print stops at the first write the spooler
 * does not take. The time-out is the value SpoolerTimeout (seconds, 30 by
 * default) of section [Printing] of the user's profile. */
#define KVZ_RESULT_SPOOLER_NOT_ANSWERING 15

/* ---- Library and documents ------------------------------------------------
 *
 * Documents are reached by an integer handle (1, 2, ... from one counter; a
 * failed open uses a number up too). Result codes: 0 success, 1 failed, 2 no
 * open document has that handle, 3 the document cannot be opened or read,
 * 4 saving failed. KVZInitLibrary returns 0, or
 * KVZ_RESULT_SPOOLER_NOT_ANSWERING when the printer catalogue could not be
 * read because the spooler did not answer (the library is initialised all
 * the same, with no spooler printers). Texts handed out by a W or A getter
 * belong to the document and stay valid until the next getter of the same
 * family on that document or its close.
 */
KVZAPI int KVZInitLibrary(void);

KVZAPI int KVZOpenDocumentW(const char16_t* path, int* handle);
KVZAPI int KVZOpenDocumentA(const char* path, int* handle);
KVZAPI int KVZOpenDocumentXMLW(const char16_t* xml, int* handle, unsigned char loadData);
KVZAPI int KVZOpenDocumentXMLA(const char* xml, int* handle, unsigned char loadData);
KVZAPI int KVZSaveDocument(int handle);
KVZAPI int KVZSaveAsDocumentW(int handle, const char16_t* path);
KVZAPI int KVZSaveAsDocumentA(int handle, const char* path);
KVZAPI int KVZCloseDocument(int handle);
/* 0, or 1 for an unknown handle (outputs untouched); null outputs skipped. */
KVZAPI int KVZGetDocumentFormat(int handle, int* pageKind, int* labelWidth, int* labelHeight, int* columns,
                                int* rows);
KVZAPI int KVZGetDocumentXMLW(int handle, const char16_t** xml);
KVZAPI int KVZGetDocumentXMLA(int handle, const char** xml);
/* 1 for an open document, 0 for an unknown handle. */
KVZAPI int KVZSetDocumentIDW(int handle, const char16_t* id);
KVZAPI int KVZSetDocumentIDA(int handle, const char* id);

/* Print-time input items: a prompt and the variable that takes the value.
 * Counts and flags; 0 for an unknown handle. */
KVZAPI int KVZPrintFormGetItemCount(int handle);
KVZAPI unsigned char KVZPrintFormClearItem(int handle);
KVZAPI unsigned char KVZPrintFormAddItemW(int handle, int type, const char16_t* prompt,
                                          const char16_t* varName);
KVZAPI unsigned char KVZPrintFormAddItemA(int handle, int type, const char* prompt, const char* varName);

/* Named variables: addressed by their share name; the Ex forms also by
 * "_VARIABLE_" and the variable's id. Set: 0 set or unchanged, 7 no such
 * variable; an unknown handle gives 2 (the Ex form: 0). Getters: 0, or 2 for
 * an unknown handle; the names and names-ex getters share one text of the
 * document, the value and value-ex getters another. */
KVZAPI int KVZSetNamedVariableW(int handle, const char16_t* name, const char16_t* value);
KVZAPI int KVZSetNamedVariableA(int handle, const char* name, const char* value);
KVZAPI int KVZSetNamedVariableExW(int handle, const char16_t* key, const char16_t* value);
KVZAPI int KVZSetNamedVariableExA(int handle, const char* key, const char* value);
KVZAPI int KVZGetNamedVarNamesW(int handle, const char16_t** names);
KVZAPI int KVZGetNamedVarNamesA(int handle, const char** names);
KVZAPI int KVZGetNamedVarNamesExW(int handle, const char16_t** names);
KVZAPI int KVZGetNamedVarNamesExA(int handle, const char** names);
KVZAPI int KVZGetNamedVarValueW(int handle, const char16_t* name, const char16_t** value);
KVZAPI int KVZGetNamedVarValueA(int handle, const char* name, const char** value);
KVZAPI int KVZGetNamedVarValueExW(int handle, const char16_t* key, const char16_t** value);
KVZAPI int KVZGetNamedVarValueExA(int handle, const char* key, const char** value);

/* Records of the document's bound data (a delimited text file named by the
 * template's data connection, loaded when the document opens).
 * KVZSearchRecordW moves the document's current record to the record the
 * text finds by the template's search settings (by number, or by the value
 * of a search field): 0 found, 5 not found or no records, 2 unknown handle.
 * KVZAfterPrintChange moves the current record on by the labels printed (at
 * most to the last record) and recomputes the serial and data-field
 * variables: 0, or 2 for an unknown handle; the last two arguments have no
 * effect. KVZSetMVDatabasePos makes a record (from 1) the current one when
 * the document has records, stored as given: 1, or 0 for an unknown
 * handle. */
KVZAPI int KVZSearchRecordW(int handle, const char16_t* text);
KVZAPI int KVZSearchRecordA(int handle, const char* text);
KVZAPI int KVZAfterPrintChange(int handle, int printed, int reserved1, int reserved2);
KVZAPI unsigned char KVZSetMVDatabasePos(int handle, int record);

/* Printer and printing. The printer is one of the printer catalogue, named
 * without regard to case: set gives 0, 11 when no printer has that name
 * (KVZ_RESULT_SPOOLER_NOT_ANSWERING when the spooler asked for it does not
 * answer), 2 for an unknown handle. KVZSetLabelOffect stores the page
 * offsets (0.01 mm) and returns 1 in every case. KVZOutputDocument prints
 * count labels (count > 0; else the stored count) of copies each
 * (copies > 0; else the stored copies) on the document's printer: 0
 * printed, 6 failed,
 * KVZ_RESULT_SPOOLER_NOT_ANSWERING the spooler did not answer, 2 unknown
 * handle. KVZPrintLabelsW opens a template, sets named variables from a
 * text "[name]value[name]value...", and prints it to the target (null or
 * empty: its printer; "file" or a printer name: the output file OutFile.txt
 * on the desktop, replaced only by a job written whole): 0 printed, 3 not
 * opened, 5 record not found, 6 failed, KVZ_RESULT_SPOOLER_NOT_ANSWERING the
 * spooler did not answer, 1 failed otherwise. The reserved arguments have no
 * effect. */
KVZAPI int KVZGetPrinterNameW(int handle, const char16_t** name);
KVZAPI int KVZGetPrinterNameA(int handle, const char** name);
KVZAPI int KVZSetPrinterNameW(int handle, const char16_t* name);
KVZAPI int KVZSetPrinterNameA(int handle, const char* name);
KVZAPI int KVZSetLabelOffect(int handle, int x, int y);
KVZAPI int KVZOutputDocument(int handle, int count, int copies, int reserved);
KVZAPI int KVZPrintLabelsW(const char16_t* target, const char16_t* path, const char16_t* values,
                           const char16_t* search, int count, int copies, int reserved);
KVZAPI int KVZPrintLabelsA(const char* target, const char* path, const char* values, const char* search,
                           int count, int copies, int reserved);

#ifdef __cplusplus
/* String-object forms: the CPPW form fills the caller's string only on
 * success; the CPPA form assigns in every case (empty for an unknown
 * handle). */
KVZAPI int KVZGetDocumentXMLCPPW(int handle, std::u16string& xml);
KVZAPI int KVZGetDocumentXMLCPPA(int handle, std::string& xml);
/* 1 for an open document, 0 for an unknown handle. */
KVZAPI int KVZGetDocumentIDW(int handle, std::u16string& id);
KVZAPI int KVZGetDocumentIDA(int handle, std::string& id);
KVZAPI unsigned char KVZPrintFormGetItemW(int handle, int index, int* type, std::u16string& prompt,
                                          std::u16string& varName);
KVZAPI unsigned char KVZPrintFormGetItemA(int handle, int index, int* type, std::string& prompt,
                                          std::string& varName);
/* Named variables, string-object forms (CPPW fills only on success, CPPA
 * assigns in every case). */
KVZAPI int KVZGetNamedVarNamesCPPW(int handle, std::u16string& names);
KVZAPI int KVZGetNamedVarNamesCPPA(int handle, std::string& names);
KVZAPI int KVZGetNamedVarNamesExCPPW(int handle, std::u16string& names);
KVZAPI int KVZGetNamedVarNamesExCPPA(int handle, std::string& names);
KVZAPI int KVZGetNamedVarValueCPPW(int handle, const char16_t* name, std::u16string& value);
KVZAPI int KVZGetNamedVarValueCPPA(int handle, const char* name, std::string& value);
KVZAPI int KVZGetNamedVarValueExCPPW(int handle, const char16_t* key, std::u16string& value);
KVZAPI int KVZGetNamedVarValueExCPPA(int handle, const char* key, std::string& value);
KVZAPI int KVZGetPrinterNameCPPW(int handle, std::u16string& name);
KVZAPI int KVZGetPrinterNameCPPA(int handle, std::string& name);

/* Thumbnails of a document's current layer. The bitmap handle (set to null
 * first) belongs to the caller, who frees it with platform::DeleteBitmap.
 * KVZGetThumbnail fits the label into size x size pixels; the Ex form takes
 * width, height and flags (1 grey outline instead of the label shape, 2
 * bitmap sized to the label, 4 workspace-coloured background); extra is
 * not used. 0 made, 1 not made, 2 unknown handle. */
namespace platform {
class GdiBitmap;
}
KVZAPI int KVZGetThumbnail(int handle, platform::GdiBitmap** bitmap, int size);
KVZAPI int KVZGetThumbnailEx(int handle, platform::GdiBitmap** bitmap, int width, int height, int flags,
                             int extra);
/* The thumbnail (flags 3) as base64 PNG text; the string is left as it was
 * when nothing could be rendered. 1 for an open document, 0 for an unknown
 * handle. */
KVZAPI int KVZGetThumbnailXMLW(int handle, int width, int height, std::u16string& text);
KVZAPI int KVZGetThumbnailXMLA(int handle, int width, int height, std::string& text);
#endif

#endif /* KORVANE_H */
