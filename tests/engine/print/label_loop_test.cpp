// The print processor's job model: the rows each print mode issues, the
// record and copy of a label, the job's print mode, graphic names, and the
// job run into the output file, a stream or a printer of the catalogue.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/env/global_info.h"
#include "engine/print/zpl_printer.h"
#include "tests/support/test_env.h"

namespace {

struct Row {
  int first, labels, quantity, copies, mode;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.first << "," << r.labels << "," << r.quantity << "," << r.copies << "," << r.mode
            << "}";
}

// Records the rows and graphics steps instead of writing a language.
class RecordingProcessor : public CPrnProcessor {
 public:
  RecordingProcessor() : CPrnProcessor(nullptr, nullptr) {}
  void IssueLabel(CPrinter&, int first, int labels, int quantity, int copies, int mode) override {
    rows.push_back({first, labels, quantity, copies, mode});
  }
  void GraphicsStep(CPrinter&, GraphicsSet which, int label, int column) override {
    steps.push_back({which, label, column});
  }
  std::vector<Row> Walk(int mode, int copies, int total, int columns) {
    print_mode = mode;
    format.copies = copies;
    format.total = total;
    format.columns = columns;
    rows.clear();
    steps.clear();
    std::ostringstream stream;
    CPrinter sink(&stream);
    sink.Open();
    PrintLabels(sink);
    return rows;
  }
  std::vector<Row> rows;
  struct Step {
    GraphicsSet which;
    int label, column;
  };
  std::vector<Step> steps;
};

using Rows = std::vector<Row>;

}  // namespace

TEST(LabelLoop, RowsOfEachPrintMode) {
  RecordingProcessor p;
  EXPECT_EQ(p.Walk(kPrintStatic, 1, 10, 4), (Rows{{0, 4, 2, 1, kPrintStatic}, {0, 2, 1, 1, kPrintStatic}}));
  p.counter_repeat = 2;
  EXPECT_EQ(p.Walk(kPrintCounter, 1, 16, 4), (Rows{{0, 4, 2, 2, kPrintCounter}}));
  // 5 labels of repeat 2 on 1 column: two counted steps, then the fifth.
  EXPECT_EQ(p.Walk(kPrintCounter, 1, 5, 1), (Rows{{0, 1, 2, 2, kPrintCounter}, {4, 1, 1, 1, kPrintCounter}}));
  // 5 labels of repeat 3: one counted step, then two copies of the next
  // value (5 labels, not 3 + 2 x 2).
  p.counter_repeat = 3;
  EXPECT_EQ(p.Walk(kPrintCounter, 1, 5, 1), (Rows{{0, 1, 1, 3, kPrintCounter}, {3, 1, 1, 2, kPrintCounter}}));
  p.counter_repeat = 2;
  // Left-over labels never come as a row of no labels.
  EXPECT_EQ(p.Walk(kPrintCounter, 1, 18, 4),
            (Rows{{0, 4, 2, 2, kPrintCounter}, {16, 2, 1, 1, kPrintCounter}}));
  p.counter_repeat = 1;
  EXPECT_EQ(p.Walk(kPrintVariable, 4, 2, 2),
            (Rows{{0, 2, 2, 1, kPrintGrouped}, {4, 2, 2, 1, kPrintGrouped}}));
  EXPECT_EQ(p.Walk(kPrintVariable, 3, 1, 2),
            (Rows{{0, 2, 1, 1, kPrintVariable}, {2, 1, 1, 1, kPrintVariable}}));
  EXPECT_EQ(p.Walk(kPrintLabelSerial, 1, 3, 2),
            (Rows{{0, 2, 1, 1, kPrintLabelSerial}, {2, 1, 1, 1, kPrintLabelSerial}}));
}

TEST(LabelLoop, BadCountsNeitherDivideByZeroNorLoop) {
  RecordingProcessor p;
  EXPECT_EQ(p.Walk(kPrintStatic, 1, 3, 0), (Rows{{0, 1, 3, 1, kPrintStatic}}));  // no columns: one
  EXPECT_EQ(p.Walk(kPrintStatic, 0, 3, 1), (Rows{{0, 1, 3, 1, kPrintStatic}}));  // no copies: one
  EXPECT_EQ(p.Walk(kPrintStatic, 1, 0, 2), Rows{});
  EXPECT_EQ(p.Walk(kPrintStatic, 1, -5, 2), Rows{});
  EXPECT_EQ(p.Walk(kPrintVariable, 1, -5, 2), Rows{});
  p.counter_repeat = 0;
  EXPECT_EQ(p.Walk(kPrintCounter, 1, 2, 1), (Rows{{0, 1, 2, 1, kPrintCounter}}));
  EXPECT_EQ(p.Walk(kPrintStatic, 1000000, 1000000, 1), (Rows{{0, 1, 2147483647, 1, kPrintStatic}}));
  p.record_groups = {{-3, 0}, {0, 0}, {2, 0}};
  // Groups of no or negative size are passed over.
  EXPECT_EQ(p.Walk(kPrintGrouped, 1, 3, 2), (Rows{{0, 2, 1, 1, kPrintGrouped}}));
  p.record_groups = {{0, 0}, {-1, 0}};
  EXPECT_EQ(p.Walk(kPrintLabelSerialGrouped, 1, 2, 2), Rows{});
}

