/* Korvane label engine: the exported functions.
 *
 * Conventions
 * -----------
 * Handles: an open document is reached by an int handle (1, 2, ... from
 *   one counter; a failed open uses a number up too; 0 is never a handle).
 *   A handle that names no open document is "unknown": the export then
 *   answers as its comment says and touches nothing.
 *
 * Results: most exports return a result code, KVZ_OK on success or one of
 *   the KVZ_ERR_ codes below; each declaration says which it gives. The
 *   exports whose comment says "yes/no" answer KVZ_TRUE or KVZ_FALSE
 *   instead, and the counting ones a count. No export lets an exception
 *   out: a failure inside becomes the export's failure code.
 *
 * Forms: the W forms take and give UTF-16 text (char16_t), the A forms text
 *   in the ANSI code page (CP936 unless the settings name another), the CPP
 *   forms (C++ only, below) fill a caller's std::u16string or std::string.
 *   Every text export has a W and an A form; the CPP forms exist where
 *   declared.
 *
 * Text ownership: text arguments are only read during the call. A text a W
 *   or A getter hands out through a pointer belongs to the document: the
 *   caller never frees it, and it stays valid until the next getter of the
 *   same family on that document (from any thread) or the document's close.
 *
 * Bitmaps: a thumbnail is handed out as a KVZBitmapHandle that belongs to
 *   the caller, who frees it with KVZFreeBitmap.
 *
 * Null rules: a null text argument reads as empty text. An out pointer is
 *   cleared first (to null or 0) and may itself be null, in which case
 *   that output is not delivered.
 *
 * Threads: any export may be called from any thread, without
 *   KVZInitLibrary first. Calls on one document are serialised: each holds
 *   the document for its whole run, and a close waits for the call in
 *   progress, after which its handle is unknown. Documents still open when
 *   the library unloads or the process ends are closed then; no call may be
 *   running at that moment but a print, which is stopped first: its job is
 *   cancelled (an output file left as it was) and the call fails with
 *   KVZ_ERR_PRINT. A child the program forks has only the forking thread:
 *   when it ends (exit() before or instead of an exec) it waits for no
 *   print or call of the parent's other threads, leaves the documents they
 *   held as they were, and the parent's prints go on.
 *
 * Signals: the engine installs no signal handlers; the program's
 *   dispositions stay as it set them.
 */
#ifndef KORVANE_H
#define KORVANE_H

#ifdef __cplusplus
#include <string>
#define KVZ_EXTERN extern "C"
#else
#include <uchar.h>
#define KVZ_EXTERN
#endif

#define KVZAPI KVZ_EXTERN __attribute__((visibility("default")))

/* Result codes. */
#define KVZ_OK 0                      /* done */
#define KVZ_ERR_FAILED 1              /* failed for another reason than those below */
#define KVZ_ERR_NO_DOCUMENT 2         /* no open document has the handle */
#define KVZ_ERR_OPEN 3                /* the template cannot be opened or read */
#define KVZ_ERR_SAVE 4                /* saving failed */
#define KVZ_ERR_NOT_FOUND 5           /* no record matches the search */
#define KVZ_ERR_PRINT 6               /* printing failed */
#define KVZ_ERR_NO_VARIABLE 7         /* the document has no such named variable */
#define KVZ_ERR_DESIGNER_NO_RESULT 10 /* the designer ended with its "no result" code */
#define KVZ_ERR_NO_PRINTER 11         /* no printer of the catalogue has the name */
#define KVZ_ERR_NO_DESIGNER 12        /* no designer is installed */
#define KVZ_ERR_DESIGNER_TOO_OLD 13   /* the installed designer is older than the engine needs */
#define KVZ_ERR_UNCHANGED 14          /* the designer ended without saving the template */
/* The printing system (the CUPS print spooler) took the connection but did
 * not answer within its time-out: it is hung, stopped or overloaded. Given
 * where a missing printer (KVZ_ERR_NO_PRINTER) or a failed print
 * (KVZ_ERR_PRINT) would otherwise be reported; a print stops at the first
 * write the spooler does not take. The time-out is the value SpoolerTimeout
 * (seconds, 30 by default) of section [Printing] of the user's profile. */
