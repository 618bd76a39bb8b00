// Jobs sent to printers on ports: the port settings and names, the device
// table, a serial line played by a pseudo-terminal pair (bytes, line
// settings, a printer that stops reading, a cancelled send), a network
// printer played by a loopback listener, and a whole document printed to a
// port printer of the catalogue.
#include "engine/print/output_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/port_settings.h"
#include "platform/base/file_descriptor.h"
#include "tests/support/cups_server.h"
#include "tests/support/printer_catalogue.h"
#include "tests/support/test_env.h"

namespace {

using platform::FromUtf8;

TEST(PortSettings, ParseReadsNineNumbersAndNamesThePort) {
  struct Case {
    const char16_t* text;
    std::array<std::int32_t, PortSettings::kItemCount> values;
    const char16_t* name;
  };
  const Case cases[] = {
      {u"65536,0,8,0,0,0", {65536, 0, 8, 0, 0, 0, 0, 0, 0}, u"COM1"},
      {u"65538", {65538, 0, 0, 0, 0, 0, 0, 0, 0}, u"COM3"},
      {u"2,,x,1", {2, 0, 0, 1, 0, 0, 0, 0, 0}, u"LPT3"},
      {u"", {0, 0, 0, 0, 0, 0, 0, 0, 0}, u"LPT1"},
      {u"196608,1,2,3,4,5,6,7,8,9,10", {196608, 1, 2, 3, 4, 5, 6, 7, 8}, u"USB0001"},
      {u"131072,0,0,0,0,0,-1062731500", {131072, 0, 0, 0, 0, 0, -1062731500, 0, 0}, u"IP_192.168.1.20"},
      // The same address kept unsigned, past the int range, and the
      // largest one; a number past four bytes is clipped as before.
      {u"131072,0,0,0,0,0,3232235796", {131072, 0, 0, 0, 0, 0, -1062731500, 0, 0}, u"IP_192.168.1.20"},
      {u"131072,0,0,0,0,0,4294967295", {131072, 0, 0, 0, 0, 0, -1, 0, 0}, u"IP_255.255.255.255"},
      {u"131072,0,0,0,0,0,4294967296", {131072, 0, 0, 0, 0, 0, 2147483647, 0, 0}, u"IP_127.255.255.255"},
      {u"327680", {327680, 0, 0, 0, 0, 0, 0, 0, 0}, u""},
  };
  for (const Case& c : cases) {
    PortSettings settings;
    EXPECT_EQ(settings.Parse(c.text), 1);
    EXPECT_EQ(settings.values, c.values) << platform::ToUtf8(c.text);
    EXPECT_EQ(settings.GetPortName(), c.name) << platform::ToUtf8(c.text);
  }
}

TEST(PortSettings, DeviceTableMapsNamesAndTakesProfileRows) {
  const struct {
    const char16_t* name;
    const char* path;
  } defaults[] = {
      {u"COM1", "/dev/ttyS0"},
      {u"com12", "/dev/ttyS11"},
      {u"LPT2", "/dev/lp1"},
      {u"USB0001", "/dev/usb/lp0"},
      {u"COM", ""},
      {u"COM0", ""},
      {u"COMx", ""},
      {u"IP_1.2.3.4", ""},
      {u"", ""},
      {u"COM99999999999999999", ""},
  };
  for (const auto& c : defaults) EXPECT_EQ(PortDevicePath(c.name), c.path) << platform::ToUtf8(c.name);
  const kvztest::ScopedProfileValue row(kPortsSection, u"COM2", u"/dev/ttyUSB0");
  EXPECT_EQ(PortDevicePath(u"COM2"), "/dev/ttyUSB0");
}

// A pseudo-terminal pair standing for a serial printer: the engine writes to
// the terminal end, which the profile names as port COM1; the test reads
// the other end.
class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int master = -1, terminal = -1;
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    m_master.reset(master);
    m_terminal.reset(terminal);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    m_row.emplace(kPortsSection, u"COM1", FromUtf8(ttyname(terminal)));
  }

  // Reads from the printer's end until `count` bytes came or nothing came
  // for quiet_ms.
  std::string ReadPrinterEnd(std::size_t count, int quiet_ms = kQuietMs) {
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < count) {
      pollfd wait{m_master.get(), POLLIN, 0};
      if (poll(&wait, 1, quiet_ms) <= 0) break;
      const ssize_t got = read(m_master.get(), buffer, sizeof(buffer));
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }

  // The writer may stand still for seconds on a machine busy with other
  // work; the read ends as soon as the whole job came.
  static constexpr int kQuietMs = kvztest::kLoadedMachineWaitMs;
  static constexpr int kDrainMs = 300;
  platform::FileDescriptor m_master;
  platform::FileDescriptor m_terminal;
  std::optional<kvztest::ScopedProfileValue> m_row;
};