TEST(LabelLoop, GroupedRecordsShareRows) {
  RecordingProcessor p;
  p.record_groups = {{3, 0}, {1, 3}};
  EXPECT_EQ(p.Walk(kPrintGrouped, 1, 2, 2),
            (Rows{{0, 2, 1, 1, kPrintGrouped}, {2, 2, 1, 1, kPrintVariable}}));
  int record = -1, copy = -1;
  p.record_groups = {{2, 0}, {3, 2}};
  p.MapLabelIndex(4, record, copy);
  EXPECT_EQ(record, 1);
  EXPECT_EQ(copy, 2);
  p.MapLabelIndex(5, record, copy);
  EXPECT_EQ(record, 2);
  EXPECT_EQ(copy, 0);
  EXPECT_EQ(p.GetTotalLabelCount(), 5);
  p.print_mode = kPrintStatic;
  p.format.copies = 3;
  const int expected[][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
  for (int label = 0; label < 6; ++label) {
    p.MapLabelIndex(label, record, copy);
    EXPECT_EQ(record, expected[label][0]);
    EXPECT_EQ(copy, expected[label][1]);
  }
}

TEST(LabelLoop, PrintModeOfTheJob) {
  RecordingProcessor p;
  p.language = 1;
  EXPECT_EQ(p.ClassifyJob({{0, 0}, {3, 0}}, false, false), kPrintStatic);
  EXPECT_EQ(p.ClassifyJob({{1, 2}, {0, 0}, {1, 2}}, false, false), kPrintCounter);
  EXPECT_EQ(p.counter_repeat, 2);
  EXPECT_EQ(p.ClassifyJob({{1, 2}, {1, 3}}, false, false), kPrintVariable);  // two repeats
  EXPECT_EQ(p.ClassifyJob({{2, 0}, {4, 0}}, false, false), kPrintLabelSerial);
  EXPECT_EQ(p.ClassifyJob({{4, 0}, {2, 0}}, false, false), kPrintLabelSerial);
  EXPECT_EQ(p.ClassifyJob({{4, 0}}, true, false), kPrintLabelSerialGrouped);
  EXPECT_EQ(p.ClassifyJob({{0, 0}}, true, false), kPrintGrouped);
  EXPECT_EQ(p.ClassifyJob({{0, 0}}, false, true), kPrintVariable);  // a named-variable table
  p.language = 0;
  EXPECT_EQ(p.ClassifyJob({{2, 0}}, false, false), kPrintStatic);
}

TEST(LabelLoop, GraphicNames) {
  RecordingProcessor p;
  p.format.columns = 1;
  EXPECT_EQ(p.MakeGraphicName(7, 0), "GRAPHIC1");
  EXPECT_EQ(p.MakeGraphicName(7, 0), "GRAPHIC1");  // same key, same name
  for (int id = 100; id < 134; ++id) p.MakeGraphicName(id, 0);
  EXPECT_EQ(p.MakeGraphicName(200, 0), "GRAPHI10");  // the 36th
  RecordingProcessor form;
  form.format.form_prefix = true;
  EXPECT_EQ(form.MakeGraphicName(1, 0), "MVFORM1");
  for (int id = 2; id < 36; ++id) form.MakeGraphicName(id, 0);
  EXPECT_EQ(form.MakeGraphicName(36, 0), "MVFORM10");
}

TEST(LabelLoop, JobRunsIntoFileAndStream) {
  CZPLPrinter zpl(nullptr, nullptr);
  zpl.format.label_width = 5000;
  zpl.format.label_height = 3000;
  zpl.format.total = 3;
  std::ostringstream stream;
  ASSERT_TRUE(zpl.RunJobToStream(stream));
  EXPECT_EQ(stream.str(), "^XA^SZ2^MCY^PW400^LL240^PMN^PON^JMA^LH0,0^LRN^XZ\n^XA^PQ3,0,1,Y\n^XZ");
  // The output file needs no printer in the catalogue.
  ASSERT_TRUE(zpl.RunJob(u"", 9100));
  EXPECT_EQ(kvztest::ReadFileBytes(CPrinter::OutputFilePath()), stream.str());
  // A printer the catalogue does not hold fails, and so does a port printer.
  GetGlobalInfo().Init();
  EXPECT_FALSE(zpl.RunJob(u"No Such Printer 42", 0));
  EXPECT_FALSE(zpl.last_error().empty());
}
