// The document's formats as a job reads them: resolution, label and page
// geometry in 0.01 mm and the copies of each label.
#pragma once

struct PrnJobFormat {
  int dpix = 203;
  int dpiy = 203;
  int label_width = 0;
  int label_height = 0;
  int columns = 1;
  int column_gap = 0;
  int row_gap = 0;
  int left_margin = 0;          // the label format's left margin
  int page_left = 0;            // the page format's left offset
  int page_top = 0;             // the page format's top offset
  int copies = 1;               // copies of each label or record ("copy")
  int total = 0;                // labels or records to print ("total")
  bool vertical_order = false;  // the label order ends in "V"
  // Graphic names take the stored form's name rather than "GRAPHIC".
  bool form_prefix = false;
  // A stored program is also run at the printer's power-up (as "AUTO").
  bool power_up_program = false;

  // Columns, at least 1: a format without columns prints one.
  int Columns() const { return columns < 1 ? 1 : columns; }
  // Copies, at least 1.
  int Copies() const { return copies < 1 ? 1 : copies; }
  // The column a label of a row's column is placed in: mirrored when the
  // label order runs right to left.
  int Placement(int column) const { return vertical_order ? Columns() - column - 1 : column; }

  bool operator==(const PrnJobFormat&) const = default;
};
