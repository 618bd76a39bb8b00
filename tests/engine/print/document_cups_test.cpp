// A document printed to a CUPS queue of the private scheduler: the queue is
// recognised as a ZPL printer of the catalogue, and the ZPL job arrives byte
// for byte at the loopback printer behind it.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/zpl_printer.h"
#include "tests/support/cups_server.h"
#include "tests/support/printer_catalogue.h"
#include "tests/support/test_env.h"

TEST(DocumentCups, ZplJobReachesTheQueueByteForByte) {
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  kvztest::LoopbackListener listener;
  ASSERT_TRUE(listener.listening());
  ASSERT_TRUE(server.AddQueue("doc_zpl", listener.uri(), "",
                              {"mirovad-language-default=1", "printer-resolution-default=203dpi"}))
      << server.error();
  // The queue was added after the engine read its catalogue: read it anew.
  const kvztest::ScopedPrinterCatalogue catalogue;
  CGlobalInfo& info = GetGlobalInfo();
  info.printers.Refresh();
  CMVPrn* printer = info.printers.FindPrinter(u"doc_zpl");
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->language, 1);
  EXPECT_EQ(printer->xres, 203);

  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/minimal.mvdx"))));
  ASSERT_EQ(SetPrinterName(doc, u"DOC_ZPL"), KVZ_OK);
  doc.m_pageFormat.m_total = 2;
  ASSERT_EQ(PrintDocument(doc, nullptr), KVZ_OK);

  // The same job into memory.
  std::ostringstream expected;
  ASSERT_TRUE(DocumentProcessor(doc)->BeginPrint(true));
  ASSERT_TRUE(DocumentProcessor(doc)->RunJobToStream(expected));
  DocumentProcessor(doc)->EndPrint();
  EXPECT_NE(expected.str().find("^PQ2,0,1,Y"), std::string::npos) << expected.str();
  EXPECT_TRUE(listener.WaitForPayload(expected.str(), kvztest::kLoadedMachineWait)) << server.LogTail();
  std::vector<kvztest::CupsJobInfo> jobs = server.Jobs("doc_zpl");
  ASSERT_FALSE(jobs.empty());
  EXPECT_EQ(jobs.back().title, "MirovadDocument");

  // A queue that vanished since the catalogue was read fails with 6.
  ASSERT_TRUE(server.RemoveQueue("doc_zpl"));
  EXPECT_EQ(PrintDocument(doc, nullptr), KVZ_ERR_PRINT);
}
