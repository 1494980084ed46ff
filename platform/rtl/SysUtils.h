// RTL stand-in, unit SysUtils: the exception base class.
#pragma once

#include "System.h"

#include <exception>

namespace Sysutils {

class Exception : public std::exception {
public:
  explicit Exception(System::AnsiString message) : FMessage(std::move(message)) {}
  const System::AnsiString& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  System::AnsiString FMessage;
};

// The text of an OS error number, as strerror gives it.
System::AnsiString SysErrorMessage(int errorCode);

}  // namespace Sysutils
