// Script variables in a print: each label's value comes from the variable's
// own "OnGetData", run in the print's script engine with that label's
// globals, and reaches the printer in the label's field.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/printer.h"
#include "tests/support/test_env.h"
#include "tests/support/zpl_job.h"

TEST(ScriptVariablePrint, EachLabelCarriesItsScriptValue) {
  GetGlobalInfo().Init();
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/zpl_end_to_end.mvdx"))));
  CVariable* product = nullptr;
  for (auto& v : doc.m_variables) {
    if (v->m_name == u"Product") product = v.get();
  }
  ASSERT_NE(product, nullptr);
  product->m_kind = CVariable::kScript;
  product->m_scriptpriv = u"Function OnGetData()\r\n  OnGetData = \"LBL\" & V_LABELNO\r\nEnd Function";
  doc.m_pageFormat.m_total = 3;
  std::remove(CPrinter::OutputFilePath().c_str());
  ASSERT_EQ(PrintDocument(doc, u"file"), KVZ_OK);
  const std::string job = kvztest::ReadFileBytes(CPrinter::OutputFilePath());

  std::vector<std::string> formats;
  for (const kvztest::ZplPiece& piece : kvztest::SplitZplJob(job)) {
    // The job's set-up format prints no label.
    if (piece.kind == kvztest::ZplPiece::kFormat && piece.text.find("^PQ") != std::string::npos)
      formats.push_back(piece.text);
  }
  // Each label is its own format, and only its own value is in it.
  ASSERT_EQ(formats.size(), 3u) << job;
  for (size_t i = 0; i < formats.size(); ++i) {
    for (size_t k = 0; k < formats.size(); ++k) {
      const bool found = formats[i].find("LBL" + std::to_string(k + 1)) != std::string::npos;
      EXPECT_EQ(found, i == k) << "label " << i << " value " << k + 1 << "\n" << formats[i];
    }
  }
  // Outside a print the variable has no print engine to run in.
  EXPECT_EQ(doc.PrintScriptEngine(), nullptr);
}
