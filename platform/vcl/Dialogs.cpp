/*
 * Runs the file dialogs as a question loop between a dialog and the installed presenter. Execute
 * publishes the folder through Folder, calls Ask, and turns the answer into a cancel, a filter
 * change, an opened folder or a candidate path, which the virtual Accept checks. Tell reports a
 * refusal and Confirm asks before a file is replaced; either may throw, which ends Execute. The
 * terminal presenter reads its lines through NextLine, which first hands out a line that an
 * earlier Confirm could not use.
 */
#include "Dialogs.h"

#include "SysUtils.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <system_error>

namespace Dialogs {

namespace fs = std::filesystem;

namespace {
// Not owned here. It is null until a host installs a presenter, and Execute throws while it is
// null.
TDialogPresenter* Presenter = nullptr;

bool MatchesMask(std::string_view mask, const std::string& name) {
  std::size_t start = 0;
  // The last pattern ends at the mask's size, which puts start one past it and ends the loop. An
  // empty mask yields one empty pattern, which is skipped, so it matches no name.
  while (start <= mask.size()) {
    std::size_t end = mask.find(';', start);
    if (end == std::string_view::npos) end = mask.size();
    std::string pattern(mask.substr(start, end - start));
    // Blanks around a pattern are dropped, so "*.txt; *.lng" works. For a pattern of blanks alone
    // the first erase removes everything, and npos + 1 wraps to 0, which keeps the second erase in
    // range.
    pattern.erase(0, pattern.find_first_not_of(' '));
    pattern.erase(pattern.find_last_not_of(' ') + 1);
    if (pattern == "*.*") pattern = "*";  // the host's "every file", extension or not
    if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

TDialogPresenter* SetDialogPresenter(TDialogPresenter* presenter) noexcept {
  return std::exchange(Presenter, presenter);
}

TDialogPresenter* DialogPresenter() noexcept { return Presenter; }

TOpenDialog::TOpenDialog(Classes::TComponent* owner) : TComponent(owner) {}

// Published so that the designer and form files see a dialog's settings.
namespace {
AnsiString GetDefaultExt(const TOpenDialog& d) { return d.DefaultExt(); }
AnsiString GetFilter(const TOpenDialog& d) { return d.Filter(); }
AnsiString GetInitialDir(const TOpenDialog& d) { return d.InitialDir(); }
AnsiString GetTitle(const TOpenDialog& d) { return d.Title(); }

// The casts hold only for TOpenDialog and classes derived from it. The default of 1 for
// FilterIndex must stay equal to FFilterIndex's initial value, because the form writer omits a
// property that has its default.
const Classes::TPropInfo DialogProperties[] = {
    {.Name = "DefaultExt",
     .Kind = Classes::TTypeKind::tkString,
     .GetStr = [](const Classes::TPersistent& o) { return GetDefaultExt(static_cast<const TOpenDialog&>(o)); },
     .SetStr = [](Classes::TPersistent& o, const AnsiString& v) { static_cast<TOpenDialog&>(o).SetDefaultExt(v); }},
    {.Name = "Filter",
     .Kind = Classes::TTypeKind::tkString,
     .GetStr = [](const Classes::TPersistent& o) { return GetFilter(static_cast<const TOpenDialog&>(o)); },
     .SetStr = [](Classes::TPersistent& o, const AnsiString& v) { static_cast<TOpenDialog&>(o).SetFilter(v); }},
    {.Name = "FilterIndex",
     .Kind = Classes::TTypeKind::tkInteger,
     .GetOrd = [](const Classes::TPersistent& o) -> std::int64_t {
       return static_cast<const TOpenDialog&>(o).FilterIndex();
     },
     .SetOrd = [](Classes::TPersistent& o,
                  std::int64_t v) { static_cast<TOpenDialog&>(o).SetFilterIndex(static_cast<int>(v)); },
     .HasDefault = true,
     .Default = 1},
    {.Name = "InitialDir",
     .Kind = Classes::TTypeKind::tkString,
     .GetStr = [](const Classes::TPersistent& o) { return GetInitialDir(static_cast<const TOpenDialog&>(o)); },
     .SetStr = [](Classes::TPersistent& o, const AnsiString& v) { static_cast<TOpenDialog&>(o).SetInitialDir(v); }},
    {.Name = "Title",
     .Kind = Classes::TTypeKind::tkString,
     .GetStr = [](const Classes::TPersistent& o) { return GetTitle(static_cast<const TOpenDialog&>(o)); },
     .SetStr = [](Classes::TPersistent& o, const AnsiString& v) { static_cast<TOpenDialog&>(o).SetTitle(v); }},
};
}  // namespace

const Classes::TMetaClass& TOpenDialog::StaticClass() {
  // Built on the first call, which calls the parent's StaticClass in turn, so the parent's
  // description exists before this one refers to it.
  static const Classes::TMetaClass meta(
      "TOpenDialog", &TComponent::StaticClass(),
      [](Classes::TComponent* owner) -> Classes::TComponent* { return new TOpenDialog(owner); }, DialogProperties);
  return meta;
}

const Classes::TMetaClass& TSaveDialog::StaticClass() {
  // Adds no properties of its own; the link to TOpenDialog's description is what ties it to the
  // ones declared there.
  static const Classes::TMetaClass meta(
      "TSaveDialog", &TOpenDialog::StaticClass(),
      [](Classes::TComponent* owner) -> Classes::TComponent* { return new TSaveDialog(owner); }, {});
  return meta;
}

std::vector<TFilterEntry> TOpenDialog::Filters() const {
  std::vector<TFilterEntry> entries;
  // A view into FFilter, consumed from the front. "Text|*.txt|All|*.*" gives Text with *.txt,
  // leaves "All|*.*", then gives All with *.*. The entries hold their own strings, so they outlive
  // the view.
  std::string_view rest = FFilter;
  while (!rest.empty()) {
    std::size_t bar = rest.find('|');
    if (bar == std::string_view::npos) break;  // a label without a mask
    std::string_view label = rest.substr(0, bar);
    rest.remove_prefix(bar + 1);
    std::size_t next = rest.find('|');
    std::string_view mask = rest.substr(0, next);
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    entries.push_back({AnsiString(label), AnsiString(mask)});
  }
  return entries;
}

std::vector<AnsiString> TOpenDialog::ListFolder(const AnsiString& folder) const {
  const std::vector<TFilterEntry> filters = Filters();
  // FFilterIndex is 1-based and its setter takes any number, so the range is tested here. The
  // subtraction of 1 below is reached only when this is false.
  const bool all = FFilterIndex < 1 || static_cast<std::size_t>(FFilterIndex) > filters.size();
  std::vector<AnsiString> names;
  std::error_code ec;
  // The error_code forms keep an unreadable folder from throwing. An error partway through ends
  // the loop, and the names found so far are kept.
  for (fs::directory_iterator it(folder.str(), ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from `ec`, so an entry whose type cannot be read is skipped without ending the
    // listing.
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    std::string name = it->path().filename().string();
    if (all || MatchesMask(filters[static_cast<std::size_t>(FFilterIndex) - 1].Mask.str(), name))
      names.emplace_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<AnsiString> TOpenDialog::ListSubfolders(const AnsiString& folder) const {
  std::vector<AnsiString> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder.str(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) names.emplace_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool TOpenDialog::FolderExists(const AnsiString& path, TDialogPresenter& presenter) {
  // Takes the path of the file, not of the folder: for "/a/b.txt" it is "/a" that must exist.
  const fs::path folder = fs::path(path.str()).parent_path();
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  presenter.Tell(*this, Sysutils::Quoted(folder.string()) + ": the folder does not exist");
  return false;
}

bool TOpenDialog::Accept(const AnsiString& path, TDialogPresenter& presenter) {
  // The folder is checked first, and its failure returns at once, so one bad path gets one
  // message.
  if (FOptions.Contains(ofPathMustExist) && !FolderExists(path, presenter)) return false;
  std::error_code ec;
  if (FOptions.Contains(ofFileMustExist) && !fs::is_regular_file(path.str(), ec)) {
    presenter.Tell(*this, Sysutils::Quoted(path) + ": the file does not exist");
    return false;
  }
  return true;
}

bool TSaveDialog::Accept(const AnsiString& path, TDialogPresenter& presenter) {
  if (Options().Contains(ofPathMustExist) && !FolderExists(path, presenter)) return false;
  std::error_code ec;
  // ofFileMustExist is not consulted when saving. A declined replacement returns false without a
  // Tell, and Execute simply asks again.
  if (Options().Contains(ofOverwritePrompt) && fs::exists(path.str(), ec))
    return presenter.Confirm(*this, Sysutils::Quoted(path) + " already exists. Replace it?");
  return true;
}

bool TOpenDialog::Execute() {
  // Read once, so the whole loop talks to the same presenter even if another is installed
  // meanwhile; this one must stay alive until Execute returns.
  TDialogPresenter* presenter = Presenter;
  if (!presenter)
    throw EDialogError(AnsiString("cannot show dialog \"") + FTitle.str() + "\": no dialog presenter is installed");

  std::error_code ec;
  fs::path folder = FInitialDir.IsEmpty() ? fs::current_path(ec) : fs::absolute(FInitialDir.str(), ec);
  FFolder = folder.lexically_normal().string();

  for (;;) {
    const TDialogAnswer answer = presenter->Ask(*this);
    switch (answer.Kind) {
      case TDialogAnswer::daCancel:
        return false;
      case TDialogAnswer::daFilterIndex:
        // Valid entries run from 1 to the number of filters, so with no filter every index is
        // refused. An accepted index stays set even if the dialog is cancelled later.
        if (answer.FilterIndex < 1 || static_cast<std::size_t>(answer.FilterIndex) > Filters().size())
          presenter->Tell(*this, AnsiString("there is no filter entry ") + std::to_string(answer.FilterIndex));
        else
          FFilterIndex = answer.FilterIndex;
        continue;
      case TDialogAnswer::daFileName:
        // Leaves only the switch and goes on to the name handling below, whereas the `continue`
        // above restarts the loop.
        break;
    }
    if (answer.FileName.IsEmpty()) {
      presenter->Tell(*this, "type a file name");
      continue;
    }
    // An absolute name replaces the folder; a relative one is joined to it. From "/home/a",
    // "../b.txt" becomes "/home/b.txt".
    fs::path path = (fs::path(FFolder.str()) / answer.FileName.str()).lexically_normal();
    // Tested before the default extension is added, so typing "docs" opens an existing folder docs
    // instead of choosing "docs.txt".
    if (fs::is_directory(path, ec)) {  // opening a folder
      FFolder = path.string();
      continue;
    }
    // DefaultExt is expected without its dot: with "ini", "notes" becomes "notes.ini", while
    // "notes.txt" stays as it is.
    if (!FDefaultExt.IsEmpty() && !path.has_extension()) path += "." + FDefaultExt.str();
    const AnsiString chosen = path.string();
    if (!Accept(chosen, *presenter)) continue;
    // Set only after Accept agrees, so a cancel or an exception leaves the earlier FileName in
    // place.
    FFileName = chosen;
    const std::string extension = path.extension().string();
    // The extension is compared without its dot and ignoring case, so "a.TXT" does not differ from
    // "txt". With no DefaultExt the flag is cleared.
    const bool different =
        !FDefaultExt.IsEmpty() && !Sysutils::SameText(extension.empty() ? "" : extension.substr(1), FDefaultExt.str());
    if (different)
      FOptions.Include(ofExtensionDifferent);
    else
      FOptions.Exclude(ofExtensionDifferent);
    return true;
  }
}

TDialogAnswer TTerminalPresenter::Ask(const TOpenDialog& dialog) {
  FOut << "[" << Show(dialog.Title().str()) << "]\n";
  FOut << "folder: " << Show(dialog.Folder().str()) << "\n";
  const std::vector<TFilterEntry> filters = dialog.Filters();
  // Entries are printed from 1, the same number the person types after the colon and FilterIndex
  // holds.
  for (std::size_t i = 0; i < filters.size(); ++i)
    FOut << (static_cast<int>(i) + 1 == dialog.FilterIndex() ? "  * " : "    ") << ":" << i + 1 << " "
         << Show(filters[i].Label.str()) << "\n";
  for (const AnsiString& n : dialog.ListSubfolders(dialog.Folder())) FOut << "  " << Show(n.str()) << "/\n";
  const std::vector<AnsiString> names = dialog.ListFolder(dialog.Folder());
  if (names.empty()) FOut << "  (no matching files)\n";
  for (const AnsiString& n : names) FOut << "  " << Show(n.str()) << "\n";

  std::string line;
  if (!ReadLine("file name or folder (.. up, :N filter N, empty line or :cancel to cancel): ", line) || line.empty() ||
      line == ":cancel")
    return Cancelled();
  // The length limit allows at most eight digits, so stoi cannot overflow an int. ":0" still goes
  // out as a filter answer, which Execute refuses; a bare ":" or a longer number is taken as a
  // file name.
  if (line.size() > 1 && line[0] == ':' && line.find_first_not_of("0123456789", 1) == std::string::npos &&
      line.size() < 10)
    return TDialogAnswer::Filter(std::stoi(line.substr(1)));
  return TDialogAnswer::Name(line);
}

TDialogAnswer TTerminalPresenter::Cancelled() {
  // Counts only dialogs cancelled through Ask; declining a Confirm question does not add to it.
  ++FCancels;
  FOut << "(cancelled)\n";
  return TDialogAnswer::Cancel();
}

std::string TTerminalPresenter::Show(std::string_view text) const {
  return FOptions.Show ? FOptions.Show(text) : std::string(text);
}

bool TStreamLines::ReadLine(const std::string& prompt, std::string& line) {
  // Flushed because the read that follows may block, and the prompt has to be visible by then.
  FOut << prompt << std::flush;
  if (!std::getline(FIn, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool TTerminalPresenter::NextLine(std::string& line, const std::string& prompt) {
  // A kept line is handed out once, to whichever asks first: the host or the next dialog, since
  // ReadLine also comes through here.
  if (FHasUnread) {
    FHasUnread = false;
    line = std::move(FUnread);
    return true;
  }
  TLineSource& lines = FOptions.Lines ? *FOptions.Lines : FStream;
  return lines.ReadLine(prompt, line);
}

bool TTerminalPresenter::ReadLine(const std::string& prompt, std::string& line) {
  if (!NextLine(line, prompt)) {
    // No typed line end follows the prompt at the end of input, so this one puts later output on
    // its own line.
    FOut << "\n";
    return false;
  }
  if (FOptions.Script) FOut << Show(line) << "\n";
  return true;
}

void TTerminalPresenter::Tell(const TOpenDialog& dialog, const AnsiString& message) {
  FOut << "! " << Show(message.str()) << "\n";
  // In script mode the throw leaves Execute at once; otherwise Tell returns and Execute asks
  // again.
  if (FOptions.Script)
    throw EDialogError("dialog " + Sysutils::Quoted(Show(dialog.Title().str())) + " ended: " + Show(message.str()));
}

namespace {
// Characters, not bytes, of UTF-8 text: its continuation bytes do not count.
std::size_t Characters(std::string_view text) {
  // The bytes C3 A9 of one accented letter count as 1: C3 masked with C0 gives C0, while A9 gives
  // 80 and is passed over.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// `text` broken at blanks into lines of at most `width` characters (a longer word stays whole).
std::vector<std::string> BreakLines(std::string_view text, std::size_t width) {
  // Starts with one empty line, so back() is valid and the result is never empty, which Confirm
  // relies on.
  std::vector<std::string> lines(1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    // The 1 stands for the joining blank. At width 5, "ab cd ef" fills the first line with "ab cd"
    // (2 + 1 + 2), and "ef" would make 8, so it starts a new one.
    if (!lines.back().empty() && Characters(lines.back()) + 1 + Characters(word) > width) lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
    start = end + 1;
  }
  return lines;
}
}  // namespace

bool TTerminalPresenter::Confirm(const TOpenDialog& dialog, const AnsiString& question) {
  const std::string shown = Show(question.str());
  // One column less than the maximum, because the last line gets a blank after it when it becomes
  // the prompt.
  std::vector<std::string> lines = BreakLines(shown + " (y/n)", MaxColumns - 1);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) FOut << lines[i] << "\n";
  std::string line;
  // End of input counts as no, so nothing is replaced without an explicit yes.
  if (!ReadLine(lines.back() + " ", line)) return false;
  for (const char* yes : {"y", "yes"})
    if (Sysutils::SameText(line, yes)) return true;
  for (const char* no : {"n", "no"})
    if (Sysutils::SameText(line, no)) return false;
  // A line that is no answer is the host's next line; an empty one is nothing to read again.
  FUnread = line;
  // Set before the throw, which passes through Execute, so the host that catches it can fetch the
  // line with NextLine.
  FHasUnread = !line.empty();
  throw EDialogError("dialog " + Sysutils::Quoted(Show(dialog.Title().str())) +
                     " ended: " + (line.empty() ? std::string("an empty line") : Sysutils::Quoted(Show(line))) +
                     " is no answer to: " + shown + " (y or n)");
}

}  // namespace Dialogs
