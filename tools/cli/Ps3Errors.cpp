#include "Ps3Errors.h"

namespace Ps3errors {

// The platform quotes paths this way too ("Cannot open file \"x\": ...").
std::string Quoted(std::string_view path) {
  std::string quoted;
  quoted.reserve(path.size() + 2);
  quoted += '"';
  quoted += path;
  quoted += '"';
  return quoted;
}

}  // namespace Ps3errors
