// Sending a finished job to a printer on a port: a parallel, serial or USB
// line opened as a device file, or a network printer's raw TCP port. Port
// names map to device files through the user's profile (section "Ports",
// for example "COM1=/dev/ttyUSB0"), with /dev/lpN, /dev/ttySN and
// /dev/usb/lpN for LPT(N+1), COM(N+1) and USB(N+1) when it names none; the
// raw port number ("RawPort", 9100) and the time a chunk may wait for the
// printer ("WriteTimeout", seconds) are settings of the same section.
//
// A send opens the port, writes the job in chunks, and closes it again on
// every path: no descriptor outlives it, and no write is left pending when
// it returns, so the caller may free the job at once. Cancel, from any
// thread, ends a waiting send.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/print/port_settings.h"
#include "platform/base/file_descriptor.h"

// Send results.
enum PortResult : int {
  kPortOk = 0,
  kPortNotOpen = 6,       // no port to write to (it could not be opened)
  kPortCancelled = 1223,  // Cancel was called
  kPortAlreadyOpen = 1247,
  kPortTimedOut = 1460,   // the printer took no byte within the time-out
  kPortOpenFailed = 2,    // the device or the network printer cannot be reached
  kPortSetupFailed = 31,  // the line settings were refused
  kPortWriteFailed = 29,  // the device reported a write error
};

// The profile section and value names of the port settings.
inline constexpr char16_t kPortsSection[] = u"Ports";
inline constexpr char16_t kRawPortValue[] = u"RawPort";
inline constexpr char16_t kPortWriteTimeoutValue[] = u"WriteTimeout";
inline constexpr int kDefaultRawPort = 9100;
inline constexpr int kDefaultPortWriteTimeoutSeconds = 20;

// The device file of a port name ("COM2", "LPT1", "USB0001"); empty for a
// name that is none of these and has no row of its own in the profile.
std::string PortDevicePath(platform::UStringView port_name);

// Fills a serial line's settings from the port settings: raw bytes, the
// baud rate (0 is 9600), data bits (5 to 8, else 8), parity (mark and
// space through CMSPAR), stop bits (one and a half is sent as two, the
// nearest a Linux line has) and flow control (another value keeps the
// line's own). False for a baud rate the line cannot take.
bool ApplyLineSettings(termios& tio, const PortSettings& settings);

class COutputPort {
 public:
  // A port to be opened with these settings; the caller keeps them alive
  // while the port lives.
  explicit COutputPort(PortSettings* settings);
  ~COutputPort();
  COutputPort(const COutputPort&) = delete;
  COutputPort& operator=(const COutputPort&) = delete;

  // Opens the port the settings name: kPortOk, kPortAlreadyOpen, or a
  // failure whose reason error() tells.
  int Open();
  // Writes one chunk whole, waiting for the printer up to the time-out
  // each time it takes nothing: kPortOk, kPortNotOpen, kPortTimedOut,
  // kPortCancelled or kPortWriteFailed.
  int WriteChunk(const std::uint8_t* bytes, std::size_t count);
  // Opens the port, writes the job in chunks of kChunkSize and closes the
  // port: kPortOk once every byte went out, else the first failure (a
  // port that did not open gives kPortNotOpen for a job with bytes).
  int SendFile(std::string_view job);
  // Closes the port; the last result.
  int Close();
  // Makes a waiting or later write of this send give kPortCancelled.
  void Cancel();

  bool is_open() const { return m_fd.valid(); }
  const std::string& error() const { return m_error; }

  static constexpr std::size_t kChunkSize = 2048;

 private:
  int OpenDevice(int flags);
  int OpenNetwork();
  int SetupSerial();
  int Fail(int code, const std::string& message);

  PortSettings* m_settings;
  int m_lastError = kPortOk;
  platform::FileDescriptor m_fd;
  platform::FileDescriptor m_cancel;  // an eventfd Cancel signals
  std::chrono::milliseconds m_timeout;
  bool m_socket = false;  // the port is a network connection
  std::string m_error;
};