std::string JobBytes(std::size_t size) {
  std::string job(size, '\0');
  for (std::size_t i = 0; i < size; ++i) job[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return job;
}

TEST_F(SerialPortTest, BytesArriveUnchanged) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2048}, std::size_t{5000}}) {
    const std::string job = JobBytes(size);
    PortSettings settings;
    settings.Parse(u"65536,0,8,0,0,0");
    std::string received;
    std::thread reader([&] { received = ReadPrinterEnd(size); });
    COutputPort port(&settings);
    EXPECT_EQ(port.SendFile(job), kPortOk) << port.error();
    reader.join();
    EXPECT_EQ(received, job) << size << " bytes";
    EXPECT_FALSE(port.is_open());
    // A baud rate of 0 stands for 9600, in the settings too.
    EXPECT_EQ(settings.values[PortSettings::kBaudRate], 9600);
  }
}

struct LineCase {
  const char16_t* text;
  speed_t speed;
  tcflag_t size, parity;
  bool two_stop_bits, hardware_flow, xon_xoff;
};
const LineCase kLineCases[] = {
    {u"65536,0,8,0,0,0", B9600, CS8, 0, false, false, false},
    {u"65536,19200,7,1,2,1", B19200, CS7, PARENB | PARODD, true, true, false},
    {u"65536,115200,8,2,0,2", B115200, CS8, PARENB, false, false, true},
    {u"65536,4800,7,3,1,0", B4800, CS7, PARENB | PARODD | CMSPAR, true, false, false},
    {u"65536,38400,5,4,0,0", B38400, CS5, PARENB | CMSPAR, false, false, false},
    {u"65536,9600,6,0,0,7", B9600, CS6, 0, false, false, false},
};

TEST(PortSettings, LineSettingsFollowThePortSettings) {
  for (const LineCase& c : kLineCases) {
    PortSettings settings;
    settings.Parse(c.text);
    termios tio{};
    tio.c_oflag = OPOST;
    ASSERT_TRUE(ApplyLineSettings(tio, settings));
    const std::string what = platform::ToUtf8(c.text);
    EXPECT_EQ(cfgetospeed(&tio), c.speed) << what;
    EXPECT_EQ(tio.c_cflag & CSIZE, c.size) << what;
    EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), c.parity) << what;
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.two_stop_bits) << what;
    EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.hardware_flow) << what;
    EXPECT_EQ((tio.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.xon_xoff) << what;
    // Raw bytes: no translation of line ends on the way out.
    EXPECT_EQ(tio.c_oflag & OPOST, 0u) << what;
  }
  PortSettings odd_rate;
  odd_rate.Parse(u"65536,12345,8");
  termios tio{};
  EXPECT_FALSE(ApplyLineSettings(tio, odd_rate));
}

