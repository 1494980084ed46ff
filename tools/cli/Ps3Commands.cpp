#include "Ps3Commands.h"

#include "Dxpsdialogs.h"
#include "Ps3Areas.h"
#include "FileIO.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "Ps3Check.h"
#include "Ps3CodePage.h"
#include "Ps3Errors.h"
#include "Ps3IniScan.h"
#include "Streaming.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>

#include <sys/stat.h>

namespace Ps3commands {

using Lumaroprintsys3::CatalogueAreas;
using Lumaroprintsys3::CatalogueEntries;
using Lumaroprintsys3::TCatalogueEntry;
using Lumaroprintsys3::TLumaroPrintSys3;
using Ps3errors::EToolError;
using Ps3errors::ExitClean;
using Ps3errors::ExitProblems;
using Ps3errors::ExitUsage;
using Ps3errors::Quoted;
using System::AnsiString;

namespace {

std::unique_ptr<TLumaroPrintSys3> NewComponent() { return std::make_unique<TLumaroPrintSys3>(nullptr); }

std::size_t DifferingTexts(const TLumaroPrintSys3& component, const std::vector<AnsiString>& defaults) {
  std::size_t n = 0;
  for (const TCatalogueEntry& e : CatalogueEntries()) n += component.*e.Text == defaults[static_cast<std::size_t>(e.Position - 1)] ? 0u : 1u;
  return n;
}

void WriteOut(std::string_view bytes) { std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }

// Why the component would read nothing of this translation file, or empty.
std::string UnreadableEncoding(std::string_view content) {
  if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF"))
    return "the file is UTF-16: convert it first with lumaro-ps3 convert --from UTF-16 --to WINDOWS-1252";
  if (content.find('\0') != std::string_view::npos) return "not a text file (it holds NUL bytes)";
  if (content.starts_with("\xEF\xBB\xBF"))
    return "the file starts with a UTF-8 byte-order mark, so its section header is not recognised: convert it first "
           "with lumaro-ps3 convert --from UTF-8 --to WINDOWS-1252";
  return {};
}

// A translation file the component will read, else EToolError naming the file.
void RequireReadableTranslation(const std::string& path, std::string_view verb) {
  const std::string content = ReadInput(path);
  const std::string why = UnreadableEncoding(content);
  if (!why.empty()) throw EToolError("cannot " + std::string(verb) + " " + Quoted(path) + ": " + why, ExitProblems);
}

// A text for display: UTF-8, in double quotes, control characters escaped as a translation file
// writes them.
std::string ShowValue(const Ps3codepage::TCodePage& cp, std::string_view bytes) {
  std::string out = "\"";
  for (const char ch : cp.ToUtf8(bytes)) {
    switch (ch) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += ch;
    }
  }
  return out + "\"";
}

struct TPosition {
  std::size_t Line = 1;
  std::size_t Column = 1;
  std::size_t LineStart = 0;  // byte offset in the UTF-8 text
};

// Line and column (in characters) of byte `offset` of the UTF-8 `text`.
TPosition PositionIn(std::string_view text, std::size_t offset) {
  TPosition p;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++p.Line;
      p.Column = 1;
      p.LineStart = i + 1;
    } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++p.Column;
    }
  }
  return p;
}

// ", key K" when the line holding `p` in the UTF-8 `text` is a key line whose key ends before it.
std::string KeyAt(std::string_view text, const TPosition& p, std::size_t offset) {
  std::size_t end = p.LineStart;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  const std::vector<Ps3iniscan::TIniLine> line = Ps3iniscan::ScanLines(text.substr(p.LineStart, end - p.LineStart));
  if (line.empty() || line.front().Kind != Ps3iniscan::TLineKind::Key) return {};
  const std::size_t keyEnd =
      static_cast<std::size_t>(line.front().Name.data() - text.data()) + line.front().Name.size();
  if (keyEnd > offset) return ", in a key";
  return ", key " + std::string(line.front().Name);
}

