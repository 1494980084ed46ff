// Build tool: gives an exported symbol of a shared library a name the assembler cannot spell.
//
//   lumaro_elf_export_name LIBRARY FROM TO
//
// The package's "@GetPackageInfoTable" entry point is linked as "$GetPackageInfoTable" (ELF tools
// read '@' as a symbol version); this renames it in place. The names must be of equal length. The
// library must be linked with --hash-style=sysv: the SysV hash table is rebuilt for the new name,
// while a GNU hash table would also fix the order of the symbols. Running it again on a renamed
// library does nothing.
#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

class TElfFile {
 public:
  explicit TElfFile(std::string path) : FPath(std::move(path)) {
    std::ifstream in(FPath, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + FPath);
    FBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (FBytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(FBytes.data(), ELFMAG, SELFMAG) != 0)
      throw std::runtime_error(FPath + " is no ELF file");
    const auto& h = Header();
    if (h.e_ident[EI_CLASS] != ELFCLASS64 || h.e_ident[EI_DATA] != ELFDATA2LSB)
      throw std::runtime_error(FPath + " is no 64-bit little-endian ELF file");
    if (h.e_shentsize != sizeof(Elf64_Shdr) ||
        h.e_shoff + std::uint64_t{h.e_shnum} * sizeof(Elf64_Shdr) > FBytes.size())
      throw std::runtime_error(FPath + " has a damaged section table");
  }

  const Elf64_Ehdr& Header() const { return *reinterpret_cast<const Elf64_Ehdr*>(FBytes.data()); }
  int SectionCount() const { return Header().e_shnum; }
  Elf64_Shdr Section(int i) const {
    Elf64_Shdr s;
    std::memcpy(&s, FBytes.data() + Header().e_shoff + static_cast<std::size_t>(i) * sizeof(Elf64_Shdr), sizeof s);
    if (s.sh_type != SHT_NOBITS && s.sh_offset + s.sh_size > FBytes.size())
      throw std::runtime_error(FPath + ": section " + std::to_string(i) + " lies outside the file");
    return s;
  }
  char* At(std::uint64_t offset) { return FBytes.data() + offset; }

  // The symbols of a symbol table section with their names (from its linked string table).
  std::vector<std::pair<std::uint64_t, std::string_view>> Symbols(const Elf64_Shdr& table) {
    const Elf64_Shdr strings = Section(static_cast<int>(table.sh_link));
    std::vector<std::pair<std::uint64_t, std::string_view>> result;
    for (std::uint64_t i = 0; i < table.sh_size / sizeof(Elf64_Sym); ++i) {
      Elf64_Sym sym;
      std::memcpy(&sym, At(table.sh_offset + i * sizeof(Elf64_Sym)), sizeof sym);
      if (sym.st_name >= strings.sh_size) throw std::runtime_error(FPath + ": a symbol name lies outside its table");
      const char* name = At(strings.sh_offset + sym.st_name);
      result.emplace_back(strings.sh_offset + sym.st_name,
                          std::string_view(name, strnlen(name, strings.sh_size - sym.st_name)));
    }
    return result;
  }

  void Save() {
    std::fstream out(FPath, std::ios::binary | std::ios::in | std::ios::out);
    if (!out || !out.write(FBytes.data(), static_cast<std::streamsize>(FBytes.size())))
      throw std::runtime_error("cannot write " + FPath);
  }

  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
  std::vector<char> FBytes;
};

std::uint32_t ElfHash(std::string_view name) {
  std::uint32_t h = 0;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    h = (h << 4) + c;
    if (std::uint32_t g = h & 0xf0000000u) h ^= g >> 24;
    h &= 0x0fffffffu;
  }
  return h;
}

void Rename(TElfFile& elf, std::string_view from, std::string_view to) {
  int dynsym = -1, hash = -1;
  std::vector<int> tables;
  for (int i = 0; i < elf.SectionCount(); ++i) {
    const Elf64_Shdr s = elf.Section(i);
    if (s.sh_type == SHT_DYNSYM) dynsym = i;
    if (s.sh_type == SHT_HASH) hash = i;
    if (s.sh_type == SHT_GNU_HASH)
      throw std::runtime_error(elf.Path() + " has a GNU hash table: link it with --hash-style=sysv");
    if (s.sh_type == SHT_DYNSYM || s.sh_type == SHT_SYMTAB) tables.push_back(i);
  }
  if (dynsym < 0 || hash < 0)
    throw std::runtime_error(elf.Path() + " has no dynamic symbol table with a SysV hash table");

  int renamedDynamic = 0;
  bool alreadyThere = false;
  for (int t : tables) {
    for (auto [offset, name] : elf.Symbols(elf.Section(t))) {
      if (name == to && t == dynsym) alreadyThere = true;
      if (name != from) continue;
      std::memcpy(elf.At(offset), to.data(), to.size());
      if (t == dynsym) ++renamedDynamic;
    }
  }
  if (renamedDynamic == 0) {
    if (alreadyThere) return;
    throw std::runtime_error(elf.Path() + " exports no symbol " + std::string(from));
  }

  // Rebuild the SysV hash table: nbucket, nchain, buckets, chains (one per dynamic symbol).
  const Elf64_Shdr h = elf.Section(hash);
  std::uint32_t counts[2];
  std::memcpy(counts, elf.At(h.sh_offset), sizeof counts);
  const std::vector<std::pair<std::uint64_t, std::string_view>> symbols = elf.Symbols(elf.Section(dynsym));
  if (counts[0] == 0 || counts[1] != symbols.size() || (2 + std::uint64_t{counts[0]} + counts[1]) * 4 > h.sh_size)
    throw std::runtime_error(elf.Path() + " has a SysV hash table that does not match its symbols");
  std::vector<std::uint32_t> buckets(counts[0], 0), chains(counts[1], 0);
  for (std::uint32_t i = 1; i < symbols.size(); ++i) {
    std::uint32_t& bucket = buckets[ElfHash(symbols[i].second) % counts[0]];
    chains[i] = bucket;
    bucket = i;
  }
  std::memcpy(elf.At(h.sh_offset + 8), buckets.data(), buckets.size() * 4);
  std::memcpy(elf.At(h.sh_offset + 8 + buckets.size() * 4), chains.data(), chains.size() * 4);
  elf.Save();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: " << argv[0] << " LIBRARY FROM TO\n";
    return 2;
  }
  const std::string_view from = argv[2], to = argv[3];
  try {
    if (from.size() != to.size()) throw std::runtime_error("the names must be of equal length");
    TElfFile elf(argv[1]);
    Rename(elf, from, to);
  } catch (const std::exception& e) {
    std::cerr << argv[0] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