TEST_F(SerialPortTest, LineSettingsReadBackFromTheTerminal) {
  // A pseudo-terminal always keeps eight data bits without a parity bit,
  // so those two are checked above; the rest must reach the line.
  for (const LineCase& c : kLineCases) {
    PortSettings settings;
    settings.Parse(c.text);
    COutputPort port(&settings);
    ASSERT_EQ(port.Open(), kPortOk) << port.error();
    termios tio{};
    ASSERT_EQ(tcgetattr(m_terminal.get(), &tio), 0);
    const std::string what = platform::ToUtf8(c.text);
    EXPECT_EQ(cfgetospeed(&tio), c.speed) << what;
    EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR), c.parity & (PARODD | CMSPAR)) << what;
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.two_stop_bits) << what;
    EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.hardware_flow) << what;
    EXPECT_EQ((tio.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.xon_xoff) << what;
    EXPECT_EQ(port.Open(), kPortAlreadyOpen);
    port.Close();
  }
  PortSettings odd_rate;
  odd_rate.Parse(u"65536,12345,8");
  COutputPort port(&odd_rate);
  EXPECT_EQ(port.Open(), kPortSetupFailed);
  EXPECT_FALSE(port.is_open());
}

TEST_F(SerialPortTest, PrinterThatStopsReadingTimesOut) {
  const kvztest::ScopedProfileValue timeout(kPortsSection, kPortWriteTimeoutValue, u"1");
  PortSettings settings;
  settings.Parse(u"65536");
  COutputPort port(&settings);
  // Far more than a terminal buffers, and nobody reads.
  EXPECT_EQ(port.SendFile(JobBytes(4 << 20)), kPortTimedOut);
  EXPECT_FALSE(port.is_open());
  EXPECT_NE(port.error().find("time-out"), std::string::npos) << port.error();
}

TEST_F(SerialPortTest, CancelEndsAWaitingSend) {
  PortSettings settings;
  settings.Parse(u"65536");
  COutputPort port(&settings);
  auto job = std::make_unique<std::string>(JobBytes(4 << 20));
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    port.Cancel();
  });
  EXPECT_EQ(port.SendFile(*job), kPortCancelled);
  canceller.join();
  // Nothing writes from the job once the send returned: freeing it is safe
  // (AddressSanitizer would see a late write), and the printer end gets
  // no more bytes.
  job.reset();
  EXPECT_FALSE(port.is_open());
  const std::size_t drained = ReadPrinterEnd(std::size_t{8} << 20, kDrainMs).size();
  EXPECT_LT(drained, std::size_t{4} << 20);
}

TEST(PortOutput, PortsThatCannotBeServedFail) {
  const std::string folder = kvztest::MakeTempDir("port");
  const kvztest::ScopedProfileValue usb(kPortsSection, u"USB0001", FromUtf8(folder + "/no-such-device"));
  // A loopback port that nothing listens on.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  close(probe);
  const kvztest::ScopedProfileValue raw(kPortsSection, kRawPortValue,
                                        FromUtf8(std::to_string(ntohs(address.sin_port))));
  const struct {
    const char16_t* settings;
    int empty_job, job;
  } cases[] = {
      {u"196608", kPortOpenFailed, kPortNotOpen},                       // USB with no device
      {u"131072,0,0,0,0,0,2130706433", kPortOpenFailed, kPortNotOpen},  // refused
      {u"327680", kPortOpenFailed, kPortNotOpen},                       // no such kind
  };
  for (const auto& c : cases) {
    PortSettings settings;
    settings.Parse(c.settings);
    COutputPort port(&settings);
    EXPECT_EQ(port.SendFile(""), c.empty_job) << platform::ToUtf8(c.settings);
    EXPECT_EQ(port.SendFile("^XA^XZ"), c.job) << platform::ToUtf8(c.settings);
    EXPECT_FALSE(port.error().empty());
  }
}

TEST(PortOutput, NetworkPortSendsToTheRawPort) {
  kvztest::LoopbackListener printer;
  ASSERT_TRUE(printer.listening());
  const kvztest::ScopedProfileValue raw(kPortsSection, kRawPortValue,
                                        FromUtf8(std::to_string(printer.port())));
  PortSettings settings;
  settings.Parse(u"131072,0,0,0,0,0,2130706433");  // IP_127.0.0.1
  ASSERT_EQ(settings.GetPortName(), u"IP_127.0.0.1");
  const std::string job = JobBytes(100000);
  COutputPort port(&settings);
  ASSERT_EQ(port.SendFile(job), kPortOk) << port.error();
  EXPECT_TRUE(printer.WaitForPayload(job, kvztest::kLoadedMachineWait));
}