#define KVZ_ERR_SPOOLER_NOT_ANSWERING 15

/* Answers of the yes/no exports. */
#define KVZ_FALSE 0
#define KVZ_TRUE 1

/* A thumbnail bitmap: opaque, owned by the caller, freed by KVZFreeBitmap. */
typedef struct KVZBitmap* KVZBitmapHandle;

/* Flags of KVZGetThumbnailEx. */
#define KVZ_THUMB_OUTLINE 1    /* a grey outline instead of the label shape */
#define KVZ_THUMB_LABEL_SIZE 2 /* the bitmap sized to the label */
#define KVZ_THUMB_WORKSPACE 4  /* a workspace-coloured background */
/* The longest side, in pixels, of a thumbnail KVZGetThumbnail(Ex) makes. */
#define KVZ_THUMB_MAX_SIDE 8192

/* ---- Library and documents ------------------------------------------------
 *
 * KVZInitLibrary: KVZ_OK, or KVZ_ERR_SPOOLER_NOT_ANSWERING when the printer
 * catalogue could not be read because the spooler did not answer (the
 * library is initialised all the same, with no spooler printers). Open: KVZ_OK with the new handle,
 * KVZ_ERR_OPEN when the template cannot be opened or read, KVZ_ERR_FAILED otherwise (the handle is then 0).
 * Save and save as: KVZ_OK, KVZ_ERR_NO_DOCUMENT, KVZ_ERR_SAVE. Close: KVZ_OK or KVZ_ERR_NO_DOCUMENT.
 * A save replaces a regular file (a symbolic link is followed to the file it
 * names and stays a link); a folder, pipe, socket or device at the path is
 * left alone and the save gives KVZ_ERR_SAVE. Save as does not change the
 * document's own path: KVZSaveDocument after KVZSaveAsDocumentW/A still
 * writes to the file the document was opened from, not to the copy.
 */
KVZAPI int KVZInitLibrary(void);

KVZAPI int KVZOpenDocumentW(const char16_t* path, int* handle);
KVZAPI int KVZOpenDocumentA(const char* path, int* handle);
KVZAPI int KVZOpenDocumentXMLW(const char16_t* xml, int* handle, unsigned char loadData);
KVZAPI int KVZOpenDocumentXMLA(const char* xml, int* handle, unsigned char loadData);
/* Template XML the caller fetched from elsewhere (a web service, a cache of
 * what it sent) opens as a template address opens: whoever wrote it, its
 * data files, file databases and linked pictures are read only from the
 * user's own folders, and every copy written of it (a save, its XML text)
 * carries the mark that keeps it so when read again. Results as
 * KVZOpenDocumentXMLW. */
KVZAPI int KVZOpenDownloadedXMLW(const char16_t* xml, int* handle, unsigned char loadData);
KVZAPI int KVZOpenDownloadedXMLA(const char* xml, int* handle, unsigned char loadData);
KVZAPI int KVZSaveDocument(int handle);
KVZAPI int KVZSaveAsDocumentW(int handle, const char16_t* path);
KVZAPI int KVZSaveAsDocumentA(int handle, const char* path);
KVZAPI int KVZCloseDocument(int handle);
/* KVZ_OK, or KVZ_ERR_FAILED for an unknown handle (outputs untouched). */
KVZAPI int KVZGetDocumentFormat(int handle, int* pageKind, int* labelWidth, int* labelHeight, int* columns,
                                int* rows);
/* KVZ_OK, KVZ_ERR_FAILED when the XML cannot be built, KVZ_ERR_NO_DOCUMENT.
 * The W text declares encoding="utf-8" (as a file saved of it is); the A
 * text (and KVZGetDocumentXMLCPPA's) declares the ANSI code page its bytes
 * are in, e.g. encoding="CP936"; a character the code page cannot hold is
 * a "?" there. */
KVZAPI int KVZGetDocumentXMLW(int handle, const char16_t** xml);
KVZAPI int KVZGetDocumentXMLA(int handle, const char** xml);
/* Yes/no: KVZ_TRUE for an open document, KVZ_FALSE for an unknown handle. */
KVZAPI int KVZSetDocumentIDW(int handle, const char16_t* id);
KVZAPI int KVZSetDocumentIDA(int handle, const char* id);

