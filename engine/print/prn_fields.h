// What a printer language reads of a label object to write its command:
// the print processor fills one of these per object and label from the
// object (its value for the label, its settings converted to the printer's
// units and fonts) and hands it to the language's emit operation. Keeping
// this the only thing a language sees of an object lets every language be
// driven, and tested, without the object classes.
#pragma once

#include <string>

// A field of a program the printer stores and runs (TSPL's stored
// programs): whether its value is typed on the printer, and the number of
// the printer variable that holds it (a keyboard variable's, or a
// counter's). Fields bound to one variable share its number; only the first
// of them declares it.
struct PrnStoredField {
  bool keyboard_variable = false;
  int number = -1;  // -1: no printer variable
  bool first = false;
  std::string prompt;  // what the printer asks for the value (system code page)
};

// A date or time field the printer fills from its own clock: the object's
// only variable is a date or time the template asks the printer's clock to
// print, on a printer whose language has clock fields.
struct PrnClockField {
  bool used = false;
  bool date = true;  // false: a time
  int format = 0;    // the clock format number the variable chose
  long long offset_seconds = 0;
};

// The two-dimensional symbols' own settings, as the printer's commands for
// them take them.
struct PrnMatrixSettings {
  int pdf417_rows = 0;     // 0: automatic
  int pdf417_columns = 0;  // 0: automatic
  int pdf417_level = 0;    // error correction level plus one; 0: automatic
  bool pdf417_truncated = false;
  int qr_level = 0;  // 0 L, 1 M, 2 Q, 3 H
};

// A barcode drawn by the printer's own command.
struct PrnBarcodeField {
  int btype = 0;         // symbology number
  int rotation = 0;      // quarter turns 0 to 3
  int module_width = 0;  // 1/100000 inch
  int ratio = 0;         // wide-to-narrow ratio in 1/100
  int bar_height = 0;    // 0.01 mm
  int readable = 0;      // 0: the printer prints the human-readable line
  bool gs1 = false;      // Code 128 as GS1-128
  int code_set = 0;      // Code 128 code-set choice (0 automatic .. 4 marked)
  std::string value;     // the label's value in the system code page
  int variation = 0;     // 1: the value counts on the printer
  int serial_increment = 1;
  PrnStoredField stored;
  PrnMatrixSettings matrix;
};

// A text in one of the printer's resident fonts.
struct PrnTextField {
  std::string font_code;  // the printer's font id; empty: not a printer font
  int rotation = 0;
  int cell_width = 0;  // dots
  int cell_height = 0;
  // The font's own cell (dots) the printer's magnifications multiply; 0
  // when the font has none.
  int base_width = 0;
  int base_height = 0;
  // The resident font's scale kind (CMVFont::m_scaleKind); 7 is a
  // printer's outline font sized by its character cell.
  int scale_kind = 0;
  int variation = 0;
  int serial_increment = 1;
  PrnStoredField stored;
  PrnClockField clock;
};

// An RFID tag write: the label's value and where and how it goes into the
// tag, with the tag's lock settings and passwords. The passwords are the
// object's in clear (system code page); they go into the job stream only,
// never into a message, and are overwritten when the field is released.
struct PrnRfidField {
  PrnRfidField() = default;
  PrnRfidField(const PrnRfidField&) = default;
  PrnRfidField& operator=(const PrnRfidField&) = default;
  ~PrnRfidField();

  // Lock settings: 0 the kill password's, 1 to 4 the memory banks'.
  static constexpr int kLocks = 5;
  int data_type = 0;  // 0: the value is hexadecimal text, two digits a byte
  int start_block = 0;
  int data_field = 0;      // the tag's data field, from 0
  bool kill_lock = false;  // the tag's kill password is written
  int locks[kLocks] = {0, 0, 0, 0, 0};
  std::string access_new;
  std::string access_old;
  std::string kill_password;
  std::string value;  // the label's value (system code page)
  int variation = 0;  // 1: the value counts on the printer
  int serial_increment = 1;
  PrnStoredField stored;
  PrnClockField clock;
};