void CollectComponents(Classes::TComponent& c, std::vector<TLumaroPrintSys3*>& found) {
  if (c.ClassType().InheritsFrom(TLumaroPrintSys3::StaticClass())) found.push_back(static_cast<TLumaroPrintSys3*>(&c));
  for (int i = 0; i < c.ComponentCount(); ++i) CollectComponents(*c.Components(i), found);
}

}  // namespace

std::vector<AnsiString> DefaultTexts() {
  const auto component = NewComponent();
  std::vector<AnsiString> texts;
  texts.reserve(Lumaroprintsys3::CatalogueSize);
  for (const TCatalogueEntry& e : CatalogueEntries()) texts.push_back(component.get()->*e.Text);
  return texts;
}

std::string ReadInput(const std::string& path) {
  std::optional<AnsiString> bytes = Fileio::ReadWholeFile(path);
  if (!bytes) throw EToolError(Fileio::OpenErrorMessage(path, ENOENT), ExitUsage);
  return std::move(bytes->str());
}

int Template(const std::optional<std::string>& outPath, bool force) {
  const AnsiString text = NewComponent()->SaveToString();
  if (!outPath) {
    WriteOut(text);
    return ExitClean;
  }
  struct stat st;
  if (!force && ::stat(outPath->c_str(), &st) == 0)
    throw EToolError("cannot write template " + Quoted(*outPath) +
                         ": the file exists (lumaro-ps3 update adds missing keys to it; --force replaces it)",
                     ExitUsage);
  Fileio::ReplaceFileAtomically(*outPath, text.str());
  return ExitClean;
}

int Check(const std::string& path, bool json, const std::string& codePage) {
  const Ps3codepage::TCodePage cp(codePage);
  const std::string content = ReadInput(path);
  const std::vector<AnsiString> defaults = DefaultTexts();
  const Ps3check::TCheckReport report = Ps3check::CheckTranslation(path, content, cp, defaults);
  WriteOut(json ? Ps3check::FormatJson(report) : Ps3check::FormatText(report));
  return report.Findings.empty() ? ExitClean : ExitProblems;
}

int Update(const std::string& path) {
  const std::string content = ReadInput(path);
  const std::string why = UnreadableEncoding(content);
  if (!why.empty()) throw EToolError("cannot update " + Quoted(path) + ": " + why, ExitProblems);
  std::size_t missing = 0;
  {
    const Ps3iniscan::TIniScan scan(content);
    for (const TCatalogueEntry& e : CatalogueEntries())
      missing += scan.ReadKey(Lumaroprintsys3::IniSection, e.IniKey) ? 0u : 1u;
  }
  const auto component = NewComponent();
  component->LoadFromFile(path);
  component->SaveToFile(path);
  if (missing == 0)
    std::cout << path << ": complete, no key added\n";
  else
    std::cout << path << ": " << missing << (missing == 1 ? " missing key" : " missing keys") << " added, "
              << Lumaroprintsys3::CatalogueSize - missing << " kept\n";
  return ExitClean;
}

