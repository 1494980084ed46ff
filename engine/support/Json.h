// A small JSON writer for `check --json`: objects, arrays, strings, numbers, null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Json {

// Writes one JSON value, pretty-printed with two-space indents. Calls must nest properly:
// a Key before each member of an object, Begin/End pairs matched.
class TJsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view name);
  // `utf8` must be UTF-8: control characters become \n, \t, ... or \u00XX.
  void String(std::string_view utf8);
  void Number(std::uint64_t value);
  void Null();

  // The text written, followed by a line end.
  std::string Text() const { return FOut + "\n"; }

 private:
  void BeforeValue();
  std::string FOut;
  struct TLevel {
    bool Object;
    bool Empty;
  };
  std::vector<TLevel> FLevels;
  bool FAfterKey = false;
};

// `utf8` as a JSON string literal, quotes included.
std::string Quote(std::string_view utf8);

}  // namespace Engine::Json
