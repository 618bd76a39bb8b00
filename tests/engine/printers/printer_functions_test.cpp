#include "engine/printers/printer_functions.h"

#include <gtest/gtest.h>

#include "tests/support/cups_server.h"
#include "tests/support/test_env.h"

namespace {

TEST(PrinterFunctions, PortAndSettingsOfAQueue) {
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  ASSERT_TRUE(server.AddQueue("pf_label", "socket://127.0.0.1:9", "", {"printer-resolution-default=300dpi"}))
      << server.error();

  EXPECT_EQ(GetPrinterPortName(u"pf_label"), u"socket://127.0.0.1:9");
  platform::DevModeBlock block = GetPrinterDefaultDevMode(u"pf_label");
  EXPECT_TRUE(block.IsUsable());
  EXPECT_EQ(block.ReadText(platform::devmode::kDeviceName, platform::devmode::kDeviceNameUnits), u"pf_label");

  for (const char16_t* name : {u"", u"pf_missing"}) {
    EXPECT_TRUE(GetPrinterPortName(name).empty());
    EXPECT_TRUE(GetPrinterDefaultDevMode(name).empty());
  }
  EXPECT_TRUE(server.RemoveQueue("pf_label")) << server.error();
}

TEST(PrinterFunctions, NoSpoolerGivesNoAnswer) {
  kvztest::ScopedCupsServer dead(kvztest::MakeTempDir("nocups") + "/cups.sock");
  EXPECT_TRUE(GetPrinterPortName(u"any").empty());
  EXPECT_TRUE(GetPrinterDefaultDevMode(u"any").empty());
}

}  // namespace
