#include "SysUtils.h"

#include "TextEscape.h"

#include <cstring>

namespace Sysutils {

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerCaseChar(c);
  return out;
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperCaseChar(c);
  return out;
}

std::string Quoted(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  Textescape::AppendShown(out, s, true);
  out += '"';
  return out;
}

System::AnsiString SysErrorMessage(int errorCode) {
  char buf[256];
  // GNU strerror_r returns the message, which may or may not live in buf.
  return System::AnsiString(strerror_r(errorCode, buf, sizeof buf));
}

}  // namespace Sysutils