/* Print-time input items: a prompt and the variable that takes the value.
 * The count, and yes/no answers; 0 (KVZ_FALSE) for an unknown handle. An
 * item is an edit field, type 1: adding one of any other type adds nothing
 * and answers KVZ_FALSE. */
KVZAPI int KVZPrintFormGetItemCount(int handle);
KVZAPI unsigned char KVZPrintFormClearItem(int handle);
KVZAPI unsigned char KVZPrintFormAddItemW(int handle, int type, const char16_t* prompt,
                                          const char16_t* varName);
KVZAPI unsigned char KVZPrintFormAddItemA(int handle, int type, const char* prompt, const char* varName);

/* Named variables: addressed by their share name; the Ex forms also by
 * "_VARIABLE_" and the variable's id. Set: KVZ_OK set or unchanged,
 * KVZ_ERR_NO_VARIABLE; an unknown handle gives KVZ_ERR_NO_DOCUMENT (the Ex
 * form: KVZ_OK). Getters: KVZ_OK or KVZ_ERR_NO_DOCUMENT; the names and
 * names-ex getters share one text of the document, the value and value-ex
 * getters another. A value getter given a name (or key) no variable has
 * still answers KVZ_OK, with an empty text: it cannot tell an unknown
 * variable from an empty one (the names getters list the known ones). */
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

/* Named-variable row building: kept for clients that bind these functions;
 * they accept any arguments, change nothing (an out int is left as it was)
 * and give KVZ_OK. Named-variable values come from the table bound with
 * KVZSetNamedVarTable instead. */
KVZAPI int KVZNamedVarsAddRow(int handle, int* row);
KVZAPI int KVZNamedVarsAddVarData(int handle, int row, int field, const char16_t* value);
KVZAPI int KVZNamedVarsAddVarField(int handle, int* field, const char16_t* name);
KVZAPI int KVZNamedVarsClearData(int handle);
KVZAPI int KVZNamedVarsClearFields(int handle);

/* Records of the document's bound data (a delimited text file named by the
 * template's data connection, loaded when the document opens).
 * KVZSearchRecordW moves the document's current record to the record the
 * text finds by the template's search settings (by number, or by the value
 * of a search field), in the data as it is now (a data file changed since
 * its last read is read again, as by a print): KVZ_OK found,
 * KVZ_ERR_NOT_FOUND not found or no records, KVZ_ERR_NO_DOCUMENT. By
 * number, only a whole number from 1 to the record count finds a record;
 * any other text (0, a negative or too large number, a text that is no
 * number) is not found, as is every text under search settings of an
 * unknown kind. Not found moves no record. KVZAfterPrintChange moves the
 * current record on by the labels printed (at most to the last record) and
 * recomputes the serial and data-field variables: KVZ_OK or
 * KVZ_ERR_NO_DOCUMENT; the last two arguments have no effect.
 * KVZSetMVDatabasePos makes a record (from 1, counted in the records as the
 * last open, print, search or KVZGetDatabaseInfoW read them) the current
 * one when the document has records or its data did not load, stored as
 * given, also past the last record ("the record after the last one I
 * printed"); yes/no: KVZ_TRUE, or KVZ_FALSE for an unknown handle. A print
 * prints the record chosen, found again in the data as it is then (see
 * KVZOutputDocument). */
KVZAPI int KVZSearchRecordW(int handle, const char16_t* text);
KVZAPI int KVZSearchRecordA(int handle, const char* text);
KVZAPI int KVZAfterPrintChange(int handle, int printed, int reserved1, int reserved2);
KVZAPI unsigned char KVZSetMVDatabasePos(int handle, int record);

