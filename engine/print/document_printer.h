// Choosing a document's printer and printing the document: the printer
// catalogue's record settles the page format, and the print processor of
// the printer's language, made here, runs the job.
#pragma once

#include "engine/print/prn_processor.h"
#include "platform/text/ustring.h"

class CMVDocument;
class CPageFormat;

// Selects the catalogue's printer of that name (case ignored) for the
// document: kvz_result::kOk, or kvz_result::kNoPrinter when there is none. A name the
// catalogue lacks is looked up in the spooler, so that a spooler that does
// not answer gives kvz_result::kSpoolerNotAnswering instead. A sheet printer turns a roll into an
// A4 sheet, a roll printer a sheet into one label per row.
int SetPrinterName(CMVDocument& doc, const platform::UString& name);
// Settles the document's printer (a replacement from the catalogue when the
// named one is gone), its settings block, resolution and print processor.
void SelectPrinterModel(CMVDocument& doc);
// SelectPrinterModel for a document read a moment ago (Open, LoadFromXmlText
// or ParseXml, and nothing changed since): when the printer keeps the fonts
// and the resolution the read laid the objects out for, an object lays out
// again only what fitting it to the printer changes.
void SettleReadPrinter(CMVDocument& doc);
// Has the document print in a label language of the printer catalogue
// (its language code) without a printer of it: its resident fonts, its
// objects fitted to it and its print processor. kvz_result::kOk, or kvz_result::kFailed
// for a code no print processor speaks.
int SetPrinterLanguage(CMVDocument& doc, int language);
// Replaces the document's print processor by the one of the printer's
// language.
void CreatePrinterDriver(CMVDocument& doc);
// The printer language a print of the page writes: its language code, or 0
// when its pages go through the printer's driver (as PDF).
int JobLanguage(const CPageFormat& page);
// Prints the document: kvz_result::kOk, kvz_result::kSpoolerNotAnswering when the
// spooler did not answer within its time-out (the job stops there), or
// kvz_result::kPrint when nothing can be printed or the job could not be
// delivered. Target: null or empty
// the document's printer, "file" (any case) the output file, any other text
// the output file of a one-shot print that names a printer.
int PrintDocument(CMVDocument& doc, const char16_t* target);
// The document's print processor; null until CreatePrinterDriver made one.
CPrnProcessor* DocumentProcessor(const CMVDocument& doc);