int Apply(const std::string& path, const std::optional<std::string>& dialog, const std::string& codePage,
          const std::optional<std::string>& area, bool all) {
  std::vector<const Dxpsdialogs::TDialogView*> views;
  if (dialog) {
    const Dxpsdialogs::TDialogView* view = Dxpsdialogs::FindDialog(*dialog);
    if (!view) {
      std::string names;
      for (const Dxpsdialogs::TDialogView& v : Dxpsdialogs::Dialogs())
        names += (names.empty() ? "" : ", ") + std::string(v.Name);
      throw EToolError("unknown dialog " + Quoted(*dialog) + ": the dialogs are " + names, ExitUsage);
    }
    views.push_back(view);
  } else if (area) {
    views = Ps3areas::WindowsOfArea(Ps3areas::FindArea(*area));
  } else if (all) {
    for (const Dxpsdialogs::TDialogView& v : Dxpsdialogs::Dialogs()) views.push_back(&v);
  } else {
    for (const char* name : {"print", "pagesetup", "zoom"}) views.push_back(Dxpsdialogs::FindDialog(name));
  }
  const Ps3codepage::TCodePage cp(codePage);
  RequireReadableTranslation(path, "apply");

  std::vector<AnsiString> before;
  for (const Dxpsdialogs::TDialogView* v : views) before.push_back(v->Render());
  const auto component = NewComponent();
  component->LoadFromFile(path);
  component->Connect();
  const std::vector<AnsiString> defaults = DefaultTexts();
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (i) std::cout << '\n';
    std::cout << "The " << views[i]->Name << " " << Dxpsdialogs::KindName(views[i]->Kind)
              << " as the library shows it:\n"
              << cp.ToUtf8(before[i]);
    std::cout << "After applying " << path << ":\n" << cp.ToUtf8(views[i]->Render());
  }
  std::cout << path << ": " << DifferingTexts(*component, defaults) << " of " << Lumaroprintsys3::CatalogueSize
            << " texts differ from the library's own\n";
  return ExitClean;
}

int Convert(const std::string& from, const std::string& to, const std::string& in,
            const std::optional<std::string>& outPath) {
  Ps3codepage::TConverter decode(from, "UTF-8");
  Ps3codepage::TConverter encode("UTF-8", to);
  const std::string input = ReadInput(in);
  const std::string failed = "cannot convert " + Quoted(in) + " from " + from + " to " + to + ": ";

  std::string text;
  const Ps3codepage::TConverter::TResult decoded = decode.Run(input, text);
  const std::size_t bom = std::string_view(text).starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (!decoded.Ok) {
    const std::string_view shown = std::string_view(text).substr(bom);
    const TPosition p = PositionIn(shown, shown.size());
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(input[decoded.FailOffset]));
    throw EToolError(failed + "line " + std::to_string(p.Line) + ", column " + std::to_string(p.Column) +
                         KeyAt(shown, p, shown.size()) +
                         (decoded.Incomplete ? ": the file ends inside a character of " + from
                                             : ": byte " + std::string(hex) + " is no valid " + from + " input") +
                         "; nothing written",
                     ExitProblems);
  }
  text.erase(0, bom);

  std::string output;
  const Ps3codepage::TConverter::TResult encoded = encode.Run(text, output);
  if (!encoded.Ok) {
    const TPosition p = PositionIn(text, encoded.FailOffset);
    throw EToolError(failed + "line " + std::to_string(p.Line) + ", column " + std::to_string(p.Column) +
                         KeyAt(text, p, encoded.FailOffset) + ": " +
                         Ps3codepage::DescribeCharacter(std::string_view(text).substr(encoded.FailOffset)) + " has no equivalent in " + to +
                         "; nothing written",
                     ExitProblems);
  }
  if (outPath)
    Fileio::ReplaceFileAtomically(*outPath, output);
  else
    WriteOut(output);
  return ExitClean;
}

int FormShow(const std::string& path, const std::string& codePage) {
  const Ps3codepage::TCodePage cp(codePage);
  std::unique_ptr<Classes::TComponent> root;
  try {
    root.reset(Classes::ReadComponentFile(path, nullptr));
  } catch (const Classes::EReadError& e) {
    // The message begins "PATH: line L, column C: ..."; quote the path as our messages do.
    std::string_view why = e.Message().str();
    if (why.starts_with(path + ": ")) why.remove_prefix(path.size() + 2);
    throw EToolError("cannot read form " + Quoted(path) + ": " + std::string(why), ExitUsage);
  }
  std::vector<TLumaroPrintSys3*> found;
  CollectComponents(*root, found);
  if (found.empty()) {
    std::cout << path << ": the form holds no TLumaroPrintSys3\n";
    return ExitProblems;
  }
  const std::vector<AnsiString> defaults = DefaultTexts();
  for (const TLumaroPrintSys3* c : found) {
    const std::string name = c->Name().IsEmpty() ? c->ClassName().str() : c->Name().str();
    const std::string where = c == root.get()
                                  ? std::string("the form's root")
                                  : "in " + (root->Name().IsEmpty() ? root->ClassName().str() : root->Name().str());
    std::cout << path << ": " << name << " (" << (c->Name().IsEmpty() ? std::string() : c->ClassName().str() + " ")
              << where << ") "
              << (c->Connected() ? "connects when the form is loaded (Connected = True)"
                                 : "does not connect when the form is loaded (Connected = False): its texts reach the "
                                   "library only when the program calls Connect")
              << '\n';
    for (const TCatalogueEntry& e : CatalogueEntries())
      if (c->*e.Text != defaults[e.Position - 1])
        std::cout << "  " << e.Property << " = " << ShowValue(cp, (c->*e.Text).str()) << '\n';
    std::cout << path << ": " << name << (c->Connected() ? " applies " : " holds ") << DifferingTexts(*c, defaults)
              << " of " << Lumaroprintsys3::CatalogueSize << " texts different from the defaults\n";
  }
  return ExitClean;
}