/* Printer and printing. The printer is one of the printer catalogue, named
 * without regard to case: set gives KVZ_OK, KVZ_ERR_NO_PRINTER (or
 * KVZ_ERR_SPOOLER_NOT_ANSWERING when the spooler asked for it does not
 * answer), KVZ_ERR_NO_DOCUMENT; when it fails, the print error
 * (KVZGetPrintErrorCPPW) says why, as the spooler asked about that one
 * queue tells it: no print server runs at its address, it has no queue of
 * that name, or it shows the queue only to a login. The engine never asks
 * anybody for a print server's login: while it talks to CUPS, the calling
 * thread's CUPS password callback gives up (the call fails saying the
 * queue needs a login), and afterwards the thread has CUPS's default
 * callback again (a program with a callback of its own, set with
 * cupsSetPasswordCB2 on a thread that calls the engine, sets it again). KVZSetLabelOffect stores the page offsets
 * (0.01 mm) and returns KVZ_TRUE in every case. KVZOutputDocument prints
 * count labels (count > 0; else the stored count) of copies each
 * (copies > 0; else the stored copies) on the document's printer: KVZ_OK
 * printed, KVZ_ERR_PRINT, KVZ_ERR_SPOOLER_NOT_ANSWERING, KVZ_ERR_NO_DOCUMENT.
 * A print reads the document's data connection as it is then: a data
 * file changed, emptied or removed since the last read is read again, and
 * a table that did not load is tried again. It prints from the record its
 * caller chose: one found by a search for a field's value is found again by
 * that value; one chosen by its number (KVZSetMVDatabasePos,
 * KVZAfterPrintChange, a search by number) keeps its number while the
 * records before it are those it was chosen after. When the chosen record
 * is gone ("... changed under the chosen record N: ...") or there is no
 * record from it on ("... has no record after record N"), the print prints
 * nothing and gives KVZ_ERR_PRINT, KVZGetPrintErrorCPPW saying why, until a
 * record is chosen again. A changed text file's last line without its line
 * end is no record while the file is still being written (modified within
 * the last two seconds). A document whose data connection did not load (see
 * KVZGetDatabaseInfoW: its "loaderror" tells why, as does
 * KVZGetPrintErrorCPPW) prints nothing and gives KVZ_ERR_PRINT, as does
 * KVZPrintLabelsW for such a template.
 * KVZPrintLabelsW opens a template, sets named variables from a text
 * "[name]value[name]value...", and prints it to the target (null or empty:
 * its printer; "file" or a printer name: the output file OutFile.txt on the
 * desktop, replaced only by a job written whole): KVZ_OK printed,
 * KVZ_ERR_OPEN, KVZ_ERR_NOT_FOUND when the search text finds no record,
 * KVZ_ERR_PRINT, KVZ_ERR_SPOOLER_NOT_ANSWERING, KVZ_ERR_FAILED otherwise.
 * The reserved arguments have no effect. The desktop is
 * $MIROVAD_HOME/desktop when MIROVAD_HOME is set, else $XDG_DESKTOP_DIR
 * when it is an absolute path, else $HOME/Desktop; it is made when
 * missing. A job takes the name OutFile.txt in the desktop's turn: an
 * exclusive flock on the desktop folder. A program that reads OutFile.txt
 * back after its print takes that lock itself (LOCK_EX on the folder,
 * opened O_RDONLY | O_DIRECTORY) around the print and its read, and tells
 * the engine so with KVZSetDesktopTurn: its own prints go on within its
 * turn, and no other program's job replaces the file until it lets go.
 * The engine knows a lock the program took without telling only where
 * /proc shows it on one of the program's descriptors (/proc/self/fdinfo);
 * without /proc (a container, a sandbox) such a print waits for its own
 * program. A print waits for another program's turn at most 60 seconds
 * while one program holds it (as long as the turn passes on between
 * others, it waits on), then fails with KVZ_ERR_PRINT, leaving the file
 * as it was; the print error (KVZGetPrintErrorCPPW) names the process that
 * held it where /proc shows it holds this very folder, else "another
 * program". A desktop the user may write but not list (d-wx) has no turn:
 * no program of the user can lock it, and jobs take the name as they
 * come. */
