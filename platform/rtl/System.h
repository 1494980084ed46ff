// RTL stand-in, unit System: the 8-bit text type and resource strings.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace System {

// An 8-bit text in the host's code page. Value semantics: copies are independent. Any byte,
// NUL included, is part of the text.
class AnsiString {
 public:
  AnsiString() = default;
  AnsiString(const char* s) : FData(s ? s : "") {}
  AnsiString(std::string s) : FData(std::move(s)) {}
  AnsiString(std::string_view s) : FData(s) {}
  AnsiString(const char* s, std::size_t n) : FData(s, n) {}

  const char* c_str() const noexcept { return FData.c_str(); }
  const char* data() const noexcept { return FData.data(); }
  std::size_t Length() const noexcept { return FData.size(); }
  bool IsEmpty() const noexcept { return FData.empty(); }
  const std::string& str() const noexcept { return FData; }
  std::string& str() noexcept { return FData; }
  operator std::string_view() const noexcept { return FData; }

  AnsiString& operator+=(std::string_view s) {
    FData += s;
    return *this;
  }
  friend AnsiString operator+(AnsiString a, std::string_view b) {
    a.FData += b;
    return a;
  }

  friend bool operator==(const AnsiString& a, const AnsiString& b) noexcept { return a.FData == b.FData; }
  friend bool operator==(const AnsiString& a, const char* b) noexcept { return a.FData == (b ? b : ""); }
  friend std::strong_ordering operator<=>(const AnsiString& a, const AnsiString& b) noexcept {
    return a.FData <=> b.FData;
  }

 private:
  std::string FData;
};

std::ostream& operator<<(std::ostream& os, const AnsiString& s);

// A resource string of a module: its identifier (the name its unit exports it under) and its
// number in the module's string table. The text lives in the module's resources.
struct TResStringRec {
  const char* Identifier;
  int Number;
};

// The module's string table that LoadResString reads. A module installs its table once when it
// starts; `Texts` must outlive every LoadResString call and stay as they are (each is measured
// here, once).
void RegisterResourceStrings(const TResStringRec* records, const char* const* texts, std::size_t count);

// The current text of the resource string, read from its module's string table.
// Throws Sysutils::Exception when the record belongs to no registered table.
AnsiString LoadResString(const TResStringRec* rec);

// Seam: when set, called with every LoadResString result before it is returned; it may throw,
// and the exception then leaves LoadResString. Pass an empty function to remove it.
using TLoadResStringHook = std::function<void(const TResStringRec& rec, const AnsiString& text)>;
void SetLoadResStringHook(TLoadResStringHook hook);

// The counted start-up and shut-down of a unit or a package. The first Start runs the start-up and
// the Stop that balances it runs the shut-down; the calls between only count. A start-up that
// throws leaves the count as it was, so the next Start is a first one again; a Stop with nothing
// started does nothing.
class TStartCount {
 public:
  template <class StartUp>
  void Start(StartUp&& startUp) {
    if (FCount == 0) startUp();
    ++FCount;
  }
  template <class ShutDown>
  void Stop(ShutDown&& shutDown) {
    if (FCount == 0) return;
    if (--FCount == 0) shutDown();
  }
  int Count() const noexcept { return FCount; }

 private:
  int FCount = 0;
};

}  // namespace System
