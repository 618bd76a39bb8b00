/*
 * Writes a whole buffer to a descriptor through repeated write calls.
 */
#include "platform/base/file_descriptor.h"

#include <cerrno>
#include <cstdint>

namespace platform {

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* b = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t w = ::write(fd, b, size);
    if (w < 0 && errno == EINTR) continue;
    // Zero bytes written also fails, else the loop could spin forever.
    if (w <= 0) return false;
    b += w;
    size -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace platform
