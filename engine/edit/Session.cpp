/*
 * Keeps one translation file in memory for the browser editor and answers the page's requests in
 * JSON. Page reads the file again and sets FContent and FRevision; Check and Save pass their edits
 * through Prepare, which encodes them and compares the page's revision with FRevision. Check then
 * has Report examine a copy with the edits written in, while Save writes them to the file and
 * stores the new content and revision. Page, Check, Save and Revision take FLock, which is not
 * recursive, so none may call another; the private helpers rely on the caller holding it.
 */
#include "engine/edit/Session.h"

#include "engine/check/Check.h"
#include "engine/check/Readable.h"
#include "engine/edit/Page.h"
#include "engine/preview/Fit.h"
#include "engine/preview/Preview.h"
#include "engine/support/Errors.h"
#include "engine/support/Input.h"
#include "engine/support/Json.h"

#include "FileIO.h"
#include "IniFiles.h"
#include "IniLines.h"
#include "LumaroPrintSys3Catalogue.h"
#include "StringList.h"
#include "SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <sys/random.h>

namespace Engine::Edit {

using Engine::Errors::EToolError;
using Engine::Errors::ExitProblems;
using Engine::Errors::Quoted;
using Engine::Errors::Shown;
using Lumaroprintsys3::CatalogueEntries;
using Lumaroprintsys3::TCatalogueEntry;

namespace {

// Built on the first call and never freed, so it lasts as long as the process. It holds pointers
// into the catalogue, not copies, and finds a key by its exact spelling only; std::less<> lets a
// string_view be looked up without making a string.
const std::map<std::string, const TCatalogueEntry*, std::less<>>& EntryOfKey() {
  static const auto* keys = [] {
    auto* m = new std::map<std::string, const TCatalogueEntry*, std::less<>>;
    for (const TCatalogueEntry& e : CatalogueEntries()) (*m)[std::string(e.IniKey)] = &e;
    return m;
  }();
  return *keys;
}

}  // namespace

// The "conflict" key is written only when set, so a plain error body holds "error" alone.
TAnswer ErrorAnswer(int status, const std::string& message, bool conflict) {
  Engine::Json::TJsonWriter w;
  w.BeginObject();
  w.Key("error");
  w.String(Shown(message));
  if (conflict) {
    w.Key("conflict");
    w.Number(1);
  }
  w.EndObject();
  return {status, w.Text()};
}

namespace {

// Steps from sequence to sequence by the length found. The 0 for an invalid one must be caught
// before the addition, or the loop would stand still. Empty text passes.
bool IsUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = Engine::CodePage::Utf8SequenceAt(text, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

// Whatever is neither Translated nor Equal comes out as "missing".
const char* StateName(Engine::Check::TTextState s) {
  return s == Engine::Check::TTextState::Translated ? "translated"
         : s == Engine::Check::TTextState::Equal    ? "equal"
                                                    : "missing";
}

// `content` with `edits` (already in the file's code page) written into it, as the component's
// load reads a string and its save writes keys.
std::string WithEdits(std::string_view content, const std::vector<std::pair<std::string, std::string>>& edits) {
  // Without edits the content goes back byte for byte, so the check sees the file as it is and not
  // as the INI document would lay it out.
  if (edits.empty()) return std::string(content);
  // The document is filled from the lines and UpdateFile is not called, so the edits stay in
  // memory.
  Inifiles::TMemIniFile document("");
  Classes::TStringList lines;
  lines.SetText(System::AnsiString(content));
  document.SetStrings(lines);
  for (const auto& [key, value] : edits) document.WriteString(Lumaroprintsys3::IniSection, key, value);
  document.GetStrings(lines);
  return lines.Text().str();
}

}  // namespace

std::string RevisionOf(std::string_view content) {
  // A change detector with the length, not a secret: the page only hands it back.
  char text[48];
  // Content of 300 bytes gives "12c-" and then the hash, so two contents share a revision only
  // when both length and hash agree. std::hash promises equal values only within one run, so
  // revisions of different runs cannot be compared.
  std::snprintf(text, sizeof text, "%zx-%zx", content.size(), std::hash<std::string_view>{}(content));
  return text;
}

std::string NewToken() {
  unsigned char bytes[32];
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on at the offset reached. Any other failure throws, and no partly filled secret is returned.
  for (std::size_t got = 0; got < sizeof bytes;) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EToolError(std::string("cannot make the address's secret: ") + std::strerror(errno), ExitProblems);
    got += static_cast<std::size_t>(n);
  }
  // Two digits for each byte, with the leading zero kept (10 gives "0a"), so the result is always
  // 64 characters long.
  std::string out;
  for (const unsigned char b : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

int PreferredPort(const std::string& path) {
  std::error_code ec;
  // Resolving the path first gives "a.ini" and "./a.ini" the same port. If that fails, the path is
  // hashed as it was given.
  const std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
  const std::string name = ec ? path : full.string();
  // The hash is spelled out because std::hash may differ between runs. Its unsigned arithmetic
  // wraps at 32 bits, and the cast keeps bytes above 127 from being sign-extended where char is
  // signed.
  std::uint32_t h = 2166136261u;
  for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  // The result lies between 49152 and 65151. Two files can get the same port, so it is a first
  // choice and not a reservation.
  return 49152 + static_cast<int>(h % 16000u);
}

// What Prepare makes of the edits: when it answers 200, each edit is in exactly one of the two
// lists. After a 400 they may be partly filled, and the callers drop them.
struct TEditSession::TPrepared {
  std::vector<std::pair<std::string, std::string>> Accepted;  // key, text in the code page
  struct TRefused {
    std::string Key, Reason, Kept;  // Kept: the text without the characters the code page lacks
  };
  std::vector<TRefused> Refused;
};

// The encoding is tested before the content is stored, so a session that was constructed holds
// readable content and the revision belonging to it.
TEditSession::TEditSession(const std::string& path, const std::string& codePage)
    : FPath(path),
      FCodePage(std::make_unique<Engine::CodePage::TCodePage>(codePage)),
      FEncoder(std::make_unique<Engine::CodePage::TConverter>("UTF-8", codePage)),
      FDefaults(Engine::Readable::DefaultTexts()) {
  const Engine::Input::TInput in = Engine::Input::ReadInput(path, Engine::Input::TInputUse::Replace);
  const std::string why = Engine::Readable::UnreadableEncoding(in.Bytes);
  if (!why.empty()) throw EToolError("cannot edit " + Quoted(path) + ": " + why, ExitProblems);
  FContent = in.Bytes;
  FRevision = RevisionOf(FContent);
}

TEditSession::~TEditSession() = default;

// Only a to z are changed, whatever the locale: "cp1252" becomes "CP1252".
std::string TEditSession::ShownCodePage() const {
  std::string name = FCodePage->Name();
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// Returns a copy made under the lock, since Page or Save on another thread may replace the string.
std::string TEditSession::Revision() {
  const std::lock_guard<std::mutex> hold(FLock);
  return FRevision;
}

std::string TEditSession::Page() {
  const std::lock_guard<std::mutex> hold(FLock);
  // The stored content changes only after both the read and the encoding test succeed; a throw
  // leaves the earlier content and revision in force. Once a changed file is stored, pages loaded
  // before it get a 409 from Prepare.
  const Engine::Input::TInput in = Engine::Input::ReadInput(FPath, Engine::Input::TInputUse::Replace);
  const std::string why = Engine::Readable::UnreadableEncoding(in.Bytes);
  if (!why.empty()) throw EToolError("cannot edit " + Quoted(FPath) + ": " + why, ExitProblems);
  FContent = in.Bytes;
  FRevision = RevisionOf(FContent);

  const Inifiles::TIniLines scan(FContent);
  Engine::Json::TJsonWriter w;
  w.BeginObject();
  w.Key("revision");
  w.String(FRevision);
  w.Key("file");
  w.String(Shown(FPath));
  w.Key("storage");
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(FPath), ec);
  w.String(Shown(ec ? FPath : full.string()));
  w.Key("codePage");
  w.String(Shown(ShownCodePage()));
  w.Key("texts");
  w.BeginArray();
  // Position counts from 1, so the text at position 1 has its default in FDefaults[0].
  for (const TCatalogueEntry& e : CatalogueEntries()) {
    w.BeginObject();
    w.Key("key");
    w.String(std::string(e.IniKey));
    w.Key("english");
    w.String(FCodePage->ToUtf8(FDefaults[e.Position - 1].str()));
    w.Key("value");
    // A key absent from the file gives null, while a key with nothing after it gives an empty
    // string; the page can tell the two apart.
    if (const Inifiles::TIniLine* line = scan.ReadKey(Lumaroprintsys3::IniSection, e.IniKey))
      w.String(FCodePage->ToUtf8(line->Value));
    else
      w.Null();
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  Engine::Check::TCheckReport report;
  return Engine::Preview::PreviewPageOf(FPath, FContent, *FCodePage, FDefaults, report,
                                        Engine::EditPage::EditorParts(Engine::Preview::EscapeScriptJson(w.Text())));
}

// Answers 200 with an empty body when the caller may go on, otherwise the answer to send. The
// edits are tested before the revision, so a bad edit gives 400 even from an outdated page. A text
// the code page cannot hold is no error here: Check reports it, Save refuses it.
TAnswer TEditSession::Prepare(std::string_view revision, const std::vector<TEdit>& edits, TPrepared& out) {
  // Holds views of the keys in `edits`, which outlive the set.
  std::set<std::string_view> seen;
  for (const TEdit& e : edits) {
    if (!EntryOfKey().count(e.Key)) return ErrorAnswer(400, "no catalogue key: " + Quoted(e.Key));
    if (!seen.insert(e.Key).second) return ErrorAnswer(400, "the key " + e.Key + " is given twice");
    // Tested before the conversion, so that the steps below can move by whole characters.
    if (!IsUtf8(e.Value)) return ErrorAnswer(400, "the text of " + e.Key + " is no UTF-8");
    std::string bytes;
    const Engine::CodePage::TConverter::TResult r = FEncoder->Run(e.Value, bytes);
    if (r.Ok) {
      out.Accepted.emplace_back(e.Key, std::move(bytes));
      continue;
    }
    // The text without every character the code page lacks: what the page keeps of the typing.
    std::string kept = e.Value.substr(0, r.FailOffset);
    // Skips the failing character, converts the rest and keeps the part before the next failure.
    // For "a中b" in a code page without 中: FailOffset is 1 and `kept` starts as "a"; `at` moves 3
    // bytes to 4, the rest converts, `end` is 5 and `kept` becomes "ab". FailOffset counts from
    // the start of the piece converted, hence the added `at`. Two lacking characters in a row give
    // an empty piece, and the next round skips the second.
    for (std::size_t at = r.FailOffset; at < e.Value.size();) {
      at += std::max<std::size_t>(1, Engine::CodePage::Utf8SequenceAt(e.Value, at));
      std::string ignored;
      const Engine::CodePage::TConverter::TResult next = FEncoder->Run(std::string_view(e.Value).substr(at), ignored);
      const std::size_t end = next.Ok ? e.Value.size() : at + next.FailOffset;
      kept += e.Value.substr(at, end - at);
      at = end;
    }
    // The reason names the first lacking character only, though `kept` has lost them all.
    out.Refused.push_back({e.Key,
                           Engine::CodePage::DescribeCharacter(std::string_view(e.Value).substr(r.FailOffset)) +
                               " has no equivalent in " + Shown(ShownCodePage()) + ", the code page of this file",
                           std::move(kept)});
  }
  // Compares with the content in memory; whether the disk still matches it is tested by Save
  // alone.
  if (revision != FRevision)
    return ErrorAnswer(
        409, Shown(FPath) + " changed since this page was loaded (another editor, or lumaro-ps3 update); reload it",
        true);
  return {200, {}};
}

// `content` already has the accepted edits in it, but the revision answered is FRevision, that of
// the stored content, since the page's next request must name that one.
TAnswer TEditSession::Report(std::string_view content, const TPrepared& prepared,
                             const std::vector<std::string>& stateKeys) {
  Engine::Check::TCheckReport report = Engine::Check::CheckTranslation(FPath, content, *FCodePage, FDefaults);
  // The estimate of check --fit, for the texts being edited only: the page measures them all.
  std::map<std::string, std::vector<std::string>> estimates;
  // Keys are compared without regard to letter case, and the message is filed under the edit's
  // key, which Prepare has found in the catalogue.
  for (const Engine::Check::TFinding& f : Engine::Fit::TooWide(content, *FCodePage))
    for (const auto& [key, bytes] : prepared.Accepted)
      if (Sysutils::LowerCase(f.Key) == Sysutils::LowerCase(key)) estimates[key].push_back(f.Message);

  // Both hold pointers into report.Findings, which must not change until the answer is written.
  // Findings with no key, or with one the catalogue lacks, go to `loose`.
  std::map<std::string, std::vector<const Engine::Check::TFinding*>> byKey;
  std::vector<const Engine::Check::TFinding*> loose;
  std::map<std::string, std::string> keyOfLower;
  for (const TCatalogueEntry& e : CatalogueEntries()) keyOfLower[Sysutils::LowerCase(e.IniKey)] = std::string(e.IniKey);
  for (const Engine::Check::TFinding& f : report.Findings) {
    const auto at = f.Key.empty() ? keyOfLower.end() : keyOfLower.find(Sysutils::LowerCase(f.Key));
    if (at == keyOfLower.end())
      loose.push_back(&f);
    else
      byKey[at->second].push_back(&f);
  }
  auto message = [](const Engine::Check::TFinding& f) {
    return (f.Line ? "line " + std::to_string(f.Line) + ": " : std::string()) + f.Message;
  };

  Engine::Json::TJsonWriter w;
  w.BeginObject();
  w.Key("revision");
  w.String(FRevision);
  w.Key("total");
  w.BeginObject();
  const std::pair<const char*, std::size_t> counts[] = {{"texts", report.Total.Texts},
                                                        {"translated", report.Total.Translated},
                                                        {"equal", report.Total.Equal},
                                                        {"missing", report.Total.Missing},
                                                        {"empty", report.Total.Empty}};
  for (const auto& [name, n] : counts) {
    w.Key(name);
    w.Number(n);
  }
  w.EndObject();
  w.Key("findings");
  // Counts single findings, while "problemTexts" counts keys: two findings on one key and a loose
  // one give 3 and 1.
  w.Number(report.Findings.size());
  w.Key("problemTexts");
  w.Number(byKey.size());
  w.Key("problems");
  w.BeginObject();
  for (const auto& [key, found] : byKey) {
    w.Key(key);
    w.BeginArray();
    for (const Engine::Check::TFinding* f : found) w.String(message(*f));
    w.EndArray();
  }
  w.EndObject();
  w.Key("estimates");
  w.BeginObject();
  for (const auto& [key, found] : estimates) {
    w.Key(key);
    w.BeginArray();
    for (const std::string& m : found) w.String(m);
    w.EndArray();
  }
  w.EndObject();
  w.Key("states");
  w.BeginObject();
  // The set merges the keys asked for with those edited, so a key in both is written once. A
  // refused edit has a state here only if its key is in `stateKeys`.
  std::set<std::string> stated(stateKeys.begin(), stateKeys.end());
  for (const auto& [key, bytes] : prepared.Accepted) stated.insert(key);
  for (const std::string& key : stated) {
    w.Key(key);
    // The result of find is used untested: Check has looked up `stateKeys` and Prepare the edited
    // keys. A new caller must do the same.
    w.String(StateName(report.States[EntryOfKey().find(key)->second->Position - 1]));
  }
  w.EndObject();
  w.Key("refused");
  w.BeginObject();
  for (const TPrepared::TRefused& r : prepared.Refused) {
    w.Key(r.Key);
    w.BeginObject();
    w.Key("reason");
    w.String(r.Reason);
    w.Key("kept");
    w.String(r.Kept);
    w.EndObject();
  }
  w.EndObject();
  w.Key("loose");
  w.BeginArray();
  for (const Engine::Check::TFinding* f : loose) w.String(message(*f));
  w.EndArray();
  w.EndObject();
  return {200, w.Text()};
}

TAnswer TEditSession::Check(std::string_view revision, const std::vector<TEdit>& edits,
                            const std::vector<std::string>& stateKeys) {
  // Neither FContent nor FRevision changes here, so each check starts from the stored content and
  // needs the full set of edits, not just the latest.
  const std::lock_guard<std::mutex> hold(FLock);
  for (const std::string& key : stateKeys)
    if (!EntryOfKey().count(key)) return ErrorAnswer(400, "no catalogue key: " + Quoted(key));
  TPrepared prepared;
  if (TAnswer bad = Prepare(revision, edits, prepared); bad.Status != 200) return bad;
  return Report(WithEdits(FContent, prepared.Accepted), prepared, stateKeys);
}

TAnswer TEditSession::Save(std::string_view revision, const std::vector<TEdit>& edits) {
  const std::lock_guard<std::mutex> hold(FLock);
  TPrepared prepared;
  if (TAnswer bad = Prepare(revision, edits, prepared); bad.Status != 200) return bad;
  // One refused text stops the whole save, so the file never receives a part of the edits.
  if (!prepared.Refused.empty())
    return ErrorAnswer(422, "cannot save " + prepared.Refused.front().Key + ": " + prepared.Refused.front().Reason +
                                "; nothing written");
  if (prepared.Accepted.empty()) return ErrorAnswer(400, "nothing to save");
  // The document is read first, then the file compared with what the page was made from: a
  // change by anybody else after the page loaded is found, and nothing is written over it. The
  // save lock, held from the read to the write, keeps another save from coming in between.
  const auto saveLock = Engine::Input::LockForReplacing(FPath);
  // With the two reads swapped, a change made between them would slip into `document` after the
  // comparison had passed, and be saved without the page knowing of it.
  Inifiles::TMemIniFile document(FPath);
  const std::optional<System::AnsiString> onDisk = Fileio::ReadWholeFile(FPath);
  // A file that can no longer be read is answered like a changed one.
  if (!onDisk || onDisk->str() != FContent)
    return ErrorAnswer(
        409,
        Shown(FPath) +
            " changed on disk since this page was loaded (another editor, or lumaro-ps3 update); nothing "
            "was written: reload to see it, your edits are kept",
        true);
  for (const auto& [key, bytes] : prepared.Accepted) document.WriteString(Lumaroprintsys3::IniSection, key, bytes);
  Engine::Input::Saving(FPath, [&] { document.UpdateFile(); });
  Classes::TStringList written;  // exactly the bytes UpdateFile wrote
  document.GetStrings(written);
  // Taken from the document rather than read back from disk, so that a write by another program
  // just after this one still shows as a change at the next save.
  FContent = written.Text().str();
  FRevision = RevisionOf(FContent);
  // Called with FLock and the save lock still held: the callback must not call Page, Check, Save
  // or Revision, which would lock FLock a second time.
  if (FOnSave)
    FOnSave(Shown(FPath) + ": saved " + std::to_string(prepared.Accepted.size()) +
            (prepared.Accepted.size() == 1 ? " text" : " texts"));
  Engine::Json::TJsonWriter w;
  w.BeginObject();
  w.Key("revision");
  w.String(FRevision);
  w.Key("saved");
  w.Number(prepared.Accepted.size());
  w.EndObject();
  return {200, w.Text()};
}

}  // namespace Engine::Edit
