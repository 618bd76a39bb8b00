#include "engine/print/output_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/profile/profile.h"

namespace {

// The default device folders of the port kinds, numbered from 0.
constexpr char kParallelDevices[] = "/dev/lp";
constexpr char kSerialDevices[] = "/dev/ttyS";
constexpr char kUsbDevices[] = "/dev/usb/lp";
constexpr int kLongestTimeoutSeconds = 3600;
constexpr int kHighestPort = 65535;

struct BaudRate {
  int rate;
  speed_t speed;
};
constexpr BaudRate kBaudRates[] = {
    {110, B110},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// The device number after a port name's prefix, counted from 1; 0 when the
// rest is not a whole positive number.
int PortNumber(platform::UStringView name, std::size_t prefix) {
  if (name.size() <= prefix) return 0;
  int number = 0;
  for (std::size_t i = prefix; i < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9' || number > kHighestPort) return 0;
    number = number * 10 + (name[i] - u'0');
  }
  return number;
}

bool HasPrefix(platform::UStringView name, platform::UStringView prefix) {
  return name.size() >= prefix.size() && platform::EqualsNoCase(name.substr(0, prefix.size()), prefix);
}

std::string ErrnoText(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::string PortDevicePath(platform::UStringView port_name) {
  if (port_name.empty()) return {};
  const std::optional<platform::UString> row = platform::Profile::User().Find(kPortsSection, port_name);
  if (row && !row->empty()) return platform::ToUtf8(*row);
  struct Family {
    platform::UStringView prefix;
    const char* folder;
  };
  const Family families[] = {{u"LPT", kParallelDevices}, {u"COM", kSerialDevices}, {u"USB", kUsbDevices}};
  for (const Family& family : families) {
    if (!HasPrefix(port_name, family.prefix)) continue;
    const int number = PortNumber(port_name, family.prefix.size());
    return number > 0 ? family.folder + std::to_string(number - 1) : std::string();
  }
  return {};
}

bool ApplyLineSettings(termios& tio, const PortSettings& settings) {
  const auto& values = settings.values;
  const int baud =
      values[PortSettings::kBaudRate] == 0 ? PortSettings::kDefaultBaudRate : values[PortSettings::kBaudRate];
  const BaudRate* rate = std::find_if(std::begin(kBaudRates), std::end(kBaudRates),
                                      [&](const BaudRate& r) { return r.rate == baud; });
  if (rate == std::end(kBaudRates)) return false;
  // Bytes go out as they are: no translation, no echo, no signals.
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&tio, rate->speed);
  cfsetospeed(&tio, rate->speed);
  tio.c_cflag &= ~CSIZE;
  switch (values[PortSettings::kByteSize]) {
    case 5:
      tio.c_cflag |= CS5;
      break;
    case 6:
      tio.c_cflag |= CS6;
      break;
    case 7:
      tio.c_cflag |= CS7;
      break;
    default:
      tio.c_cflag |= CS8;
      break;
  }
  tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
  switch (values[PortSettings::kParity]) {
    case PortSettings::kOddParity:
      tio.c_cflag |= PARENB | PARODD;
      break;
    case PortSettings::kEvenParity:
      tio.c_cflag |= PARENB;
      break;
    case PortSettings::kMarkParity:
      tio.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case PortSettings::kSpaceParity:
      tio.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  // The line has one or two stop bits: one and a half is sent as two.
  if (values[PortSettings::kStopBits] == PortSettings::kOneStopBit)
    tio.c_cflag &= ~CSTOPB;
  else
    tio.c_cflag |= CSTOPB;
  switch (values[PortSettings::kFlowControl]) {
    case PortSettings::kNoFlowControl:
      tio.c_cflag &= ~CRTSCTS;
      tio.c_iflag &= ~(IXON | IXOFF);
      break;
    case PortSettings::kHardwareFlowControl:
      tio.c_cflag |= CRTSCTS;
      tio.c_iflag &= ~(IXON | IXOFF);
      break;
    case PortSettings::kXonXoff:
      tio.c_cflag &= ~CRTSCTS;
      tio.c_iflag |= IXON | IXOFF;
      break;
    default:
      break;  // the line keeps its own flow control
  }
  return true;
}

COutputPort::COutputPort(PortSettings* settings)
    : m_settings(settings), m_cancel(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  const int seconds = platform::Profile::User().GetInt(kPortsSection, kPortWriteTimeoutValue,
                                                       kDefaultPortWriteTimeoutSeconds);
  m_timeout = std::chrono::seconds(seconds > 0 ? std::min(seconds, kLongestTimeoutSeconds)
                                               : kDefaultPortWriteTimeoutSeconds);
}

COutputPort::~COutputPort() {
  Close();
}

int COutputPort::Fail(int code, const std::string& message) {
  m_lastError = code;
  m_error = message;
  return code;
}

int COutputPort::Open() {
  m_lastError = kPortOk;
  if (m_fd.valid()) return Fail(kPortAlreadyOpen, "the port is already open");
  if (m_settings == nullptr) return Fail(kPortOpenFailed, "the port has no settings");
  switch (m_settings->kind()) {
    case PortSettings::kParallel:
      return OpenDevice(
          (m_settings->values[PortSettings::kFlags] & PortSettings::kFlagUnbuffered) != 0 ? O_SYNC : 0);
    case PortSettings::kSerial: {
      const int result = OpenDevice(0);
      if (result != kPortOk) return result;
      const int setup = SetupSerial();
      if (setup != kPortOk) m_fd.reset();
      return setup;
    }
    case PortSettings::kUsb:
      return OpenDevice(0);
    case PortSettings::kNetwork:
      return OpenNetwork();
    default:
      return Fail(kPortOpenFailed, "the port settings name no port");
  }
}

int COutputPort::OpenDevice(int flags) {
  const platform::UString name = m_settings->GetPortName();
  const std::string path = PortDevicePath(name);
  if (path.empty()) return Fail(kPortOpenFailed, "no device file for port " + platform::ToUtf8(name));
  m_fd.reset(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | flags));
  if (!m_fd.valid()) return Fail(kPortOpenFailed, ErrnoText(("cannot open " + path).c_str()));
  m_socket = false;
  // A port mapped to a plain file (a printer's spool file, a test's
  // capture) takes the job in place of what it held: an older, longer job
  // must not survive behind it.
  struct stat status {};
  if (fstat(m_fd.get(), &status) == 0 && S_ISREG(status.st_mode) && ftruncate(m_fd.get(), 0) != 0) {
    const int result = Fail(kPortOpenFailed, ErrnoText(("cannot empty " + path).c_str()));
    m_fd.reset();
    return result;
  }
  return kPortOk;
}

int COutputPort::SetupSerial() {
  auto& values = m_settings->values;
  termios tio{};
  if (tcgetattr(m_fd.get(), &tio) != 0)
    return Fail(kPortSetupFailed, ErrnoText("cannot read the line settings"));
  if (values[PortSettings::kBaudRate] == 0) values[PortSettings::kBaudRate] = PortSettings::kDefaultBaudRate;
  if (!ApplyLineSettings(tio, *m_settings))
    return Fail(kPortSetupFailed, "unsupported baud rate " + std::to_string(values[PortSettings::kBaudRate]));
  if (tcsetattr(m_fd.get(), TCSANOW, &tio) != 0)
    return Fail(kPortSetupFailed, ErrnoText("the line settings were refused"));
  return kPortOk;
}

int COutputPort::OpenNetwork() {
  const int port = platform::Profile::User().GetInt(kPortsSection, kRawPortValue, kDefaultRawPort);
  if (port <= 0 || port > kHighestPort)
    return Fail(kPortOpenFailed, "the raw port setting is no port number");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(static_cast<std::uint32_t>(m_settings->values[PortSettings::kAddress]));
  const std::string where = platform::ToUtf8(m_settings->GetPortName()) + " port " + std::to_string(port);
  m_fd.reset(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!m_fd.valid()) return Fail(kPortOpenFailed, ErrnoText("cannot make a socket"));
  m_socket = true;
  if (connect(m_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    if (errno != EINPROGRESS) {
      const int result = Fail(kPortOpenFailed, ErrnoText(("cannot connect to " + where).c_str()));
      m_fd.reset();
      return result;
    }
    pollfd waits[2] = {{m_fd.get(), POLLOUT, 0}, {m_cancel.get(), POLLIN, 0}};
    const int ready = poll(waits, 2, static_cast<int>(m_timeout.count()));
    int error = 0;
    socklen_t length = sizeof(error);
    if (ready > 0 && waits[1].revents != 0) {
      m_fd.reset();
      return Fail(kPortCancelled, "the send was cancelled");
    }
    if (ready <= 0 || getsockopt(m_fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      m_fd.reset();
      return Fail(kPortOpenFailed, "cannot connect to " + where + ": " +
                                       (ready == 0 ? std::string("no answer") : std::strerror(error)));
    }
  }
  return kPortOk;
}

int COutputPort::WriteChunk(const std::uint8_t* bytes, std::size_t count) {
  m_lastError = kPortOk;
  if (!m_fd.valid()) return Fail(kPortNotOpen, "the port is not open");
  const auto deadline = std::chrono::steady_clock::now() + m_timeout;
  while (count > 0) {
    pollfd waits[2] = {{m_fd.get(), POLLOUT, 0}, {m_cancel.get(), POLLIN, 0}};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int ready = poll(waits, 2, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Fail(kPortWriteFailed, ErrnoText("waiting for the port failed"));
    if (waits[1].revents != 0) return Fail(kPortCancelled, "the send was cancelled");
    if (ready == 0) return Fail(kPortTimedOut, "the printer took no data within the time-out");
    const ssize_t written =
        m_socket ? send(m_fd.get(), bytes, count, MSG_NOSIGNAL) : write(m_fd.get(), bytes, count);
    if (written < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return Fail(kPortWriteFailed, ErrnoText("writing to the port failed"));
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return kPortOk;
}

int COutputPort::SendFile(std::string_view job) {
  int result = Open();
  if (result == kPortOk || !job.empty()) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(job.data());
    for (std::size_t offset = 0; offset < job.size(); offset += kChunkSize) {
      if (!m_fd.valid()) {
        // Keep the reason the port did not open.
        m_lastError = kPortNotOpen;
        result = kPortNotOpen;
        break;
      }
      result = WriteChunk(bytes + offset, std::min(kChunkSize, job.size() - offset));
      if (result != kPortOk) break;
    }
  }
  Close();
  return result;
}

int COutputPort::Close() {
  m_fd.reset();
  return m_lastError;
}

void COutputPort::Cancel() {
  const std::uint64_t one = 1;
  // A full counter is signalled already.
  if (m_cancel.valid() && write(m_cancel.get(), &one, sizeof(one)) < 0) return;
}
