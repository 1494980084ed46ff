#include "engine/exchange/Po.h"

#include "engine/check/Check.h"
#include "engine/codepage/CodePage.h"
#include "engine/support/Errors.h"

#include "LumaroPrintSys3Catalogue.h"
#include "SysUtils.h"

#include <gettext-po.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

// libgettextpo keeps a few bytes of every file it reads (its charset bookkeeping) for the
// lifetime of the process; they are not ours to free.
#if defined(__SANITIZE_ADDRESS__)
#define LUMARO_PS3_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMARO_PS3_ASAN 1
#endif
#endif
#ifdef LUMARO_PS3_ASAN
extern "C" const char* __lsan_default_suppressions() { return "leak:libgettextpo\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace Engine::Po {

using Engine::Errors::EToolError;
using Engine::Errors::ExitProblems;
using Engine::Errors::ExitUsage;
using Engine::Errors::Quoted;
using Engine::Exchange::TEntry;
using Engine::Exchange::TExchangeFile;

namespace {

// libgettextpo reads and writes only named files; a memory file gives it one without touching
// the disk.
class TMemoryFile {
 public:
  TMemoryFile() : FFd(::memfd_create("lumaro-ps3-po", MFD_CLOEXEC)) {
    if (FFd < 0) throw EToolError(std::string("cannot create a memory file: ") + std::strerror(errno), ExitProblems);
  }
  ~TMemoryFile() { ::close(FFd); }
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;

  std::string Name() const { return "/proc/self/fd/" + std::to_string(FFd); }

  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(FFd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw EToolError(std::string("cannot write a memory file: ") + std::strerror(errno), ExitProblems);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  std::string ReadAll() const {
    std::string out;
    char buffer[65536];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(FFd, buffer, sizeof buffer, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EToolError(std::string("cannot read a memory file: ") + std::strerror(errno), ExitProblems);
      if (n == 0) return out;
      out.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
  }

 private:
  int FFd;
};

// What libgettextpo reported during one call. Its handlers must not return on a fatal error, so a
// fatal one jumps back to the call; only plain data lives between the two.
struct TReport {
  bool Failed = false;
  std::size_t Line = 0;
  std::string Message;
  std::vector<std::size_t> DuplicateLines;
  bool Reading = false;  // po_file_read, not po_file_write
  std::jmp_buf* Fatal = nullptr;
};
thread_local TReport* CurrentReport = nullptr;

std::size_t LineOf(std::size_t lineno) { return lineno == static_cast<std::size_t>(-1) ? 0 : lineno; }

void OnError(int severity, po_message_t, const char*, std::size_t lineno, std::size_t, int, const char* text) {
  TReport& r = *CurrentReport;
  if (severity >= PO_SEVERITY_ERROR && !r.Failed) {
    r.Failed = true;
    r.Line = LineOf(lineno);
    r.Message = text ? text : "unknown error";
    while (!r.Message.empty() && r.Message.back() == '\n') r.Message.pop_back();
  }
  if (severity == PO_SEVERITY_FATAL_ERROR) std::longjmp(*r.Fatal, 1);
}

void OnError2(int severity, po_message_t message1, const char* file1, std::size_t line1, std::size_t column1,
              int multiline1, const char* text1, po_message_t, const char*, std::size_t, std::size_t, int,
              const char*) {
  // The one two-message error libgettextpo reports while reading is a second definition of a
  // message (its wording is libgettextpo's own, and may be translated): known by its kind.
  if (severity == PO_SEVERITY_ERROR && CurrentReport->Reading) {
    CurrentReport->DuplicateLines.push_back(LineOf(line1));
    return;
  }
  OnError(severity, message1, file1, line1, column1, multiline1, text1);
}

const po_xerror_handler Handler = {OnError, OnError2};

po_file_t ReadFile(const char* name, TReport& report) {
  std::jmp_buf fatal;
  report.Fatal = &fatal;
  report.Reading = true;
  CurrentReport = &report;
  po_file_t volatile file = nullptr;
  if (setjmp(fatal) == 0) file = po_file_read(name, &Handler);
  CurrentReport = nullptr;
  return file;
}

bool WriteFile(po_file_t file, const char* name, TReport& report) {
  std::jmp_buf fatal;
  report.Fatal = &fatal;
  CurrentReport = &report;
  volatile bool written = false;
  if (setjmp(fatal) == 0) written = po_file_write(file, name, &Handler) != nullptr;
  CurrentReport = nullptr;
  return written && !report.Failed;
}

struct TFileFree {
  void operator()(po_file_t f) const noexcept { po_file_free(f); }
};
using TFilePtr = std::unique_ptr<std::remove_pointer_t<po_file_t>, TFileFree>;

struct TIteratorFree {
  void operator()(po_message_iterator_t i) const noexcept { po_message_iterator_free(i); }
};
using TIteratorPtr = std::unique_ptr<std::remove_pointer_t<po_message_iterator_t>, TIteratorFree>;

std::string Field(const char* header, const char* name) {
  if (!header) return {};
  char* value = po_header_field(header, name);
  if (!value) return {};
  std::string out = value;
  std::free(value);
  return out;
}

// Where each msgctxt line, and each "#: [section]key" reference, of the file stands:
// libgettextpo keeps no line numbers of its own entries. Keys are plain names, so a context
// written as one literal without escapes suffices; any other form leaves the entry without a line.
struct TContextLine {
  std::size_t Line;
  std::string_view Key;  // the context, or the reference "[section]key": a view of the file's bytes
  bool Obsolete;
  bool Reference;
  std::size_t Offset;  // of the line's first byte
};

std::vector<TContextLine> ContextLines(std::string_view bytes) {
  std::vector<TContextLine> out;
  std::size_t line = 1;
  for (std::size_t at = 0; at <= bytes.size(); ++line) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view text = bytes.substr(at, end - at);
    const bool obsolete = text.starts_with("#~ ");
    if (obsolete) text.remove_prefix(3);
    if (text.starts_with("msgctxt \"")) {
      text.remove_prefix(9);
      const std::size_t close = text.find('"');
      if (close != std::string_view::npos && text.substr(0, close).find('\\') == std::string_view::npos)
        out.push_back({line, text.substr(0, close), obsolete, false, at});
    } else if (text.starts_with("#: ")) {
      for (std::size_t from = 3; from < text.size();) {
        std::size_t to = text.find(' ', from);
        if (to == std::string_view::npos) to = text.size();
        if (text[from] == '[') out.push_back({line, text.substr(from, to - from), obsolete, true, at});
        from = to + 1;
      }
    }
    at = end + 1;
  }
  return out;
}

// "[section]key" as translate-toolkit's ini2po names a text in a context or a reference: the
// section and the key, else nothing.
std::optional<std::pair<std::string, std::string>> SectionKey(std::string_view name) {
  const std::size_t close = name.find(']');
  if (!name.starts_with("[") || close == std::string_view::npos || close + 1 == name.size()) return std::nullopt;
  return std::pair{std::string(name.substr(1, close - 1)), std::string(name.substr(close + 1))};
}

bool IsComponentSection(std::string_view section) {
  return Sysutils::LowerCase(section) == Sysutils::LowerCase(Lumaroprintsys3::IniSection);
}

// The bytes libgettextpo is given: an obsolete entry whose key also has a live entry is blanked
// (line for line, so numbers stay), since libgettextpo would keep whichever comes first and drop
// the live one as a duplicate; it would never be imported or merged anyway.
std::optional<std::string> WithoutShadowingObsolete(std::string_view bytes, const std::vector<TContextLine>& contexts) {
  std::unordered_set<std::string_view> live;
  for (const TContextLine& c : contexts)
    if (!c.Obsolete && !c.Reference) live.insert(c.Key);
  std::optional<std::string> blanked;
  for (const TContextLine& c : contexts) {
    if (!c.Obsolete || c.Reference || !live.count(c.Key)) continue;
    if (!blanked) blanked.emplace(bytes);
    std::string& out = *blanked;
    // The entry's lines: the run of comment lines around its msgctxt line.
    auto lineStart = [&](std::size_t at) { return at == 0 ? 0 : out.rfind('\n', at - 1) + 1; };
    std::size_t first = c.Offset;
    while (first > 0) {
      const std::size_t previous = lineStart(first - 1);
      if (out[previous] != '#') break;
      first = previous;
    }
    std::size_t last = c.Offset;
    while (last < out.size() && out[last] == '#') {
      const std::size_t end = out.find('\n', last);
      last = end == std::string::npos ? out.size() : end + 1;
    }
    for (std::size_t i = first; i < last; ++i)
      if (out[i] != '\n') out[i] = ' ';
  }
  return blanked;
}

// A NUL in a text, as a byte or an escape (\0, \x00): libgettextpo would cut the text there.
void RefuseNul(std::string_view bytes, const std::string& path) {
  const bool anyNul = bytes.find('\0') != std::string_view::npos;
  std::size_t line = 1;
  for (std::size_t at = 0; at < bytes.size(); ++line) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view text = bytes.substr(at, end - at);
    bool nul = anyNul && text.find('\0') != std::string_view::npos;
    if (!text.starts_with("#") || text.starts_with("#~"))
      for (std::size_t i = text.find('\\'); !nul && i < text.size() - 1; i = text.find('\\', i)) {
        std::size_t j = i + 1;
        const bool hex = text[j] == 'x';
        if (hex) ++j;
        const std::size_t digits = j;
        bool zero = true;  // every digit so far is 0
        while (j < text.size() && j - digits < (hex ? 2u : 3u) &&
               (hex ? std::isxdigit(static_cast<unsigned char>(text[j])) != 0 : text[j] >= '0' && text[j] <= '7'))
          zero = text[j++] == '0' && zero;
        nul = j > digits && zero;
        i = j > digits ? j : i + 2;  // past the escape: its digits, or the byte after the backslash
      }
    if (nul)
      throw EToolError("cannot read PO file " + Quoted(path) + ": line " + std::to_string(line) +
                           ": a text holds a NUL character, which no text of the component can hold",
                       ExitUsage);
    at = end + 1;
  }
}

// The header fields WritePo sets itself; a file read keeps every other one.
bool IsOwnField(std::string_view name) {
  static constexpr std::string_view Own[] = {"Project-Id-Version", "Report-Msgid-Bugs-To",
                                             "POT-Creation-Date",  "PO-Revision-Date",
                                             "Last-Translator",    "Language-Team",
                                             "Language",           "MIME-Version",
                                             "Content-Type",       "Content-Transfer-Encoding",
                                             "X-Generator",        CodePageField};
  return std::find(std::begin(Own), std::end(Own), name) != std::end(Own);
}

// The charset name libgettextpo takes for "not declared".
constexpr std::string_view UnknownCharset = "CHARSET";

std::size_t CharsetEnd(std::string_view bytes, std::size_t at) {
  std::size_t end = at;
  while (end < bytes.size() && bytes[end] != '\\' && bytes[end] != '"' && bytes[end] != ';' && bytes[end] != ' ' &&
         bytes[end] != '\n')
    ++end;
  return end;
}

// Where the header entry (the entries before the first msgctxt or second msgid) names its charset
// in its Content-Type field: the offset of the name, else npos. Comments do not count.
std::size_t CharsetAt(std::string_view bytes) {
  std::size_t limit = bytes.find("\nmsgctxt");
  const std::size_t firstId = bytes.starts_with("msgid") ? 0 : bytes.find("\nmsgid");
  if (firstId != std::string_view::npos) limit = std::min(limit, bytes.find("\nmsgid", firstId + 1));
  const std::string_view header = bytes.substr(0, limit);
  for (std::size_t at = 0; (at = header.find("Content-Type:", at)) != std::string_view::npos; ++at) {
    const std::size_t lineStart = at == 0 ? 0 : header.rfind('\n', at - 1) + 1;
    if (header[lineStart] == '#') continue;
    const std::size_t fieldEnd = std::min(header.find("\\n", at), header.size());
    const std::size_t key = header.substr(0, fieldEnd).find("charset=", at);
    return key == std::string_view::npos ? std::string_view::npos : key + 8;
  }
  return std::string_view::npos;
}

void RequireUtf8(std::string_view bytes, const std::string& path, bool declared) {
  const std::size_t at = Engine::CodePage::FirstInvalidUtf8(bytes);
  if (at == std::string_view::npos) return;
  const auto line =
      1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  throw EToolError("cannot read PO file " + Quoted(path) + ": line " + std::to_string(line) + ": byte " +
                       Engine::Errors::ByteText(static_cast<unsigned char>(bytes[at])) + " is no valid UTF-8" +
                       (declared ? ", the charset its header names" : " (the header names no charset)"),
                   ExitUsage);
}

class TDecoder {
 public:
  TDecoder(const std::string& charset, const std::string& path) : FPath(path) {
    if (!charset.empty() && charset != "CHARSET" && !Engine::CodePage::IsUtf8Name(charset)) {
      FCharset = charset;
      FConverter = std::make_unique<Engine::CodePage::TConverter>(charset, "UTF-8");
    }
  }

  std::string operator()(const char* text, const TEntry& entry) const {
    if (!text) return {};
    const std::string_view in = text;
    if (!FConverter) {
      // The file's bytes are UTF-8, but an escape (\xCF, \317) can still stand for any byte.
      if (Engine::CodePage::FirstInvalidUtf8(in) != std::string_view::npos)
        throw EToolError("cannot read PO file " + Quoted(FPath) +
                             (entry.Line ? ": line " + std::to_string(entry.Line) : std::string()) +
                             (entry.Key.empty() ? std::string() : ", key " + Engine::Check::EscapedText(entry.Key)) +
                             ": an escape stands for a byte that is no valid UTF-8",
                         ExitUsage);
      return std::string(in);
    }
    std::string out;
    if (!FConverter->Run(in, out).Ok)
      throw EToolError("cannot read PO file " + Quoted(FPath) +
                           (entry.Line ? ": line " + std::to_string(entry.Line) : std::string()) +
                           (entry.Key.empty() ? std::string() : ", key " + entry.Key) + ": the text is no valid " +
                           FCharset + ", the charset its header names",
                       ExitUsage);
    return out;
  }

 private:
  std::string FPath;
  std::string FCharset;
  std::unique_ptr<Engine::CodePage::TConverter> FConverter;
};

}  // namespace

TExchangeFile ReadPo(std::string_view bytes, const std::string& path) {
  TMemoryFile memory;
  // libgettextpo reads a file in a multi-byte charset one character at a time through iconv, which
  // is most of its time. UTF-8 never puts an ASCII byte inside a character, so a UTF-8 file is
  // checked here in one pass and handed over as a file of unknown charset, which it reads as bytes.
  const bool bom = bytes.starts_with("\xEF\xBB\xBF");
  if (bom) bytes.remove_prefix(3);
  const std::size_t at = CharsetAt(bytes);
  const std::string_view charset =
      at == std::string_view::npos ? std::string_view() : bytes.substr(at, CharsetEnd(bytes, at) - at);
  const bool declared = !charset.empty() && charset != UnknownCharset;
  if (bom && declared && !Engine::CodePage::IsUtf8Name(charset))
    throw EToolError("cannot read PO file " + Quoted(path) +
                         ": it starts with a UTF-8 byte-order mark, but its header "
                         "names the charset " +
                         Engine::Errors::Shown(charset),
                     ExitUsage);
  RefuseNul(bytes, path);
  const std::vector<TContextLine> contexts = ContextLines(bytes);
  const std::optional<std::string> unshadowed = WithoutShadowingObsolete(bytes, contexts);
  const std::string_view given = unshadowed ? std::string_view(*unshadowed) : bytes;
  // A file that names no charset is taken as UTF-8 too, as every tool writes them today.
  if (!declared) {
    RequireUtf8(given, path, false);
    memory.Write(given);
  } else if (Engine::CodePage::IsUtf8Name(charset)) {
    RequireUtf8(given, path, true);
    const std::size_t end = CharsetEnd(bytes, at);
    memory.Write(given.substr(0, at));
    memory.Write(UnknownCharset);
    memory.Write(given.substr(end));
  } else {
    memory.Write(given);
  }
  TReport report;
  TFilePtr file(ReadFile(memory.Name().c_str(), report));
  if (report.Failed || !file)
    throw EToolError("cannot read PO file " + Quoted(path) +
                         (report.Line ? ": line " + std::to_string(report.Line) : std::string()) + ": " +
                         (report.Message.empty() ? std::string("not a PO file") : report.Message),
                     ExitUsage);

  TExchangeFile out;
  const char* header = po_file_domain_header(file.get(), nullptr);
  // The charset found above, which decided how the file was checked, is the one it is decoded from.
  const TDecoder decode(std::string(charset), path);
  const TEntry none;
  out.Language = decode(Field(header, "Language").c_str(), none);
  out.CodePage = decode(Field(header, CodePageField).c_str(), none);
  out.LastTranslator = decode(Field(header, "Last-Translator").c_str(), none);
  out.LanguageTeam = decode(Field(header, "Language-Team").c_str(), none);
  out.RevisionDate = decode(Field(header, "PO-Revision-Date").c_str(), none);
  if (header) {
    const std::string text = decode(header, none);
    for (std::size_t from = 0; from < text.size();) {
      std::size_t end = text.find('\n', from);
      if (end == std::string::npos) end = text.size();
      const std::string_view line = std::string_view(text).substr(from, end - from);
      const std::size_t colon = line.find(':');
      if (!line.empty() && !(colon != std::string_view::npos && IsOwnField(line.substr(0, colon))))
        out.OtherHeaderFields.emplace_back(line);
      from = end + 1;
    }
  }

  std::unordered_map<std::string_view, std::size_t> firstLines[2][2];  // [obsolete][reference]
  for (const TContextLine& c : contexts) firstLines[c.Obsolete][c.Reference].try_emplace(c.Key, c.Line);
  auto firstLine = [&](std::string_view key, bool obsolete, bool reference) -> std::size_t {
    const auto& lines = firstLines[obsolete][reference];
    const auto it = lines.find(key);
    return it == lines.end() ? 0 : it->second;
  };

  {
    // The entries' room at once: grown by doubling, a file's 1096 entries would take and touch
    // twice their size in copies.
    std::size_t messages = 0;
    const TIteratorPtr count(po_message_iterator(file.get(), nullptr));
    while (po_next_message(count.get())) ++messages;
    out.Entries.reserve(messages);
  }
  const TIteratorPtr it(po_message_iterator(file.get(), nullptr));
  while (po_message_t m = po_next_message(it.get())) {
    const char* id = po_message_msgid(m);
    if (!po_message_msgctxt(m) && id && !*id) {  // the header
      if (!po_message_is_obsolete(m)) out.HeaderComments = decode(po_message_comments(m), none);
      continue;
    }
    TEntry e;
    e.Obsolete = po_message_is_obsolete(m) != 0;
    // The key: the context, else each "[section]key" reference (ini2po's form) once more.
    std::vector<std::pair<std::string, bool>> names;  // name, from a reference
    if (const char* ctxt = po_message_msgctxt(m)) {
      names.emplace_back(ctxt, false);
    } else {
      for (int i = 0; po_filepos_t pos = po_message_filepos(m, i); ++i)
        if (const char* named = po_filepos_file(pos); named && SectionKey(named)) names.emplace_back(named, true);
      if (names.empty()) names.emplace_back("", false);
    }
    e.Fuzzy = po_message_is_fuzzy(m) != 0;
    e.Plural = po_message_msgid_plural(m) != nullptr;
    e.PascalFormat = po_message_is_format(m, "object-pascal-format") != 0;
    for (const auto& [name, reference] : names) {
      TEntry x = e;
      x.Line = name.empty() ? 0 : firstLine(name, x.Obsolete, reference);
      TEntry where;  // the key is not known to be text yet
      where.Line = x.Line;
      x.Key = decode(name.c_str(), where);
      x.Source = decode(id, x);
      x.Target = decode(po_message_msgstr(m), x);
      x.PreviousSource = decode(po_message_prev_msgid(m), x);
      x.Note = decode(po_message_extracted_comments(m), x);
      x.Comments = decode(po_message_comments(m), x);
      while (!x.Note.empty() && x.Note.back() == '\n') x.Note.pop_back();
      if (const auto sectionKey = SectionKey(x.Key)) {
        if (IsComponentSection(sectionKey->first)) {
          x.Key = sectionKey->second;
        } else {
          x.ForeignKey = x.Key;
          x.Key.clear();
        }
      }
      out.Entries.push_back(std::move(x));
    }
  }

  for (const std::size_t line : report.DuplicateLines) {
    // The duplicate's own msgctxt line is the last one before the line reported.
    const TContextLine* own = nullptr;
    for (const TContextLine& c : contexts)
      if (c.Line <= line) own = &c;
    Engine::Exchange::TDuplicate d;
    d.Line = own ? own->Line : line;
    if (own) {
      d.Key = decode(std::string(own->Key).c_str(), none);
      if (const auto sectionKey = SectionKey(d.Key)) d.Key = sectionKey->second;
      d.FirstLine = firstLine(own->Key, own->Obsolete, own->Reference);
    }
    out.Duplicates.push_back(std::move(d));
  }
  return out;
}

std::string PoDate() {
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    const long long value = std::strtoll(epoch, &end, 10);
    if (end && !*end) now = static_cast<std::time_t>(value);
  }
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M+0000", &utc);
  return text;
}