KVZAPI int KVZGetPrinterNameW(int handle, const char16_t** name);
KVZAPI int KVZGetPrinterNameA(int handle, const char** name);
KVZAPI int KVZSetPrinterNameW(int handle, const char16_t* name);
KVZAPI int KVZSetPrinterNameA(int handle, const char* name);
KVZAPI int KVZSetLabelOffect(int handle, int x, int y);
KVZAPI int KVZOutputDocument(int handle, int count, int copies, int reserved);
/* KVZOutputDocumentEx prints as KVZOutputDocument, to the target
 * KVZ_TARGET_PRINTER (the document's printer) or KVZ_TARGET_FILE (the
 * output file OutFile.txt on the desktop, replaced only by a job written
 * whole), and tells what the job was: *labels the labels it held (copies
 * counted, a bound data file's records and quantities applied) and
 * *language the printer language it was written in (the codes of
 * KVZSetPrinterLanguage), 0 for PDF pages through the printer's driver.
 * Both are 0 unless the result is KVZ_OK. Results as KVZOutputDocument,
 * KVZ_ERR_FAILED for another target. */
#define KVZ_TARGET_PRINTER 0
#define KVZ_TARGET_FILE 1
KVZAPI int KVZOutputDocumentEx(int handle, int count, int copies, int target, int* labels, int* language);
/* KVZSetDesktopTurn tells the engine the descriptor on which the program
 * holds the desktop's turn (see KVZPrintLabelsW): the desktop folder,
 * opened O_RDONLY | O_DIRECTORY, with flock(folder, LOCK_EX) taken; -1 when
 * it lets go. While it is set, file prints of the program's threads go on
 * at once within that turn, needing nothing of /proc (a service with
 * ProcSubset=pid, a container without /proc, a PID namespace). One
 * descriptor at a time for the whole program: set it after taking the
 * lock, set -1 before closing the descriptor. A program that reads the
 * file back does, for each print:
 *   fd = open(desktop, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
 *   flock(fd, LOCK_EX | LOCK_NB), tried again while another program holds
 *   the turn, up to a bound of its own (the example waits up to 60 s for
 *   one holder and says whom it waits for);
 *   KVZSetDesktopTurn(fd);
 *   KVZOutputDocumentEx(..., KVZ_TARGET_FILE, ...);  read OutFile.txt;
 *   KVZSetDesktopTurn(-1);  close(fd);
 * The engine never closes the descriptor nor lets its lock go. KVZ_OK,
 * KVZ_ERR_FAILED for a descriptor that is not of an open folder (nothing
 * is set then). */
KVZAPI int KVZSetDesktopTurn(int folder);
/* Printer language. KVZSetPrinterLanguage has the document print in a
 * label language without a printer of it (for the output file): 1 ZPL II,
 * 3 TSPL, 10 TPCL, 11 EPL2, 15 PPLB, 20 GPR, and the catalogue's other
 * codes of these languages (21, 22, 23, 24). KVZ_OK, KVZ_ERR_FAILED for
 * another code, KVZ_ERR_NO_DOCUMENT. */
KVZAPI int KVZSetPrinterLanguage(int handle, int language);
KVZAPI int KVZPrintLabelsW(const char16_t* target, const char16_t* path, const char16_t* values,
                           const char16_t* search, int count, int copies, int reserved);
KVZAPI int KVZPrintLabelsA(const char* target, const char* path, const char* values, const char* search,
                           int count, int copies, int reserved);

/* The engine's dialogs, shown modally. They need the calling program's
 * QApplication (Qt 6 Widgets) and must be called on its thread; without
 * one they show nothing and return KVZ_ERR_FAILED at once. KVZOutputLabel
 * shows the print dialog: a preview, the label size and a copies field
 * starting at copies; each press of its print button prints one label with
 * the copies typed (at least 1) on the document's printer, and ends the
 * dialog when the low byte of close_after_print is not 0. KVZ_OK when the
 * dialog ended by printing, KVZ_ERR_FAILED when it was closed otherwise,
 * KVZ_ERR_NO_DOCUMENT. KVZPrinterProperties shows the job options the
 * document's CUPS queue offers and keeps the chosen ones in the document
 * (saved with the template; every driver job carries them); parent is the
 * caller's window id (WId) or null. KVZ_OK once shown (accepted or not),
 * KVZ_ERR_FAILED when the queue's options cannot be read,
 * KVZ_ERR_NO_DOCUMENT. */
KVZAPI int KVZOutputLabel(int handle, int copies, int close_after_print);
KVZAPI int KVZPrinterProperties(int handle, const void* parent);

