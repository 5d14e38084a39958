/*
 * Builds error texts through a private "C" locale created on first use and kept. ENOENT, for
 * example, gives "No such file or directory (os error 2)".
 */
#include "platform/os_error.hpp"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace corvanith::platform {

namespace {
locale_t c_locale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}
}  // namespace

std::string os_error_text(int error_number) {
  const locale_t locale = c_locale();
  const char* message = locale ? strerror_l(error_number, locale) : nullptr;
  std::string text = message ? message : "Unknown error";
  text += " (os error " + std::to_string(error_number) + ")";
  return text;
}

// errno is read as the argument, before newlocale could change it.
std::string last_os_error_text() { return os_error_text(errno); }

}  // namespace corvanith::platform