std::string WritePo(const TExchangeFile& in) {
  const std::string date = PoDate();
  std::string header = "Project-Id-Version: LumaroPrintSys3 " LUMARO_PS3_VERSION "\n";
  header += "Report-Msgid-Bugs-To: \n";
  header += "POT-Creation-Date: " + date + "\n";
  header += "PO-Revision-Date: " + (in.RevisionDate.empty() ? date : in.RevisionDate) + "\n";
  header += "Last-Translator: " + in.LastTranslator + "\n";
  header += "Language-Team: " + in.LanguageTeam + "\n";
  header += "Language: " + in.Language + "\n";
  header += "MIME-Version: 1.0\n";
  header += "Content-Type: text/plain; charset=UTF-8\n";
  header += "Content-Transfer-Encoding: 8bit\n";
  header += "X-Generator: lumaro-ps3 " LUMARO_PS3_VERSION "\n";
  header += std::string(CodePageField) + ": " + in.CodePage + "\n";
  for (const std::string& field : in.OtherHeaderFields) header += field + "\n";

  const TFilePtr file(po_file_create());
  {
    const TIteratorPtr it(po_message_iterator(file.get(), nullptr));
    po_message_t head = po_message_create();
    po_message_set_msgid(head, "");
    po_message_set_msgstr(head, header.c_str());
    if (!in.HeaderComments.empty()) po_message_set_comments(head, in.HeaderComments.c_str());
    po_message_insert(it.get(), head);
    for (const TEntry& e : in.Entries) {
      po_message_t m = po_message_create();
      po_message_set_msgctxt(m, e.Key.c_str());
      po_message_set_msgid(m, e.Source.c_str());
      po_message_set_msgstr(m, e.Target.c_str());
      if (!e.Note.empty()) po_message_set_extracted_comments(m, e.Note.c_str());
      if (!e.Comments.empty()) po_message_set_comments(m, e.Comments.c_str());
      if (!e.PreviousSource.empty()) po_message_set_prev_msgid(m, e.PreviousSource.c_str());
      if (e.PascalFormat) po_message_set_format(m, "object-pascal-format", 1);
      po_message_set_fuzzy(m, e.Fuzzy ? 1 : 0);
      po_message_set_obsolete(m, e.Obsolete ? 1 : 0);
      po_message_insert(it.get(), m);
    }
  }
  TMemoryFile memory;
  TReport report;
  if (!WriteFile(file.get(), memory.Name().c_str(), report))
    throw EToolError(
        "cannot write the PO file: " + (report.Message.empty() ? std::string("unknown error") : report.Message),
        ExitProblems);
  return memory.ReadAll();
}

}  // namespace Engine::Po
