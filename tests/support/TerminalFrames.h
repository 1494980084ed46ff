// An oracle for the windows drawn in a terminal: UTF-8 output measured in display columns with
// utf8proc, apart from the code page the tools measured in.
#pragma once

#include <utf8proc.h>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace LumaroTest {

// The display columns of UTF-8 text; -1 when it is no UTF-8.
inline long DisplayColumns(std::string_view utf8) {
  long columns = 0;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
  auto left = static_cast<utf8proc_ssize_t>(utf8.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) return -1;
    columns += std::max(utf8proc_charwidth(cp), 0);
    p += n;
    left -= n;
  }
  return columns;
}

// What is wrong with the frames ("+-...+" down to "+---+") in `utf8`: a line that is no UTF-8 or
// holds U+FFFD (a character cut apart), wider than `maxColumns`, or not as wide as its frame's
// first line. Empty when nothing is; `frames` counts the frames seen.
inline std::vector<std::string> FrameProblems(const std::string& utf8, std::size_t maxColumns, int& frames) {
  std::vector<std::string> problems;
  std::istringstream in(utf8);
  long width = -1;  // inside a frame: the columns of its first line
  frames = 0;
  for (std::string line; std::getline(in, line);) {
    const bool inside = width >= 0;
    if (!inside && !line.starts_with("+")) continue;
    const long columns = DisplayColumns(line);
    if (columns < 0 || line.find("\xEF\xBF\xBD") != std::string::npos)
      problems.push_back("a character cut apart: " + line);
    else if (static_cast<std::size_t>(columns) > maxColumns)
      problems.push_back(std::to_string(columns) + " columns: " + line);
    else if (inside && columns != width)
      problems.push_back(std::to_string(columns) + " columns in a frame of " + std::to_string(width) + ": " + line);
    if (!inside) {
      width = columns;
      ++frames;
    } else if (line.starts_with("+") && line.find_first_not_of("+-") == std::string::npos) {
      width = -1;
    }
  }
  if (width >= 0) problems.push_back("a frame is not closed");
  return problems;
}

}  // namespace LumaroTest
