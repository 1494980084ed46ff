/*
 * Collects registered component classes into named pages through a global callback that the
 * constructor installs and the destructor clears. AddComponents stamps each entry with the editor
 * group current at that moment, and ClassesOfGroup and RemoveGroup use that number to find the
 * entries again. The group and the resource module must therefore be set before classes are
 * registered. Entries hold bare pointers to classes and resources, so they have to be removed
 * before those go away.
 */
#include "Palette.h"

#include "DesignIntf.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace Designintf {

namespace {
// Little-endian: bytes 01 02 00 00 give 513. The caller guarantees that four bytes are present.
// Widening before the shift keeps a high top byte out of a sign bit.
std::uint32_t ReadU32(std::span<const unsigned char> b, std::size_t at) noexcept {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}
std::uint16_t ReadU16(std::span<const unsigned char> b, std::size_t at) noexcept {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t InfoHeaderSize = 40;
}  // namespace

TBitmapInfo ReadBitmapInfo(std::span<const unsigned char> bytes) noexcept {
  TBitmapInfo info;
  // The 54-byte minimum covers every fixed offset read below, so the size test must come first.
  if (bytes.size() < FileHeaderSize + InfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') return info;
  if (ReadU32(bytes, FileHeaderSize) < InfoHeaderSize) return info;
  const auto width = static_cast<std::int32_t>(ReadU32(bytes, FileHeaderSize + 4));
  const auto height = static_cast<std::int32_t>(ReadU32(bytes, FileHeaderSize + 8));
  const int bitCount = ReadU16(bytes, FileHeaderSize + 14);
  const std::uint32_t used = ReadU32(bytes, FileHeaderSize + 32);
  // INT32_MIN has no positive counterpart, so negating it below would overflow.
  if (width <= 0 || height == 0 || height == INT32_MIN) return info;
  info.Valid = true;
  info.Width = width;
  info.Height = height < 0 ? -height : height;
  info.BitCount = bitCount;
  // A stored count of 0 means the full table for depths up to 8 bits: 4 bits give 16 entries, 24
  // bits give none.
  info.PaletteSize = used != 0 ? static_cast<int>(used) : (bitCount <= 8 ? 1 << bitCount : 0);
  return info;
}

TComponentPalette::TComponentPalette() {
  if (Classes::RegisterComponentsProc)
    throw Classes::EComponentError("cannot open a component palette: one is open already");
  // The callback captures this, so the palette must stay at its address until the destructor
  // clears the callback.
  Classes::RegisterComponentsProc = [this](const AnsiString& page,
                                           std::span<const Classes::TMetaClass* const> classes) {
    AddComponents(page, classes);
  };
}

TComponentPalette::~TComponentPalette() { Classes::RegisterComponentsProc = nullptr; }

// The result points into a page's vector, so adding or removing entries can invalidate it.
const TPaletteEntry* TComponentPalette::Find(std::string_view className) const noexcept {
  for (const TPalettePage& page : FPages)
    for (const TPaletteEntry& e : page.Entries)
      if (Sysutils::SameText(e.Class->ClassName(), className)) return &e;
  return nullptr;
}

std::vector<const Classes::TMetaClass*> TComponentPalette::ClassesOfGroup(int group) const {
  std::vector<const Classes::TMetaClass*> result;
  for (const TPalettePage& page : FPages)
    for (const TPaletteEntry& e : page.Entries)
      if (e.Group == group) result.push_back(e.Class);
  return result;
}

void TComponentPalette::RemoveGroup(int group) noexcept {
  for (TPalettePage& page : FPages)
    std::erase_if(page.Entries, [&](const TPaletteEntry& e) { return e.Group == group; });
  // Runs after the entries are erased, and also drops a page that was registered with no classes.
  std::erase_if(FPages, [](const TPalettePage& p) { return p.Entries.empty(); });
}

void TComponentPalette::AddComponents(const AnsiString& page, std::span<const Classes::TMetaClass* const> classes) {
  // New entries are staged here and reach the pages only after the whole list has passed, so a
  // throw leaves the palette unchanged.
  std::vector<TPaletteEntry> added;
  for (const Classes::TMetaClass* cls : classes) {
    // Find sees only entries already on pages; this catches a name repeated within the same call.
    const bool twice = std::any_of(added.begin(), added.end(), [&](const TPaletteEntry& e) {
      return Sysutils::SameText(e.Class->ClassName(), cls->ClassName());
    });
    if (Find(cls->ClassName()) || twice)
      throw Classes::EComponentError(AnsiString("cannot register ") + cls->ClassName() + " on page \"" + page.str() +
                                     "\": a class of that name is on the palette already");
    std::string resourceName = cls->ClassName();
    std::transform(resourceName.begin(), resourceName.end(), resourceName.begin(), Sysutils::UpperCaseChar);
    const System::TResourceEntry* bitmap = System::FindResource(FResourceModule, resourceName, System::RT_BITMAP);
    // Stays at its defaults, with Valid false, when the class has no bitmap.
    TBitmapInfo info;
    if (bitmap) info = ReadBitmapInfo({bitmap->Data, bitmap->Size});
    added.push_back({cls, CurrentEditorGroup(), bitmap, info});
  }
  auto it = std::find_if(FPages.begin(), FPages.end(), [&](const TPalettePage& p) { return p.Name == page; });
  // Inserting may reallocate the pages, so the iterator is taken from the insert's result.
  if (it == FPages.end()) it = FPages.insert(FPages.end(), TPalettePage{page, {}});
  it->Entries.insert(it->Entries.end(), added.begin(), added.end());
}

}  // namespace Designintf
