#include "SysUtils.h"

#include <cstring>

namespace Sysutils {

System::AnsiString SysErrorMessage(int errorCode) {
  char buf[256];
  // GNU strerror_r returns the message, which may or may not live in buf.
  return System::AnsiString(strerror_r(errorCode, buf, sizeof buf));
}

}  // namespace Sysutils
