// Inputs built to hurt a reader: a line of 100 MB, a million keys, 40,000 blanks after a key,
// 40,000 lines of "=", a file of NUL bytes, a file cut inside a line, objects nested 100,000 deep,
// an unterminated string, a missing `end`. The tests, the figures driver and the command-line
// test share them.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace Reliability {

enum class TInputKind { TranslationFile, FormText };

struct TAdversarialInput {
  const char* Name;  // also the file name the command-line test writes it under
  const char* What;
  TInputKind Kind;
  std::string (*Make)();
  // Reads the bytes through the library the way this kind of file is read and checks the outcome;
  // returns what went wrong, or the empty string.
  std::string (*Verify)(const std::string& bytes);
};

std::span<const TAdversarialInput> AdversarialInputs();

// The length of the single huge line: 100 MB, or 16 MB in a sanitizer build, where each byte
// costs several times as much memory and time (the million keys likewise become 250,000 there).
std::size_t HugeLineBytes();
bool SanitizerBuild();

}  // namespace Reliability
