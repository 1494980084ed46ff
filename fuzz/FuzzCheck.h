// What the fuzz targets share: a check that stops the run with a message (libFuzzer then saves the
// input), as a plain assert would vanish from a release-mode fuzz build.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define LUMARO_FUZZ_CHECK(cond, what)                                                          \
  do {                                                                                         \
    if (!(cond)) {                                                                             \
      std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", __FILE__, __LINE__, #cond, what); \
      std::abort();                                                                            \
    }                                                                                          \
  } while (false)

namespace Lumarofuzz {

inline std::string_view Bytes(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace Lumarofuzz
