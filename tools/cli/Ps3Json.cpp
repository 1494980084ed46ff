/*
 * Writes indented JSON into one string, two spaces per level. Each value and key first passes
 * through BeforeValue, which places commas and line breaks from the stack of open levels. Callers
 * must pair each Begin with its End and, inside an object, call Key before each value.
 */
#include "Ps3Json.h"

namespace Ps3json {

std::string Quote(std::string_view utf8) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : utf8) {
    // Plain char may be signed; unsigned, the bytes of a multibyte UTF-8 character are 0x80 or
    // more and pass through unescaped.
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += Hex[c >> 4];
          out += Hex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

void TJsonWriter::BeforeValue() {
  // Key has already written the comma and indentation, so its value stays on the same line.
  if (FAfterKey) {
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
  // Needs an open level. An empty object closes at once as {}, without a line break.
  const bool empty = FLevels.back().Empty;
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

}  // namespace Ps3json
