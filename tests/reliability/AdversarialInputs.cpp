/*
 * Builds byte strings that strain the translation-file and form-text readers, and checks what the
 * library makes of them. A table pairs each builder with a checker: a caller hands the bytes from
 * Make to Verify, and an empty result means that every check held. Translation bytes go both into
 * a component, whose texts are compared with a new component's, and into a TMemIniFile, which
 * shows the keys, sections or lines kept. Form text goes through ReadComponentText once its
 * classes are registered. Sizes depend on the kind of build, so builder and checker take them from
 * the same functions.
 */
#include "AdversarialInputs.h"

#include <memory>
#include <string_view>
#include <vector>

#include "Classes.h"
#include "IniFiles.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "ReliabilitySupport.h"
#include "Streaming.h"
#include "StringList.h"

namespace Reliability {

namespace {

using Lumaroprintsys3::CatalogueEntries;
using Lumaroprintsys3::IniSection;
using Lumaroprintsys3::TCatalogueEntry;
using Lumaroprintsys3::TLumaroPrintSys3;
using System::AnsiString;

// Must name the same section as IniSection, under which the checkers look the keys up.
constexpr const char* Header = "[ExpPrintingSystem3]\r\n";

// Collects the checks that failed.
class TFindings {
 public:
  void Check(bool ok, const std::string& what) {
    // Failures are joined with "; ", so one run reports them all, and the text stays empty only
    // while every check has held.
    if (!ok) FText += (FText.empty() ? "" : "; ") + what;
  }
  std::string Text() const { return FText; }