TEST_F(SerialPortTest, DocumentPrintsToItsPortPrinter) {
  CMVPrn record;
  record.name = u"Port ZPL";
  record.language = 1;
  record.xres = record.yres = 203;
  record.port_mode = 1;
  const kvztest::ScopedPrinterCatalogue catalogue({record});
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(FromUtf8(kvztest::Fixture("templates/minimal.mvdx"))));
  ASSERT_EQ(SetPrinterName(doc, u"Port ZPL"), KVZ_OK);
  doc.m_pageFormat.m_total = 3;
  doc.m_currentLayer->m_labelFormat.m_portSettings = u"65536,9600,8,0,0,0";
  std::ostringstream expected;
  ASSERT_TRUE(DocumentProcessor(doc)->BeginPrint(true));
  ASSERT_TRUE(DocumentProcessor(doc)->RunJobToStream(expected, true));
  DocumentProcessor(doc)->EndPrint();
  std::string received;
  std::thread reader([&] { received = ReadPrinterEnd(expected.str().size()); });
  EXPECT_EQ(PrintDocument(doc, nullptr), KVZ_OK);
  reader.join();
  EXPECT_EQ(received, expected.str());
  // A port with no device is a failed print, not an empty one reported done.
  doc.m_currentLayer->m_labelFormat.m_portSettings = u"65537";
  const kvztest::ScopedProfileValue missing(kPortsSection, u"COM2",
                                            FromUtf8(kvztest::MakeTempDir("port") + "/none"));
  EXPECT_EQ(PrintDocument(doc, nullptr), KVZ_ERR_PRINT);
}

// The sample template on a port printer of the catalogue: `printer` names
// it, `port` is the label format's port settings text.
std::string SampleOnPort(const std::string& printer, int language, const std::string& port) {
  std::string xml = kvztest::ReadFileBytes(kvztest::SourcePath("examples/templates/sample.mvdx"));
  const std::string unnamed = R"(<printer name="" dev="" dpix="203" dpiy="203" lang="1")";
  const std::size_t at = xml.find(unnamed);
  const std::size_t end = xml.find("</labelformat>");
  if (at == std::string::npos || end == std::string::npos) return {};
  xml.insert(end, "<port settings=\"" + port + "\" printer=\"\" />");
  xml.replace(at, unnamed.size(),
              "<printer name=\"" + printer + "\" dev=\"\" dpix=\"203\" dpiy=\"203\" lang=\"" +
                  std::to_string(language) + "\"");
  const std::string path = kvztest::MakeTempDir("porttpl") + "/sample.mvdx";
  return kvztest::WriteFileBytes(path, xml) ? path : std::string();
}

// Opens the template through the public API and prints `labels` labels to
// the printer it names; the export's result.
int PrintTemplate(const std::string& path, int labels, std::u16string* printer = nullptr) {
  const std::u16string wide = FromUtf8(path);
  int handle = 0;
  if (KVZOpenDocumentW(wide.c_str(), &handle) != KVZ_OK) return KVZ_ERR_OPEN;
  if (printer != nullptr) KVZGetPrinterNameCPPW(handle, *printer);
  const int result = KVZOutputDocument(handle, labels, 1, 0);
  KVZCloseDocument(handle);
  return result;
}

// The labels a job prints: the sum of the numbers after each `command`.
int LabelsOf(const std::string& job, const std::string& command) {
  int labels = 0;
  for (std::size_t at = job.find(command); at != std::string::npos; at = job.find(command, at + 1))
    labels += std::atoi(job.c_str() + at + command.size());
  return labels;
}

