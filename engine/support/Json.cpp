/*
 * Builds JSON text in one string as the calls arrive. Each key or value first passes through
 * BeforeValue, which sets the comma, line break and indent from a stack of open levels. Begin
 * calls push a level and End calls pop it, so an End needs a level still open.
 */
#include "engine/support/Json.h"

#include "TextEscape.h"

namespace Engine::Json {

std::string Quote(std::string_view utf8) {
  std::string out = "\"";
  Textescape::AppendJsonEscaped(out, utf8);
  out += '"';
  return out;
}

void TJsonWriter::BeforeValue() {
  if (FAfterKey) {
    // The key has already written the comma and indent, so its value stays on the same line.
    FAfterKey = false;
    return;
  }
  if (FLevels.empty()) return;
  TLevel& level = FLevels.back();
  if (!level.Empty) FOut += ',';
  level.Empty = false;
  FOut += '\n';
  FOut.append(FLevels.size() * 2, ' ');
}

void TJsonWriter::BeginObject() {
  BeforeValue();
  FOut += '{';
  FLevels.push_back({true, true});
}

void TJsonWriter::EndObject() {
  const bool empty = FLevels.back().Empty;
  // Popped before indenting, so the brace lines up with the line that opened it; an empty object
  // stays {}.
  FLevels.pop_back();
  if (!empty) {
    FOut += '\n';
    FOut.append(FLevels.size() * 2, ' ');
  }
  FOut += '}';
}

void TJsonWriter::BeginArray() {
  BeforeValue();
  FOut += '[';
  FLevels.push_back({false, true});
}

void TJsonWriter::EndArray() {
  const bool empty = FLevels.back().Empty;
  FLevels.pop_back();
  if (!empty) {
    FOut += '\n';
    FOut.append(FLevels.size() * 2, ' ');
  }
  FOut += ']';
}

void TJsonWriter::Key(std::string_view name) {
  BeforeValue();
  FOut += Quote(name);
  FOut += ": ";
  FAfterKey = true;
}

void TJsonWriter::String(std::string_view utf8) {
  BeforeValue();
  FOut += Quote(utf8);
}

void TJsonWriter::Number(std::uint64_t value) {
  BeforeValue();
  FOut += std::to_string(value);
}

void TJsonWriter::Null() {
  BeforeValue();
  FOut += "null";
}

}  // namespace Engine::Json