int FormFromIni(const std::string& iniPath, const std::optional<std::string>& outPath) {
  RequireReadableTranslation(iniPath, "make a form of");
  const auto root = std::make_unique<Classes::TComponent>(nullptr);
  root->SetName("Form1");
  auto* component = new TLumaroPrintSys3(root.get());
  component->SetName("LumaroPrintSys31");
  component->LoadFromFile(iniPath);
  component->SetConnected(true);
  if (!outPath) {
    WriteOut(Classes::WriteComponentText(*root));
    return ExitClean;
  }
  Classes::WriteComponentFile(*root, *outPath);
  std::cout << *outPath << ": Form1 holding LumaroPrintSys31 (Connected = True) with "
            << DifferingTexts(*component, DefaultTexts()) << " of " << Lumaroprintsys3::CatalogueSize
            << " texts different from the defaults\n";
  return ExitClean;
}

int Catalogue(bool tsv) {
  const auto entries = CatalogueEntries();
  std::vector<const char*> areaOf(entries.size() + 1);
  for (const auto& a : CatalogueAreas())
    for (std::size_t p = a.First; p <= a.Last; ++p) areaOf[p] = a.Heading;
  if (tsv) {
    std::string out = "position\tproperty\tresource_identifier\tini_key\tarea\n";
    for (const TCatalogueEntry& e : entries)
      out += std::to_string(e.Position) + '\t' + e.Property + '\t' + e.ResourceIdentifier + '\t' +
             std::string(e.IniKey) + '\t' + areaOf[e.Position] + '\n';
    WriteOut(out);
    return ExitClean;
  }
  const std::string head[] = {"Position", "Property", "Resource identifier", "INI key", "Area"};
  std::size_t width[4] = {head[0].size(), head[1].size(), head[2].size(), head[3].size()};
  for (const TCatalogueEntry& e : entries) {
    width[0] = std::max(width[0], std::to_string(e.Position).size());
    width[1] = std::max(width[1], std::string_view(e.Property).size());
    width[2] = std::max(width[2], std::string_view(e.ResourceIdentifier).size());
    width[3] = std::max(width[3], e.IniKey.size());
  }
  auto pad = [](std::string s, std::size_t w) { return s + std::string(w - s.size(), ' '); };
  auto row = [&](const std::string& pos, const std::string& prop, const std::string& res, const std::string& key,
                 const std::string& area) {
    return std::string(width[0] - pos.size(), ' ') + pos + "  " + pad(prop, width[1]) + "  " + pad(res, width[2]) +
           "  " + pad(key, width[3]) + "  " + area + "\n";
  };
  std::string out = row(head[0], head[1], head[2], head[3], head[4]);
  for (const TCatalogueEntry& e : entries)
    out += row(std::to_string(e.Position), e.Property, e.ResourceIdentifier, std::string(e.IniKey), areaOf[e.Position]);
  WriteOut(out);
  return ExitClean;
}

}  // namespace Ps3commands