// The catalogue's port printers alone.
std::vector<CMVPrn> PortPrinters() {
  CPrinterEnum ports;
  ports.AddPortPrinters();
  return {ports.printers.begin(), ports.printers.end()};
}

TEST_F(SerialPortTest, TemplatesOnPortPrintersPrintThroughThePublicApi) {
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  const kvztest::ScopedPrinterCatalogue catalogue(PortPrinters());
  // A TSPL printer on a serial line (COM1, the pty's terminal end), 9600
  // baud, 8 data bits.
  const std::string serial = SampleOnPort("Port TSPL printer", 3, "65536,9600,8,0,0,0,0,0,0");
  ASSERT_FALSE(serial.empty());
  std::string received;
  std::thread reader([&] {
    // Until the job's second label, or nothing more comes.
    while (LabelsOf(received, "\r\nPRINT ") < 2 || received.back() != '\n') {
      const std::string more = ReadPrinterEnd(1);
      if (more.empty()) break;
      received += more;
    }
  });
  std::u16string chosen;
  EXPECT_EQ(PrintTemplate(serial, 2, &chosen), KVZ_OK);
  reader.join();
  EXPECT_EQ(chosen, u"Port TSPL printer");
  EXPECT_NE(received.find("SIZE 60.00 mm,40.00 mm\r\n"), std::string::npos) << received.substr(0, 200);
  EXPECT_EQ(LabelsOf(received, "\r\nPRINT "), 2);

  // A ZPL printer on the network (127.0.0.1, its raw port the listener's).
  kvztest::LoopbackListener printer;
  ASSERT_TRUE(printer.listening());
  const kvztest::ScopedProfileValue raw(kPortsSection, kRawPortValue,
                                        FromUtf8(std::to_string(printer.port())));
  constexpr std::uint32_t kLoopback = 0x7F000001;
  const std::string network =
      SampleOnPort("Port ZPL printer", 1, "131072,0,0,0,0,0," + std::to_string(kLoopback) + ",0,0");
  ASSERT_EQ(PrintTemplate(network, 3), KVZ_OK);
  ASSERT_TRUE(printer.WaitForConnections(1, kvztest::kLoadedMachineWait));
  const std::string job = printer.Received().back();
  EXPECT_EQ(job.rfind("^XA", 0), 0u) << job.substr(0, 100);
  EXPECT_EQ(LabelsOf(job, "^PQ"), 3);

  // The port settings stay with the template when it is saved.
  int handle = 0;
  const std::u16string wide = FromUtf8(network);
  ASSERT_EQ(KVZOpenDocumentW(wide.c_str(), &handle), KVZ_OK);
  const std::string saved = kvztest::MakeTempDir("portsave") + "/saved.mvdx";
  EXPECT_EQ(KVZSaveAsDocumentA(handle, saved.c_str()), KVZ_OK);
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
  EXPECT_NE(kvztest::ReadFileBytes(saved).find(R"(<port settings="131072,0,0,0,0,0,2130706433,0,0")"),
            std::string::npos);
}

TEST(PortOutput, APortMappedToAFileHoldsTheLastJobAlone) {
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  const kvztest::ScopedPrinterCatalogue catalogue(PortPrinters());
  const std::string file = kvztest::MakeTempDir("lptfile") + "/lpt1";
  const std::string older(64 * 1024, 'X');
  ASSERT_TRUE(kvztest::WriteFileBytes(file, older));
  const kvztest::ScopedProfileValue lpt1(kPortsSection, u"LPT1", FromUtf8(file));
  const std::string path = SampleOnPort("Port EPL2 printer", 11, "0");
  ASSERT_EQ(PrintTemplate(path, 1), KVZ_OK);
  const std::string job = kvztest::ReadFileBytes(file);
  EXPECT_EQ(job.find('X' + std::string(15, 'X')), std::string::npos) << "the older job is left behind";
  EXPECT_NE(job.find("P1,1\r\n"), std::string::npos);
  EXPECT_EQ(job.size(), job.find("P1,1\r\n") + 6);
}

}  // namespace