/* Editing a template in the label designer (Linux: the program "Mirovad"
 * in the folder the installation record or the profile value
 * [Software\<company>\<program>] InstallPath names). The call waits until
 * the designer ends. KVZ_OK: the designer saved the template, which still
 * opens; KVZ_ERR_FAILED: it cannot be started, failed or was killed;
 * KVZ_ERR_OPEN: the template does not open (XML forms: or cannot be
 * written to its private temporary file); KVZ_ERR_SAVE: the edited file
 * cannot be read back or no longer opens; KVZ_ERR_DESIGNER_NO_RESULT,
 * KVZ_ERR_NO_DESIGNER, KVZ_ERR_DESIGNER_TOO_OLD, KVZ_ERR_UNCHANGED. The XML
 * forms return the edited template on KVZ_OK through *edited (set to null
 * first; the text stays valid until this thread's next edit). */
KVZAPI int KVZEditTemplateW(const char16_t* path);
KVZAPI int KVZEditTemplateA(const char* path);
KVZAPI int KVZEditTemplateXMLW(const char16_t* xml, const char16_t** edited);
KVZAPI int KVZEditTemplateXMLA(const char* xml, const char** edited);

/* Thumbnails of a document's current layer, as a bitmap the caller frees
 * with KVZFreeBitmap. KVZGetThumbnail fits the label into size x size
 * pixels; the Ex form takes width, height and KVZ_THUMB_ flags, and marks
 * the objects that show variable number extra (above 0; 0 marks none)
 * with an orange dotted frame. KVZ_OK made, KVZ_ERR_FAILED not made (also when bitmap is
 * null, and when a side is below 1 or above KVZ_THUMB_MAX_SIDE, whatever
 * the flags), KVZ_ERR_NO_DOCUMENT. */
KVZAPI int KVZGetThumbnail(int handle, KVZBitmapHandle* bitmap, int size);
KVZAPI int KVZGetThumbnailEx(int handle, KVZBitmapHandle* bitmap, int width, int height, int flags,
                             int extra);
/* Frees a bitmap an export handed out; null is ignored. */
KVZAPI void KVZFreeBitmap(KVZBitmapHandle bitmap);

#ifdef __cplusplus
/* String-object forms: the CPPW form fills the caller's string only on
 * success; the CPPA form assigns in every case (empty for an unknown
 * handle). Results as the W forms above. */
KVZAPI int KVZGetDocumentXMLCPPW(int handle, std::u16string& xml);
KVZAPI int KVZGetDocumentXMLCPPA(int handle, std::string& xml);
/* Yes/no: KVZ_TRUE for an open document, KVZ_FALSE for an unknown handle. */
KVZAPI int KVZGetDocumentIDW(int handle, std::u16string& id);
KVZAPI int KVZGetDocumentIDA(int handle, std::string& id);
/* Yes/no: KVZ_TRUE when the item exists. */
KVZAPI unsigned char KVZPrintFormGetItemW(int handle, int index, int* type, std::u16string& prompt,
                                          std::u16string& varName);
KVZAPI unsigned char KVZPrintFormGetItemA(int handle, int index, int* type, std::string& prompt,
                                          std::string& varName);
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
/* Why the document's last print failed. While the document's data
 * connection did not load: why (the definition's "loaderror", as
 * KVZGetDatabaseInfoW tells it). When it did not print from its current
 * record: why, in English as the data's reasons are (the chosen record is
 * gone, or there is no record from it on; see KVZOutputDocument). When it
 * was refused for a value of its
 * own: the label object (its name) whose value cannot print, and the
 * reason, in the user's language (a value too long for its barcode, a
 * character the symbology or the printer's language cannot carry); when the
 * whole job was refused: why (a driver job of more pages than one holds, a
 * driver page no paper of its queue holds, naming the queue's papers, or
 * its printer: a queue whose option mirovad-language names no printer
 * language, a queue setting the language cannot carry). Otherwise why its
 * job did not reach the printer or the output file, in the words of the
 * spooler, the file system or the port: a queue that refuses jobs or needs
 * a login, a print server that is not running, one lost mid-print (with
 * the connection's error) or restarted mid-print, a release whose answer was
 * lost (the job has its whole document and may print: the text names it
 * and says to look at the queue before printing again), a desktop that is
 * read-only or cannot be made, another program's turn at the desktop that
 * did not end in time. Empty when the last print printed. After a failed
 * KVZSetPrinterNameW/A: why that printer could not be set.
 * KVZ_OK, KVZ_ERR_NO_DOCUMENT. */
