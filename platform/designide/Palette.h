// IDE stand-in: the component palette. While it exists it is the IDE's RegisterComponentsProc:
// every RegisterComponents call puts its classes on a page, pages and classes in call order.
#pragma once

#include "Packages.h"
#include "Registration.h"

#include <span>
#include <string_view>
#include <vector>

namespace Designintf {

using System::AnsiString;

// The header of a palette bitmap (a .bmp file with a BITMAPINFOHEADER).
struct TBitmapInfo {
  bool Valid = false;
  int Width = 0;
  int Height = 0;  // positive also for a top-down bitmap
  int BitCount = 0;
  int PaletteSize = 0;  // colour-table entries
};

// Reads the file and info headers of a .bmp; Valid is false for anything else (or a short buffer).
TBitmapInfo ReadBitmapInfo(std::span<const unsigned char> bytes) noexcept;

struct TPaletteEntry {
  const Classes::TMetaClass* Class;
  int Group;  // the editor group current when it was registered
  // The RT_BITMAP resource named like the class, upper-cased, or nullptr.
  const System::TResourceEntry* Bitmap;
  TBitmapInfo BitmapInfo;
};

struct TPalettePage {
  AnsiString Name;
  std::vector<TPaletteEntry> Entries;
};

class TComponentPalette {
 public:
  // Installs the palette as RegisterComponentsProc. Throws EComponentError when one is already
  // installed.
  TComponentPalette();
  // Puts the previous (empty) RegisterComponentsProc back.
  ~TComponentPalette();
  TComponentPalette(const TComponentPalette&) = delete;
  TComponentPalette& operator=(const TComponentPalette&) = delete;

  // The module whose resources give the bitmaps of classes registered from now on (nullptr: the
  // first registered module that has one).
  void SetResourceModule(System::HMODULE module) noexcept { FResourceModule = module; }

  const std::vector<TPalettePage>& Pages() const noexcept { return FPages; }
  // The entry of the class of that name (ASCII case ignored), or nullptr.
  const TPaletteEntry* Find(std::string_view className) const noexcept;
  // The classes registered in `group`, in palette order.
  std::vector<const Classes::TMetaClass*> ClassesOfGroup(int group) const;
  // Takes the classes of `group` off the palette; pages left empty go too.
  void RemoveGroup(int group) noexcept;

  // The RegisterComponentsProc: appends the classes to the page (created at the end when new).
  // Throws EComponentError for a class whose name is on the palette already; nothing is added then.
  void AddComponents(const AnsiString& page, std::span<const Classes::TMetaClass* const> classes);

 private:
  std::vector<TPalettePage> FPages;
  System::HMODULE FResourceModule = nullptr;
};

}  // namespace Designintf
