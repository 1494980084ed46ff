// RTL stand-in, unit Classes (form streaming): components as form text, the way the host stores
// forms in .dfm files.
//
//   object Form1: TForm
//     Tag = 3
//     object LumaroPrintSys31: TLumaroPrintSys3
//       Connected = True
//       BtnCancel = 'Abbre'#228'chen'
//       Long =
//         'first part of a long string'#13#10 +
//         'second part'
//     end
//   end
//
// An object is `object Name: TClass` (or `object TClass` when unnamed), its property lines, the
// objects it owns, and `end`; each level is indented two spaces. Values are strings, True/False
// and decimal integers. Keywords, True/False and property and class names ignore ASCII case.
#pragma once

#include "Classes.h"

#include <charconv>
#include <string>
#include <string_view>

namespace Classes {

// The reader refuses objects nested deeper than this (the root is level 1).
inline constexpr int MaxFormNesting = 256;

// Form text of `root` and, nested inside it, of every component it owns, recursively, in
// ownership order; lines end in "\n". For each object, the published properties of its class in
// published order (the base class's first) whose row is Stored and has a getter, leaving out an
// ordinal row with HasDefault whose value equals Default; Name goes in the header only. Strings
// are plain ASCII in the text: printable characters quoted ('' for a quote), every other byte
// as #nnn; a string longer than 64 bytes is split over continuation lines joined by `+`.
// Each component carries csWriting while it and its owned components are written.
// A getter's exception leaves unchanged, with every csWriting cleared again.
AnsiString WriteComponentText(const TComponent& root);

// Reads exactly one object with its nested objects from `text` (LF, CRLF or CR line ends) and
// returns the root. Each object is created with FindClass(className).Create(...): the root with
// `owner` (which may be nullptr; the root then belongs to the caller), a nested object with the
// object it is nested in. An object carries csLoading and csReading from its creation on; its
// name is set from the header, then each property line through its row's setter, in text order.
// Once the whole root is read, csReading is cleared on every object read and Loaded is called on
// each, in the order read (root first); Loaded clears csLoading.
//
// Throws EReadError, whose message begins "line L, column C: " (1-based, columns count bytes),
// for malformed text, an empty input, trailing text after the root's `end`, a class not
// registered or that cannot be created, an unknown or read-only property, a value of the wrong
// kind for its property, an integer outside int64, a #nnn code above 255, nesting deeper than
// MaxFormNesting, and for a failing SetName or setter (then carrying the failure's message).
// std::bad_alloc leaves unchanged. On any error no Loaded has been called, everything created is
// destroyed and `owner` holds no new component.
// An exception from a Loaded leaves unchanged, after the root (with all it owns) is destroyed.
TComponent* ReadComponentText(std::string_view text, TComponent* owner);

// A string value of form text, appended to `out` part by part as WriteComponentText writes its
// strings: runs of characters in quotes ('' for a quote inside; consecutive runs share one pair of
// quotes) and single bytes as #nnn. Close ends an open quoted run; a value of no parts is ''.
class TFormStringParts {
 public:
  explicit TFormStringParts(std::string& out) noexcept : FOut(out) {}

  void Run(std::string_view chars) {
    if (chars.empty()) return;
    if (!FOpen) FOut += '\'';
    FOpen = true;
    FEmpty = false;
    for (const char c : chars) {
      FOut += c;
      if (c == '\'') FOut += '\'';
    }
  }

  void Code(unsigned char byte) {
    if (FOpen) FOut += '\'';
    FOpen = false;
    char digits[4];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned>(byte)).ptr;
    FOut += '#';
    FOut.append(digits, end);
    FEmpty = false;
  }

  void Close() {
    if (FOpen)
      FOut += '\'';
    else if (FEmpty)
      FOut += "''";
    FOpen = false;
    FEmpty = false;
  }

 private:
  std::string& FOut;
  bool FOpen = false;
  bool FEmpty = true;
};

// WriteComponentText into the file at `path` with Fileio::WriteWholeFile, whose header tells what
// a failure leaves. Throws EFCreateError naming the path and the OS reason; a getter's exception
// leaves unchanged, before the file is touched.
void WriteComponentFile(const TComponent& root, const AnsiString& path);

// ReadComponentText over the bytes of the file at `path`. Throws EFOpenError naming the path and
// the OS reason when there is no such file or it cannot be read (a directory, no permission); an
// EReadError's message here begins with the path: "PATH: line L, column C: ...".
TComponent* ReadComponentFile(const AnsiString& path, TComponent* owner);

}  // namespace Classes