KVZAPI int KVZGetPrintErrorCPPW(int handle, std::u16string& reason);
/* What the document's last print that printed tells its user besides its
 * labels, in English, items parted by "; ": the paper a driver job laid
 * its labels on when it is not the label's own ("laid out on sheets of
 * Letter (215.9 x 279.4 mm)", the queue's default office sheet; "each page
 * on 4x6 paper (101.6 x 152.4 mm), the smallest the queue has that holds
 * it", for a queue that takes no free size), and a queue that is stopped:
 * it took the job and holds it, the labels print when it runs again, so
 * printing them again would print them twice. Empty when there is nothing
 * to tell, and after a print that failed. KVZ_OK, KVZ_ERR_NO_DOCUMENT. */
KVZAPI int KVZGetPrintNoticeCPPW(int handle, std::u16string& notice);

/* Record sources (engine/records/record_source.h; the caller compiles the
 * same class). KVZSetMVDatabase lets the caller's source supply the
 * document's records from its record set (null: the bound data is only
 * released); KVZSetNamedVarTable binds the table whose columns, named
 * after variables, give those variables' values (null: no table). With
 * owned set the document deletes the object when it lets it go, else the
 * caller keeps it alive until then. Yes/no: KVZ_TRUE, or KVZ_FALSE for an
 * unknown handle. KVZGetDatabaseInfoW gives the text or workbook data
 * connection as a record source definition ("mvdbsfile" XML) to build a
 * source from: KVZ_TRUE with the text; KVZ_FALSE (string untouched) for an
 * ODBC connection that loaded, an unknown connection, one without a file,
 * or an unknown handle. It reads the data files as a print would (one
 * changed since its last read is read again; a table that did not load is
 * tried again only by a print or a search). When the data did
 * not load as the template opened or as a print, a search or this call
 * read it again (missing, refused, without records, larger
 * than the profile's [Data] MaxFileMiB, a field beyond MaxFieldKiB; a
 * table that did not open, whose database did not answer within [Data]
 * DatabaseTimeout seconds (each wait of the open or print is bounded so),
 * or that lacks a bound column), the open still
 * succeeds, the definition's attribute "loaderror" tells why (for an ODBC
 * connection the definition is "mvdbsfile" of filetype "ODBC" with that
 * attribute alone), and printing the document fails until the data loads
 * or a record source is bound. The A form assigns in every case. */
class CMVDatabase;
KVZAPI unsigned char KVZSetMVDatabase(int handle, CMVDatabase* source, int owned);
KVZAPI unsigned char KVZSetNamedVarTable(int handle, CMVDatabase* table, int owned);
KVZAPI unsigned char KVZGetDatabaseInfoW(int handle, std::u16string& xml);
KVZAPI unsigned char KVZGetDatabaseInfoA(int handle, std::string& xml);

/* The thumbnail (KVZ_THUMB_OUTLINE | KVZ_THUMB_LABEL_SIZE) as base64 PNG
 * text; the string is left as it was when nothing could be rendered.
 * Yes/no: KVZ_TRUE for an open document, KVZ_FALSE for an unknown handle. */
KVZAPI int KVZGetThumbnailXMLW(int handle, int width, int height, std::u16string& text);
KVZAPI int KVZGetThumbnailXMLA(int handle, int width, int height, std::string& text);
/* The designer's edit of the caller's template XML: on KVZ_OK the string
 * holds the edited template; it is emptied when the edited file cannot be
 * read back (KVZ_ERR_SAVE), and otherwise stays as it was. */
KVZAPI int KVZEditTemplateXMLCPPW(std::u16string& xml);
KVZAPI int KVZEditTemplateXMLCPPA(std::string& xml);
#endif

#endif /* KORVANE_H */