 private:
  std::string FText;
};

// Starts from a new component each time, so a text that the bytes do not set still has its
// default.
std::unique_ptr<TLumaroPrintSys3> Loaded(const std::string& bytes) {
  auto c = std::make_unique<TLumaroPrintSys3>(nullptr);
  c->LoadFromString(bytes);
  return c;
}

const TLumaroPrintSys3& Defaults() {
  // Built on first use and then shared by all comparisons; it must stay unloaded, hence const.
  static const TLumaroPrintSys3 fresh(nullptr);
  return fresh;
}

// The texts of `c` that differ from a new component's, not counting the listed properties.
std::size_t ChangedTexts(const TLumaroPrintSys3& c, std::initializer_list<AnsiString TLumaroPrintSys3::*> except = {}) {
  std::size_t n = 0;
  for (const TCatalogueEntry& e : CatalogueEntries()) {
    bool skip = false;
    // e.Text is a pointer to member, so one loop can compare every property. A listed property is
    // left out altogether, so its value needs a check of its own. A text set to its default value
    // does not count as changed.
    for (auto m : except) skip = skip || m == e.Text;
    if (!skip && !(c.*e.Text == Defaults().*e.Text)) ++n;
  }
  return n;
}

// Gives TMemIniFile the bytes as a list of lines instead of a file on disk, so the checkers can
// test it on the very bytes the component loaded.
Inifiles::TMemIniFile Document(const std::string& bytes) {
  Classes::TStringList lines;
  lines.SetText(bytes);
  Inifiles::TMemIniFile ini("");
  ini.SetStrings(lines);
  return ini;
}

// Returns the whole document as lines, including those that are not keys, which shows whether
// unread lines were kept.
std::vector<std::string> Lines(const Inifiles::TMemIniFile& ini) {
  Classes::TStringList list;
  ini.GetStrings(list);
  return {list.begin(), list.end()};
}

std::vector<std::string> Keys(const Inifiles::TMemIniFile& ini, std::string_view section) {
  Classes::TStringList list;
  ini.ReadSection(section, list);
  return {list.begin(), list.end()};
}

// Also true for an empty string, so the callers compare the length first.
bool AllBytes(std::string_view s, char c) { return s.find_first_not_of(c) == std::string_view::npos; }

// --- translation files -----------------------------------------------------------------------

std::string MakeHugeValue() {
  std::string s = std::string(Header) + "sdxBtnOK=";
  s.append(HugeLineBytes(), 'v');
  // A key behind the huge line shows whether the reader finds its place again after it.
  s += "\r\nsdxBtnCancel=Abbrechen\r\n";
  return s;
}
std::string VerifyHugeValue(const std::string& bytes) {
  TFindings f;
  {
    // The inner block frees the component and its copies of the huge value before Document makes
    // further ones.
    const auto c = Loaded(bytes);
    f.Check(c->BtnOK.Length() == HugeLineBytes() && AllBytes(c->BtnOK, 'v'), "the huge value did not load whole");
    f.Check(c->BtnCancel == "Abbrechen", "the key after the huge line was not read");
    f.Check(ChangedTexts(*c, {&TLumaroPrintSys3::BtnOK, &TLumaroPrintSys3::BtnCancel}) == 0, "other texts changed");
    // Saves and loads once more, so writing is tested at this length as well as reading.
    TLumaroPrintSys3 again(nullptr);
    again.LoadFromString(c->SaveToString());
    f.Check(again.BtnOK == c->BtnOK, "the huge value did not survive SaveToString and LoadFromString");
  }
  const auto ini = Document(bytes);
  f.Check(ini.ReadString(IniSection, "sdxBtnOK", "").Length() == HugeLineBytes(), "TMemIniFile cut the huge value");
  f.Check(ini.ReadString(IniSection, "sdxBtnCancel", "") == "Abbrechen", "TMemIniFile lost the key after it");
  return f.Text();
}

std::string MakeHugeJunk() {
  std::string s = Header;
  s.append(HugeLineBytes(), 'j');
  s += "\r\nsdxBtnOK=Jawohl\r\n";
  return s;
}
std::string VerifyHugeJunk(const std::string& bytes) {
  TFindings f;
  {
    const auto c = Loaded(bytes);
    f.Check(c->BtnOK == "Jawohl", "the key after the huge line was not read");
    f.Check(ChangedTexts(*c, {&TLumaroPrintSys3::BtnOK}) == 0, "other texts changed");
  }
  const auto ini = Document(bytes);
  f.Check(Keys(ini, IniSection) == std::vector<std::string>{"sdxBtnOK"}, "the junk line read as a key");
  const std::vector<std::string> lines = Lines(ini);
  // The three lines are the section, the junk and sdxBtnOK. The junk is no key, yet the document
  // must still hold it.
  f.Check(lines.size() == 3 && lines[1].size() == HugeLineBytes() && AllBytes(lines[1], 'j'),
          "the junk line was not kept byte for byte");
  return f.Text();
}

int KeyCount() { return SanitizerBuild() ? 250000 : 1000000; }

std::string MakeMillionKeys() {
  std::string s = Header;
  // 24 bytes is the longest line: key999999 is 9, the = is 1, value 999999 is 12 and the line end
  // is 2. The shorter lines leave room for the catalogue key.
  s.reserve(static_cast<std::size_t>(KeyCount()) * 24);
  for (int i = 0; i < KeyCount(); ++i) s += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
  s += "sdxBtnOK=Last\r\n";
  return s;
}
std::string VerifyMillionKeys(const std::string& bytes) {
  TFindings f;
  {
    const auto c = Loaded(bytes);
    f.Check(c->BtnOK == "Last", "the catalogue key after a million others was not read");
    f.Check(ChangedTexts(*c, {&TLumaroPrintSys3::BtnOK}) == 0, "other texts changed");
  }
  const auto ini = Document(bytes);
  const std::string last = std::to_string(KeyCount() - 1);
  // The extra one is sdxBtnOK, which follows the numbered keys.
  f.Check(Keys(ini, IniSection).size() == static_cast<std::size_t>(KeyCount()) + 1,
          "TMemIniFile does not list every key");
  f.Check(ini.ReadString(IniSection, "key0", "") == "value 0", "the first key");
  // Numbering starts at 0, so a million keys end at key999999, and KEY999999 must find it. The
  // next line asks for key1000000, one past the end.
  f.Check(ini.ReadString(IniSection, "KEY" + last, "") == "value " + last, "the last key, in other letter case");
  f.Check(!ini.ValueExists(IniSection, "key" + std::to_string(KeyCount())), "a key that is not there");
  return f.Text();
}

std::string MakeBlanksAfterKey() {
  // Code that scanned the rest of the blanks again from each blank would take about 40,000 x
  // 40,000 / 2, or 800 million, steps on each of the two lines.
  const std::string blanks(40000, ' ');
  return std::string(Header) + "sdxBtnOK" + blanks + "=Gut\r\nsdxBtnCancel" + blanks + "\r\n";
}
std::string VerifyBlanksAfterKey(const std::string& bytes) {
  TFindings f;
  {
    const auto c = Loaded(bytes);
    f.Check(c->BtnOK == "Gut", "blanks between key and '=' are not ignored");
    // Without '=' the line is no key, so the default must stay, not become an empty text.
    f.Check(c->BtnCancel == Defaults().BtnCancel, "a key line without '=' changed its text");
    f.Check(ChangedTexts(*c, {&TLumaroPrintSys3::BtnOK}) == 0, "other texts changed");
  }
  const auto ini = Document(bytes);
  f.Check(Keys(ini, IniSection) == std::vector<std::string>{"sdxBtnOK"}, "keys read");
  const std::vector<std::string> lines = Lines(ini);
  f.Check(lines.size() == 3 && lines[2] == "sdxBtnCancel" + std::string(40000, ' '), "the line of blanks was not kept");
  return f.Text();
}

std::string MakeEqualsLines() {
  std::string s = Header;
  for (int i = 0; i < 40000; ++i) s += "=\r\n";
  return s;
}
std::string VerifyEqualsLines(const std::string& bytes) {
  TFindings f;
  f.Check(ChangedTexts(*Loaded(bytes)) == 0, "a text changed");
  const auto ini = Document(bytes);
  // The part before '=' is empty, so all the lines share one empty key, and a repeated key is
  // listed once.
  f.Check(Keys(ini, IniSection) == std::vector<std::string>{""}, "40,000 empty keys are not one key, listed once");
  // The default "x" tells a key with an empty value from a key that was not found.
  f.Check(ini.ValueExists(IniSection, "") && ini.ReadString(IniSection, "", "x") == "", "the empty key");
  // 40,000 lines and the section line: repeats are merged in the list of keys but not in the
  // document.
  f.Check(Lines(ini).size() == 40001, "lines were lost");
  return f.Text();
}

// 1 << 20 is 1,048,576 bytes. The count is given to the constructor because a string built from a
// C literal would end at the first NUL.
std::string MakeAllNul() { return std::string(1 << 20, '\0'); }
std::string VerifyAllNul(const std::string& bytes) {
  TFindings f;
  f.Check(ChangedTexts(*Loaded(bytes)) == 0, "a text changed");
  const auto ini = Document(bytes);
  Classes::TStringList sections;
  ini.ReadSections(sections);
  f.Check(sections.Count() == 0, "NUL bytes read as a section");
  const std::vector<std::string> lines = Lines(ini);
  // With no line end in the input, the whole of it is one line.
  f.Check(lines.size() == 1 && lines[0] == bytes, "the NUL bytes were not kept");
  return f.Text();
}

// The German file cut inside the value of a key line half-way down, so it has no final line end.
struct TCut {
  std::string Bytes;
  // Stays empty when no line was fit to cut, which VerifyCutInLine reports.
  std::string Key;
  std::string PartialValue;
};
const TCut& CutGerman() {
  // Worked out once, so the builder and the checker agree on the same cut.
  static const TCut cut = [] {
    const std::string full = ReadBytes(GermanTranslationPath());
    TCut c;
    // Starts at the first whole line after the middle of the file and moves on until a line is fit
    // to cut.
    for (std::size_t lineStart = full.find('\n', full.size() / 2) + 1; lineStart < full.size();
         lineStart = full.find('\n', lineStart) + 1) {
      const std::size_t lineEnd = full.find('\r', lineStart);
      const std::size_t eq = full.find('=', lineStart);
      // An '=' beyond the carriage return belongs to a later line, so this one has none. A
      // difference below 8 means a value shorter than 7 bytes. A quoted value is passed over
      // because the cut would remove its closing quote.
      if (eq > lineEnd || lineEnd - eq < 8 || full[eq + 1] == '"') continue;
      // For the 9 bytes of Abbrechen, lineEnd - eq is 10, so the cut falls at eq + 6 and leaves
      // the 5 bytes Abbre.
      const std::size_t cutAt = eq + 1 + (lineEnd - eq) / 2;
      // A part ending in a blank is passed over, so the expected value does not depend on how
      // trailing blanks are read.
      if (full[cutAt - 1] == ' ') continue;
      c.Bytes = full.substr(0, cutAt);
      c.Key = full.substr(lineStart, eq - lineStart);
      c.PartialValue = full.substr(eq + 1, cutAt - eq - 1);
      break;
    }
    return c;
  }();
  return cut;
}
std::string MakeCutInLine() { return CutGerman().Bytes; }
std::string VerifyCutInLine(const std::string& bytes) {
  TFindings f;
  const TCut& cut = CutGerman();
  f.Check(!cut.Key.empty(), "no line to cut found in the German file");
  TLumaroPrintSys3 whole(nullptr);
  whole.LoadFromFile(GermanTranslationPath());
  const auto loaded = Loaded(bytes);
  const TLumaroPrintSys3& c = *loaded;
  std::size_t before = 0, after = 0;
  for (const TCatalogueEntry& e : CatalogueEntries()) {
    const std::string key(e.IniKey);
    // The line feed and the '=' make this match a whole key at the start of a line. A key not
    // found lies after the cut or is not in the file, and in both cases its default must stay.
    const std::size_t at = bytes.find("\n" + key + "=");
    if (e.IniKey == cut.Key) {
      f.Check(c.*e.Text == cut.PartialValue, "the cut key " + key + " does not hold the value up to the cut");
    } else if (at != std::string::npos) {
      ++before;
      f.Check(c.*e.Text == whole.*e.Text, "the text of " + key + ", before the cut, differs");
    } else {
      ++after;
      f.Check(c.*e.Text == Defaults().*e.Text, "the text of " + key + ", after the cut, changed");
    }
  }
  // Guards the loop itself: if the keys were not found, or the cut lay near one end, hardly any
  // text would be compared on one side.
  f.Check(before > 100 && after > 100, "the cut is not half-way down");
  const auto ini = Document(bytes);
  f.Check(ini.ReadString(IniSection, cut.Key, "") == cut.PartialValue, "TMemIniFile reads the cut line otherwise");
  return f.Text();
}

std::string MakeCutInHeader() { return "[ExpPrintingSys"; }
std::string VerifyCutInHeader(const std::string& bytes) {
  TFindings f;
  f.Check(ChangedTexts(*Loaded(bytes)) == 0, "a text changed");
  Classes::TStringList sections;
  Document(bytes).ReadSections(sections);
  f.Check(sections.Count() == 0, "a cut section line read as a section");
  return f.Text();
}

// --- form text -------------------------------------------------------------------------------

void RegisterFormClasses() {
  // The reader creates objects from the class names in the text, so both classes must be known
  // before a read. This runs again for each form input, so it has to bear repetition.
  Classes::RegisterClass(Classes::TComponent::StaticClass());
  Classes::RegisterClass(TLumaroPrintSys3::StaticClass());
}

// The EReadError message of reading `bytes`, or "" when it read; checks the owner holds nothing
// new afterwards.
std::string ReadError(const std::string& bytes, TFindings& f) {
  RegisterFormClasses();
  Classes::TComponent owner(nullptr);
  try {
    // root is declared after owner and so is destroyed first. On success the empty string is
    // returned, which fails the callers' checks, as each expects a message. Exceptions of other
    // types pass through.
    std::unique_ptr<Classes::TComponent> root(Classes::ReadComponentText(bytes, &owner));
    return "";
  } catch (const Classes::EReadError& e) {
    f.Check(owner.ComponentCount() == 0, "a failed read left components behind");
    return e.Message().str();
  }
}

constexpr int DeepNesting = 100000;

std::string MakeDeepNesting() {
  std::string s = "object Form1: TComponent\n";
  // Counting from 1 allows for Form1, so there are 100,000 objects and as many end lines. Each
  // object has a line of its own, so nesting level n opens on line n.
  for (int i = 1; i < DeepNesting; ++i) s += "object TComponent\n";
  for (int i = 0; i < DeepNesting; ++i) s += "end\n";
  return s;
}
std::string VerifyDeepNesting(const std::string& bytes) {
  TFindings f;
  const std::string message = ReadError(bytes, f);
  // The first object past the limit is therefore on the line after it, in column 1 as nothing is
  // indented.
  const std::string expected = "line " + std::to_string(Classes::MaxFormNesting + 1) +
                               ", column 1: objects nested deeper than " + std::to_string(Classes::MaxFormNesting) +
                               " levels";
  f.Check(message == expected, "message \"" + message + "\", not \"" + expected + "\"");
  return f.Text();
}

std::string MakeUnterminatedString() {
  return "object Form1: TComponent\n  object L: TLumaroPrintSys3\n    BtnOK = 'Abbre\n  end\nend\n";
}
std::string VerifyUnterminatedString(const std::string& bytes) {
  TFindings f;
  const std::string message = ReadError(bytes, f);
  // Four blanks, BtnOK, a blank, '=' and a blank fill columns 1 to 12, so column 13 is the opening
  // quote, not the place where the line ends.
  f.Check(message.starts_with("line 3, column 13: ") && message.find("unterminated string") != std::string::npos,
          "message \"" + message + "\"");
  return f.Text();
}

std::string MakeMissingEnd() {
  return "object Form1: TComponent\n  object L: TLumaroPrintSys3\n    BtnOK = 'OK'\n  end\n";
}
std::string VerifyMissingEnd(const std::string& bytes) {
  TFindings f;
  const std::string message = ReadError(bytes, f);
  f.Check(message.starts_with("line 5, ") && message.find("end of input inside object") != std::string::npos,
          "message \"" + message + "\"");
  return f.Text();
}

std::string MakeHugeFormString() {
  std::string s = "object Form1: TComponent\n  object L: TLumaroPrintSys3\n    BtnOK = '";
  s.append(HugeLineBytes(), 'f');
  s += "'\n  end\nend\n";
  return s;
}
std::string VerifyHugeFormString(const std::string& bytes) {
  TFindings f;
  RegisterFormClasses();
  std::unique_ptr<Classes::TComponent> root(Classes::ReadComponentText(bytes, nullptr));
  // The count is tested before Components(0) is asked for, and the cast gives null for another
  // class. Either way the result is reported and the check of the string is skipped.
  const auto* l = root->ComponentCount() == 1 ? dynamic_cast<const TLumaroPrintSys3*>(root->Components(0)) : nullptr;
  f.Check(l != nullptr, "the nested component was not read");
  if (l) f.Check(l->BtnOK.Length() == HugeLineBytes() && AllBytes(l->BtnOK, 'f'), "the huge string did not load whole");
  return f.Text();
}

// A new case needs a builder, a checker and a row here; the span takes its length from the array.
const TAdversarialInput Inputs[] = {
    {"huge-value.ini", "a single 100 MB line as a key's value", TInputKind::TranslationFile, &MakeHugeValue,
     &VerifyHugeValue},
    {"huge-junk.ini", "a single 100 MB line without '=' in the section", TInputKind::TranslationFile, &MakeHugeJunk,
     &VerifyHugeJunk},
    {"million-keys.ini", "1,000,000 keys in the section (250,000 under sanitizers), a catalogue key last",
     TInputKind::TranslationFile, &MakeMillionKeys, &VerifyMillionKeys},
    {"blanks-after-key.ini", "a key followed by 40,000 spaces, with and without '='", TInputKind::TranslationFile,
     &MakeBlanksAfterKey, &VerifyBlanksAfterKey},
    {"equals-lines.ini", "40,000 lines of \"=\"", TInputKind::TranslationFile, &MakeEqualsLines, &VerifyEqualsLines},
    {"all-nul.ini", "1 MB of NUL bytes", TInputKind::TranslationFile, &MakeAllNul, &VerifyAllNul},
    {"cut-in-line.ini", "the German file cut inside a value half-way down", TInputKind::TranslationFile, &MakeCutInLine,
     &VerifyCutInLine},
    {"cut-in-header.ini", "a file cut inside its section line", TInputKind::TranslationFile, &MakeCutInHeader,
     &VerifyCutInHeader},
    {"deep-nesting.dfm", "form text nested 100,000 objects deep", TInputKind::FormText, &MakeDeepNesting,
     &VerifyDeepNesting},
    {"unterminated-string.dfm", "form text with an unterminated string", TInputKind::FormText, &MakeUnterminatedString,
     &VerifyUnterminatedString},
    {"missing-end.dfm", "form text missing its last `end`", TInputKind::FormText, &MakeMissingEnd, &VerifyMissingEnd},
    {"huge-string.dfm", "form text with a 100 MB string on one line", TInputKind::FormText, &MakeHugeFormString,
     &VerifyHugeFormString},
};

}  // namespace

std::span<const TAdversarialInput> AdversarialInputs() { return Inputs; }

// The __has_feature test is nested because a preprocessor without it could not parse the call in
// the same condition. Only the address sanitizer is looked for; a build with another one uses the
// full sizes.
bool SanitizerBuild() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// 16,777,216 or 104,857,600 bytes. Builders and checkers both call this, so the expected length
// follows the build.
std::size_t HugeLineBytes() { return SanitizerBuild() ? std::size_t{16} << 20 : std::size_t{100} << 20; }

}  // namespace Reliability
