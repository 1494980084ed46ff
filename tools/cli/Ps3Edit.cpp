/*
 * Edits one INI translation file through a page served on the loopback addresses until a signal
 * stops it. Edit builds a session, which holds the file's bytes and their revision, and a server
 * around it; a request passes Guard and then reaches the session as a page load, a check or a
 * save. Check and save share Prepare, which validates and encodes the texts; a check reports on a
 * result built in memory, a save writes the file and takes a new revision. One mutex guards the
 * session's content and revision. Bind must precede Address and Run, because the port enters both
 * address and request tests.
 */
#include "Ps3Edit.h"

#include "FileIO.h"
#include "IniFiles.h"
#include "LumaroPrintSys3Catalogue.h"
#include "Ps3Check.h"
#include "Ps3Commands.h"
#include "Ps3EditPage.h"
#include "Ps3Errors.h"
#include "Ps3Fit.h"
#include "Ps3IniScan.h"
#include "Ps3Input.h"
#include "Ps3Json.h"
#include "Ps3Preview.h"
#include "StringList.h"
#include "SysUtils.h"

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include <pthread.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>

// posix_spawnp takes the child's environment as an argument; OpenInBrowser hands on this process's
// own.
extern char** environ;

namespace Ps3edit {

using Lumaroprintsys3::CatalogueEntries;
using Lumaroprintsys3::TCatalogueEntry;
using Ps3errors::EToolError;
using Ps3errors::ExitProblems;
using Ps3errors::Quoted;
using Ps3errors::Shown;

namespace {

constexpr const char* DefaultCodePage = "windows-1252";

// No page sends more than its 1096 texts; this is far above that and far below harm.
constexpr std::size_t MaxRequestBytes = std::size_t{4} << 20;

// Built once on first use, which the language makes thread-safe for a static local, and never
// freed, so request threads can use it until the process ends. The values point at the catalogue's
// entries, which must therefore stay where they are. Lookup is exact, case included.
const std::map<std::string, const TCatalogueEntry*, std::less<>>& EntryOfKey() {
  static const auto* keys = [] {
    auto* m = new std::map<std::string, const TCatalogueEntry*, std::less<>>;
    for (const TCatalogueEntry& e : CatalogueEntries()) (*m)[std::string(e.IniKey)] = &e;
    return m;
  }();
  return *keys;
}

// Builds the JSON body of a failure: {"error": ...}, plus "conflict": 1 when the file or revision
// has moved on. The member is left out otherwise, so its presence alone tells the page that a
// reload is needed.
TAnswer Error(int status, const std::string& message, bool conflict = false) {
  Ps3json::TJsonWriter w;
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

// Steps over one whole sequence at a time; a length of 0 marks bytes that form no sequence and
// ends the scan. Empty text passes.
bool IsUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = Ps3codepage::Utf8SequenceAt(text, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

// Any state other than Translated and Equal comes out as "missing".
const char* StateName(Ps3check::TTextState s) {
  return s == Ps3check::TTextState::Translated ? "translated" : s == Ps3check::TTextState::Equal ? "equal" : "missing";
}

// `content` with `edits` (already in the file's code page) written into it, as the component's
// load reads a string and its save writes keys.
std::string WithEdits(std::string_view content, const std::vector<std::pair<std::string, std::string>>& edits) {
  // Without edits the bytes come back as they are, not passed through the INI document, so a check
  // with nothing changed judges exactly what was read.
  if (edits.empty()) return std::string(content);
  // The empty name goes with no file: the content comes in through SetStrings and leaves through
  // GetStrings, and UpdateFile is not called, so a check leaves the disk alone.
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
  // Size and hash in hexadecimal: 255 bytes of content give "ff-" and then the hash. With a 64-bit
  // size_t that is at most 16 + 1 + 16 characters and the terminator, 34 of the 48 bytes.
  std::snprintf(text, sizeof text, "%zx-%zx", content.size(), std::hash<std::string_view>{}(content));
  return text;
}

// Returns 32 random bytes as 64 lower-case hex digits, which can stand in an address and in a
// cookie without escaping.
std::string NewToken() {
  unsigned char bytes[32];
  for (std::size_t got = 0; got < sizeof bytes;) {
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on from what it has got. Any other error throws, since a partly filled buffer must not
    // become a token.
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EToolError(std::string("cannot make the address's secret: ") + std::strerror(errno), ExitProblems);
    got += static_cast<std::size_t>(n);
  }
  std::string out;
  for (const unsigned char b : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

// Derives the port from the file's path, so the same file is offered at the same port on the next
// run if that port is free. The path is made absolute and canonical first, which gives "a.ini" and
// "./a.ini" one port; if that fails, the path is hashed as given.
int PreferredPort(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
  const std::string name = ec ? path : full.string();
  std::uint32_t h = 2166136261u;
  for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  // The remainder is 0 to 15999, so the port lies between 49152 and 65151, inside the dynamic
  // range. A hash of 16005 gives 49157.
  return 49152 + static_cast<int>(h % 16000u);
}

// What Prepare makes of a request. Once it succeeds, each edit stands in exactly one of the two
// lists: Accepted if the code page can hold the whole text, Refused if not.
struct TEditSession::TPrepared {
  std::vector<std::pair<std::string, std::string>> Accepted;  // key, text in the code page
  struct TRefused {
    std::string Key, Reason, Kept;  // Kept: the text without the characters the code page lacks
  };
  std::vector<TRefused> Refused;
};

// Reads the file at once and throws if its encoding cannot be edited, so Edit fails before it
// opens a port. The bytes read become the base for the first revision.
TEditSession::TEditSession(const std::string& path, const std::string& codePage)
    : FPath(path),
      FCodePage(std::make_unique<Ps3codepage::TCodePage>(codePage)),
      FEncoder(std::make_unique<Ps3codepage::TConverter>("UTF-8", codePage)),
      FDefaults(Ps3commands::DefaultTexts()) {
  const Ps3input::TInput in = Ps3input::ReadInput(path, Ps3input::TInputUse::Replace);
  const std::string why = Ps3commands::UnreadableEncoding(in.Bytes);
  if (!why.empty()) throw EToolError("cannot edit " + Quoted(path) + ": " + why, ExitProblems);
  FContent = in.Bytes;
  FRevision = RevisionOf(FContent);
}

TEditSession::~TEditSession() = default;

std::string TEditSession::ShownCodePage() const {
  std::string name = FCodePage->Name();
  // Changes ASCII letters only, whatever the locale: "windows-1252" becomes "WINDOWS-1252".
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// Returns a copy made under the lock, since Page and Save may replace the revision from another
// server thread.
std::string TEditSession::Revision() {
  const std::lock_guard<std::mutex> hold(FLock);
  return FRevision;
}

// Reads the file again on each load, so a reload takes in changes made outside. If the content
// differs, pages loaded earlier hold an outdated revision, and Prepare answers their next request
// with 409.
std::string TEditSession::Page() {
  const std::lock_guard<std::mutex> hold(FLock);
  const Ps3input::TInput in = Ps3input::ReadInput(FPath, Ps3input::TInputUse::Replace);
  const std::string why = Ps3commands::UnreadableEncoding(in.Bytes);
  if (!why.empty()) throw EToolError("cannot edit " + Quoted(FPath) + ": " + why, ExitProblems);
  // Content and revision are replaced together and only after the encoding test, so a file that
  // fails it leaves the session's earlier state in place. All that follows uses these bytes, which
  // keeps revision, values and preview in step.
  FContent = in.Bytes;
  FRevision = RevisionOf(FContent);

  const Ps3iniscan::TIniScan scan(FContent);
  Ps3json::TJsonWriter w;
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
  for (const TCatalogueEntry& e : CatalogueEntries()) {
    w.BeginObject();
    w.Key("key");
    w.String(std::string(e.IniKey));
    w.Key("english");
    // Position counts from 1 and FDefaults from 0, hence the minus one: the entry at position 1
    // takes FDefaults[0]. The default texts are in the code page too and need converting for JSON.
    w.String(FCodePage->ToUtf8(FDefaults[e.Position - 1].str()));
    w.Key("value");
    // A key that is absent from the file gives null, while a key with an empty value gives an
    // empty string, so the page can tell the two apart.
    if (const Ps3iniscan::TIniLine* line = scan.ReadKey(Lumaroprintsys3::IniSection, e.IniKey))
      w.String(FCodePage->ToUtf8(line->Value));
    else
      w.Null();
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  Ps3check::TCheckReport report;
  return Ps3commands::PreviewPageOf(FPath, FContent, *FCodePage, FDefaults, report,
                                    Ps3editpage::EditorParts(Ps3preview::EscapeScriptJson(w.Text())));
}

// Validates the edits and converts them to the file's code page. Status 200 with an empty body
// means go on; any other answer is final, and `out` may then be half filled. The caller must hold
// FLock, as FRevision and FEncoder are used here. A text the code page cannot hold is no error at
// this point: it goes to Refused, which Check reports and Save turns into 422.
TAnswer TEditSession::Prepare(std::string_view revision, const std::vector<TEdit>& edits, TPrepared& out) {
  // Holds views of the keys in `edits`, not copies, so `edits` must not change during the loop.
  std::set<std::string_view> seen;
  for (const TEdit& e : edits) {
    if (!EntryOfKey().count(e.Key)) return Error(400, "no catalogue key: " + Quoted(e.Key));
    if (!seen.insert(e.Key).second) return Error(400, "the key " + e.Key + " is given twice");
    if (!IsUtf8(e.Value)) return Error(400, "the text of " + e.Key + " is no UTF-8");
    std::string bytes;
    const Ps3codepage::TConverter::TResult r = FEncoder->Run(e.Value, bytes);
    if (r.Ok) {
      out.Accepted.emplace_back(e.Key, std::move(bytes));
      continue;
    }
    // The text without every character the code page lacks: what the page keeps of the typing.
    std::string kept = e.Value.substr(0, r.FailOffset);
    // Each turn skips the character that failed, then keeps the run up to the next failure. With a
    // three-byte character X that the code page lacks, "aXbXc" fails at 1; `at` becomes 4, the
    // rest fails at offset 1, so "b" is kept; `at` goes from 5 to 8 and "c" converts to the end,
    // giving "abc". The step of at least 1 guarantees that the loop ends.
    for (std::size_t at = r.FailOffset; at < e.Value.size();) {
      at += std::max<std::size_t>(1, Ps3codepage::Utf8SequenceAt(e.Value, at));
      std::string ignored;
      const Ps3codepage::TConverter::TResult next = FEncoder->Run(std::string_view(e.Value).substr(at), ignored);
      const std::size_t end = next.Ok ? e.Value.size() : at + next.FailOffset;
      kept += e.Value.substr(at, end - at);
      at = end;
    }
    out.Refused.push_back({e.Key,
                           Ps3codepage::DescribeCharacter(std::string_view(e.Value).substr(r.FailOffset)) +
                               " has no equivalent in " + Shown(ShownCodePage()) + ", the code page of this file",
                           std::move(kept)});
  }
  // Compared last, so a malformed edit gets its 400 even from an outdated page. If two pages are
  // open and one saves a change, the other still sends the old revision and is stopped here.
  if (revision != FRevision)
    return Error(409,
                 Shown(FPath) + " changed since this page was loaded (another editor, or lumaro-ps3 update); reload it",
                 true);
  return {200, {}};
}

// Checks `content`, the file as it would be with the edits, and writes the result as JSON. The
// caller holds FLock and has made sure that every key in `stateKeys` is in the catalogue.
TAnswer TEditSession::Report(std::string_view content, const TPrepared& prepared,
                             const std::vector<std::string>& stateKeys) {
  Ps3check::TCheckReport report = Ps3check::CheckTranslation(FPath, content, *FCodePage, FDefaults);
  // The estimate of check --fit, for the texts being edited only: the page measures them all.
  std::map<std::string, std::vector<std::string>> estimates;
  for (const Ps3check::TFinding& f : Ps3fit::TooWide(content, *FCodePage))
    for (const auto& [key, bytes] : prepared.Accepted)
      if (Sysutils::LowerCase(f.Key) == Sysutils::LowerCase(key)) estimates[key].push_back(f.Message);

  // Both containers hold pointers into report.Findings, so that vector must not change until the
  // JSON is written.
  std::map<std::string, std::vector<const Ps3check::TFinding*>> byKey;
  std::vector<const Ps3check::TFinding*> loose;
  std::map<std::string, std::string> keyOfLower;
  for (const TCatalogueEntry& e : CatalogueEntries()) keyOfLower[Sysutils::LowerCase(e.IniKey)] = std::string(e.IniKey);
  for (const Ps3check::TFinding& f : report.Findings) {
    // Leads a finding's key back to the catalogue's spelling. Findings without a key, or with one
    // the catalogue lacks, go to `loose`, so none is dropped.
    const auto at = f.Key.empty() ? keyOfLower.end() : keyOfLower.find(Sysutils::LowerCase(f.Key));
    if (at == keyOfLower.end())
      loose.push_back(&f);
    else
      byKey[at->second].push_back(&f);
  }
  auto message = [](const Ps3check::TFinding& f) {
    return (f.Line ? "line " + std::to_string(f.Line) + ": " : std::string()) + f.Message;
  };

  Ps3json::TJsonWriter w;
  w.BeginObject();
  w.Key("revision");
  // The revision of the stored content, not of the edited text: a check saves nothing, so the page
  // goes on with the revision it has.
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
  // Counts every finding, while "problemTexts" counts catalogue keys that have at least one. Two
  // findings on one key and one without a key give 3 findings, 1 problem text and 1 loose entry.
  // The width estimates are in neither number.
  w.Number(report.Findings.size());
  w.Key("problemTexts");
  w.Number(byKey.size());
  w.Key("problems");
  w.BeginObject();
  for (const auto& [key, found] : byKey) {
    w.Key(key);
    w.BeginArray();
    for (const Ps3check::TFinding* f : found) w.String(message(*f));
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
  // The set merges the keys asked for with those just edited, so a key named in both is written
  // once. A refused text appears only if its key was asked for, and then with the state it has
  // without that edit.
  std::set<std::string> stated(stateKeys.begin(), stateKeys.end());
  for (const auto& [key, bytes] : prepared.Accepted) stated.insert(key);
  for (const std::string& key : stated) {
    w.Key(key);
    // The find result is used without a test. That holds because Check has looked up each state
    // key and Prepare each accepted one; a new caller must do the same.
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
  for (const Ps3check::TFinding* f : loose) w.String(message(*f));
  w.EndArray();
  w.EndObject();
  return {200, w.Text()};
}

// Tries the edits on FContent without saving them. That is the content as last loaded or saved, so
// a change made on disk since then shows up at the next page load or save, not here.
TAnswer TEditSession::Check(std::string_view revision, const std::vector<TEdit>& edits,
                            const std::vector<std::string>& stateKeys) {
  const std::lock_guard<std::mutex> hold(FLock);
  for (const std::string& key : stateKeys)
    if (!EntryOfKey().count(key)) return Error(400, "no catalogue key: " + Quoted(key));
  TPrepared prepared;
  if (TAnswer bad = Prepare(revision, edits, prepared); bad.Status != 200) return bad;
  return Report(WithEdits(FContent, prepared.Accepted), prepared, stateKeys);
}

// All or nothing: a single refused text stops the whole save before the file is touched. FLock is
// taken first and the file's save lock second.
TAnswer TEditSession::Save(std::string_view revision, const std::vector<TEdit>& edits) {
  const std::lock_guard<std::mutex> hold(FLock);
  TPrepared prepared;
  if (TAnswer bad = Prepare(revision, edits, prepared); bad.Status != 200) return bad;
  if (!prepared.Refused.empty())
    return Error(422, "cannot save " + prepared.Refused.front().Key + ": " + prepared.Refused.front().Reason +
                          "; nothing written");
  if (prepared.Accepted.empty()) return Error(400, "nothing to save");
  // The document is read first, then the file compared with what the page was made from: a
  // change by anybody else after the page loaded is found, and nothing is written over it. The
  // save lock, held from the read to the write, keeps another save from coming in between.
  const auto saveLock = Ps3input::LockForReplacing(FPath);
  Inifiles::TMemIniFile document(FPath);
  const std::optional<System::AnsiString> onDisk = Fileio::ReadWholeFile(FPath);
  // Compares the full bytes, not the revision, so no hash collision can hide a change. A file that
  // could not be read counts as changed.
  if (!onDisk || onDisk->str() != FContent)
    return Error(409,
                 Shown(FPath) +
                     " changed on disk since this page was loaded (another editor, or lumaro-ps3 update); nothing "
                     "was written: reload to see it, your edits are kept",
                 true);
  for (const auto& [key, bytes] : prepared.Accepted) document.WriteString(Lumaroprintsys3::IniSection, key, bytes);
  Ps3input::Saving(FPath, [&] { document.UpdateFile(); });
  Classes::TStringList written;  // exactly the bytes UpdateFile wrote
  document.GetStrings(written);
  // Reached only if saving did not throw, so after a failed write the session keeps the old
  // content and revision. Taking over the written bytes lets the next save pass the comparison
  // with the disk.
  FContent = written.Text().str();
  FRevision = RevisionOf(FContent);
  // Called with FLock held: a callback that called Page, Revision, Check or Save would block on
  // the mutex.
  if (FOnSave)
    FOnSave(Shown(FPath) + ": saved " + std::to_string(prepared.Accepted.size()) +
            (prepared.Accepted.size() == 1 ? " text" : " texts"));
  Ps3json::TJsonWriter w;
  w.BeginObject();
  w.Key("revision");
  w.String(FRevision);
  w.Key("saved");
  w.Number(prepared.Accepted.size());
  w.EndObject();
  return {200, w.Text()};
}

// ---- The server ----

struct TEditServer::TImpl {
  TEditSession& Session;
  std::string Token;
  int Port = 0;
  httplib::Server V4, V6;
  bool HasV6 = false;

  TImpl(TEditSession& session, std::string token) : Session(session), Token(std::move(token)) {}

  std::string CookieName() const { return "lumaro-ps3-" + std::to_string(Port); }

  // Comparison in time independent of where the texts first differ.
  static bool SameSecret(std::string_view a, std::string_view b) {
    // Unequal lengths return at once. For equal lengths each pair's differing bits are gathered in
    // `d`: 'a' against 'b' sets 3, and no later pair can clear it.
    if (a.size() != b.size()) return false;
    unsigned char d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
    return d == 0;
  }

  // Looks through every Cookie header and returns the first match, or an empty string, which Guard
  // refuses because it never equals a real token. From "a=1; lumaro-ps3-50000=ff" on port 50000 it
  // returns "ff". The "=" in `wanted` keeps a longer name with the same beginning from matching.
  std::string CookieToken(const httplib::Request& req) const {
    const std::string wanted = CookieName() + "=";
    for (std::size_t n = 0; n < req.get_header_value_count("Cookie"); ++n) {
      const std::string cookies = req.get_header_value("Cookie", n);
      for (std::size_t at = 0; at < cookies.size();) {
        std::size_t end = cookies.find(';', at);
        if (end == std::string::npos) end = cookies.size();
        std::string_view one = std::string_view(cookies).substr(at, end - at);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        if (one.starts_with(wanted)) return std::string(one.substr(wanted.size()));
        at = end + 1;
      }
    }
    return {};
  }

  static void Refuse(httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    res.set_content(why + "\n", "text/plain; charset=utf-8");
  }

  // The hosts this server answers to: the loopback addresses with its port, never a name that
  // some DNS could point here.
  bool OwnHost(const std::string& host) const {
    const std::string port = ":" + std::to_string(Port);
    return host == "127.0.0.1" + port || host == "[::1]" + port;
  }

  // Runs before routing, on every request. The order is host, token, then origin and form type for
  // methods that may change something. Handled sends the response as filled in here; Unhandled
  // lets the request go on to its route.
  httplib::Server::HandlerResponse Guard(const httplib::Request& req, httplib::Response& res) const {
    const std::string host = req.get_header_value("Host");
    if (req.get_header_value_count("Host") != 1 || !OwnHost(host)) {
      Refuse(res, 421, "this server answers only to 127.0.0.1:" + std::to_string(Port));
      return httplib::Server::HandlerResponse::Handled;
    }
    const bool tokenInAddress = req.method == "GET" && req.path == "/" && req.has_param("token");
    // A token parameter on the start address takes the cookie's place entirely, so a wrong one is
    // refused even when the browser holds a valid cookie.
    const std::string given = tokenInAddress ? req.get_param_value("token") : CookieToken(req);
    if (!SameSecret(given, Token)) {
      Refuse(res, 403, "the address's token is missing or wrong: open the address lumaro-ps3 edit printed");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method != "GET" && req.method != "HEAD") {
      // A state-changing request from the page itself, never from another site's page.
      if (req.get_header_value_count("Origin") != 1 || req.get_header_value("Origin") != "http://" + host) {
        Refuse(res, 403, "a request from another origin");
        return httplib::Server::HandlerResponse::Handled;
      }
      if (!req.is_multipart_form_data()) {
        Refuse(res, 415, "the page sends form data");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    if (tokenInAddress) {
      // The token moves into a cookie of this origin, and the address in the bar loses it.
      res.set_header("Set-Cookie", CookieName() + "=" + Token + "; HttpOnly; SameSite=Strict; Path=/");
      // 303 makes the browser fetch "/" anew with GET; that request carries the cookie and no
      // parameter, so it passes Guard and gets the page.
      res.set_redirect("/", 303);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  static void Answer(httplib::Response& res, const TAnswer& a) {
    res.status = a.Status;
    res.set_content(a.Json, "application/json; charset=utf-8");
  }

  // The form fields "revision", "t.KEY" (one per text) and "state" (keys whose states are wanted),
  // or 400.
  static bool Fields(const httplib::Request& req, std::string& revision, std::vector<TEdit>& edits,
                     std::vector<std::string>& stateKeys, TAnswer& bad) {
    bool haveRevision = false;
    for (const auto& [name, field] : req.files) {
      if (!field.filename.empty()) {
        bad = Error(400, "a file in the request");
        return false;
      }
      // Only the first revision is taken; a second one matches no branch and ends as an unknown
      // field.
      if (name == "revision" && !haveRevision) {
        revision = field.content;
        haveRevision = true;
      } else if (name == "state") {
        stateKeys.push_back(field.content);
      } else if (name.starts_with("t.")) {
        edits.push_back({name.substr(2), field.content});
      } else {
        bad = Error(400, "an unknown field " + Quoted(name));
        return false;
      }
    }
    if (!haveRevision) bad = Error(400, "the request names no revision");
    return haveRevision;
  }

  // Called for each of the two servers, so they behave alike. It has to run before Bind, because
  // the socket options are applied when the socket is made.
  void Setup(httplib::Server& s) {
    // Each server gets its own pool of four threads and takes ownership of the pool. Handlers can
    // therefore run at the same time, which is why the session locks.
    s.new_task_queue = [] { return new httplib::ThreadPool(4); };
    s.set_payload_max_length(MaxRequestBytes);
    // The library's default also sets SO_REUSEPORT, which lets a second session of the same file bind
    // its port and take half of this page's requests; SO_REUSEADDR alone still allows a restart on the
    // port at once.
    s.set_socket_options([](socket_t sock) {
      const int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    s.set_read_timeout(10, 0);
    s.set_tcp_nodelay(true);
    s.set_keep_alive_max_count(1000);  // an answer is one write: no wait for the peer's acknowledgement
    // no-store makes a reload ask the server again instead of showing a stored page. The policy
    // starts from nothing and admits only inline script and style, images from here and
    // connections back to this server.
    s.set_default_headers({{"Cache-Control", "no-store"},
                           {"X-Content-Type-Options", "nosniff"},
                           {"Referrer-Policy", "no-referrer"},
                           {"X-Frame-Options", "DENY"},
                           {"Content-Security-Policy",
                            "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                            "connect-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; "
                            "frame-ancestors 'none'"}});
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) { return Guard(req, res); });
    // Turns an exception from a handler, such as Page on a file that can no longer be read, into a
    // 500 with the same JSON shape as other errors. The catch-all keeps the general message for
    // exceptions that carry no text.
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
      std::string why = "unexpected failure";
      try {
        std::rethrow_exception(ep);
      } catch (const std::exception& e) {
        why = e.what();
      } catch (...) {
      }
      Answer(res, Error(500, why));
    });
    s.Get("/", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(Session.Page(), "text/html; charset=utf-8");
    });
    // Gives the revision held in memory and does not read the file, so it shows saves and page
    // loads in this session but not a change that only the disk has.
    s.Get("/api/ping", [this](const httplib::Request&, httplib::Response& res) {
      Ps3json::TJsonWriter w;
      w.BeginObject();
      w.Key("revision");
      w.String(Session.Revision());
      w.EndObject();
      Answer(res, {200, w.Text()});
    });
    // One handler body for both routes; `save` is fixed when the route is registered. A save reads
    // the state keys like a check but makes no use of them.
    auto post = [this](bool save) {
      return [this, save](const httplib::Request& req, httplib::Response& res) {
        std::string revision;
        std::vector<TEdit> edits;
        std::vector<std::string> stateKeys;
        TAnswer bad;
        if (!Fields(req, revision, edits, stateKeys, bad)) return Answer(res, bad);
        Answer(res, save ? Session.Save(revision, edits) : Session.Check(revision, edits, stateKeys));
      };
    };
    s.Post("/api/check", post(false));
    s.Post("/api/save", post(true));
  }
};

TEditServer::TEditServer(TEditSession& session, std::string token)
    : FImpl(std::make_unique<TImpl>(session, std::move(token))) {
  FImpl->Setup(FImpl->V4);
  FImpl->Setup(FImpl->V6);
}

TEditServer::~TEditServer() = default;

// Tries the wanted port first, then any free one, and returns the port in use, which may differ
// from the one asked for. A `port` of 0 or less goes straight to any free port.
int TEditServer::Bind(int port) {
  int bound = port > 0 && FImpl->V4.bind_to_port("127.0.0.1", port) ? port : -1;
  if (bound < 0) bound = FImpl->V4.bind_to_any_port("127.0.0.1");
  if (bound <= 0) throw EToolError("cannot listen on 127.0.0.1: no port can be bound", ExitProblems);
  FImpl->Port = bound;
  // IPv6 must use the same port number, because Guard, the cookie name and the address know only
  // one.
  FImpl->HasV6 = FImpl->V6.bind_to_port("::1", bound);  // a host without IPv6 serves on 127.0.0.1 only
  return bound;
}

std::string TEditServer::Address() const {
  return "http://127.0.0.1:" + std::to_string(FImpl->Port) + "/?token=" + FImpl->Token;
}

// Blocks the calling thread on the IPv4 server while IPv6 runs on a second one. The join matters:
// a std::thread destroyed while joinable ends the program.
void TEditServer::Run() {
  std::thread v6;
  if (FImpl->HasV6) v6 = std::thread([this] { FImpl->V6.listen_after_bind(); });
  FImpl->V4.listen_after_bind();
  if (v6.joinable()) v6.join();
}

void TEditServer::Stop() {
  FImpl->V4.stop();
  if (FImpl->HasV6) FImpl->V6.stop();
}

namespace {

void OpenInBrowser(const std::string& address) {
  pid_t pid = 0;
  std::vector<char*> argv{const_cast<char*>("xdg-open"), const_cast<char*>(address.c_str()), nullptr};
  // posix_spawnp returns the error number itself instead of setting errno, hence strerror(failed).
  // A failure only warns, as the address has already been printed.
  const int failed = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ);
  if (failed) {
    std::cerr << "lumaro-ps3: warning: cannot start xdg-open: " << std::strerror(failed)
              << "; open the address yourself\n";
    return;
  }
  // Something must wait for the child, or it stays behind as a zombie after it exits. The detached
  // thread does so without holding up the server, and copies `pid` because this function returns
  // first.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace

// Runs one session from reading the file to the stop signal. The session is declared before the
// server that refers to it, so it is destroyed after it.
int Edit(const std::string& path, const std::string& codePage, bool open) {
  TEditSession session(path, codePage);
  session.OnSave([](const std::string& line) { std::cout << line << std::endl; });
  TEditServer server(session, NewToken());
  server.Bind(PreferredPort(path));

  // SIGINT and SIGTERM stop the server from a thread of their own: the server's threads, started
  // after this, inherit the blocked signals.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  // sigwait needs the signals blocked in every thread; in one that left them open, Ctrl+C would
  // take its default action and end the process. So this comes before the first thread is started.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::thread waiter([&] {
    int signal = 0;
    sigwait(&stops, &signal);
    server.Stop();
  });

  std::cout << "Editing " << Shown(path) << " at " << server.Address() << " (Ctrl+C stops)" << std::endl;
  // Bind has already opened the listening socket, so a browser that connects before Run accepts
  // requests just waits in the queue.
  if (open) OpenInBrowser(server.Address());
  server.Run();
  // The waiter uses `stops` and `server` by reference, so it has to finish before either goes out
  // of scope.
  waiter.join();
  pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
  std::cout << Shown(path) << ": stopped" << std::endl;
  return Ps3errors::ExitClean;
}

Ps3cli::TCommand EditCommand(CLI::App& app) {
  struct TOptions {
    std::string File, CodePage = DefaultCodePage;
    bool Open = false;
  };
  // The parser writes into these options after this function has returned, and the returned action
  // reads them later still. Shared ownership through the lambda keeps them alive until then.
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd =
      app.add_subcommand("edit", "Edit FILE in the preview page: a local web server on 127.0.0.1, until Ctrl+C");
  Ps3cli::AddInput(*cmd, o->File, "The translation file to edit (a regular file; it is saved in place)");
  cmd->add_flag("--open", o->Open, "Open the address in the default browser (xdg-open)");
  CLI::Option* codePage = Ps3cli::AddCodePage(*cmd, o->CodePage);
  cmd->footer(
      "Prints one line with the address to open; it holds a secret token, and the server answers only to it,\n"
      "only on the loopback addresses, and only to requests from its own page. Click a text to edit it;\n"
      "Alt+Down/Alt+Up next/previous text, Alt+U next untranslated, Alt+P next with a problem, Ctrl+S saves.\n"
      "Exit status: 0 stopped by Ctrl+C; 1 FILE refused (the component would not read it) or no port to listen on;\n"
      "2 FILE cannot be read or is no regular file, or wrong arguments.");
  return {cmd, [o, codePage] { return Edit(o->File, Ps3cli::CodePageFor(codePage, o->CodePage, o->File), o->Open); }};
}

}  // namespace Ps3edit
