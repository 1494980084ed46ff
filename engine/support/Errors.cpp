/*
 * Makes bytes fit for an error message: Textescape::AppendShown does the escaping, and only quotes
 * or hex digits are added here.
 */
#include "engine/support/Errors.h"

#include "TextEscape.h"

#include <cstdio>

namespace Engine::Errors {

std::string Shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  Textescape::AppendShown(out, text, false);
  return out;
}

std::string Quoted(std::string_view path) {
  std::string quoted;
  quoted.reserve(path.size() + 2);
  quoted += '"';
  Textescape::AppendShown(quoted, path, true);
  quoted += '"';
  return quoted;
}

std::string ByteText(unsigned char byte) {
  // Byte 10 gives 0x0A, four characters and a terminator.
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

}  // namespace Engine::Errors
