// VCL stand-in, unit Dialogs: the file open and save dialogs.
//
// A dialog does not draw itself: Execute hands it to the presenter the host installed (a terminal,
// a test script) and asks it for answers until one is acceptable or the person gives up. The rules
// of the dialog (its options, the default extension, the filter) are applied here, so every
// presenter gets the same behaviour.
#pragma once

#include "Classes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Dialogs {

using System::AnsiString;

class EDialogError : public Sysutils::Exception {
  using Exception::Exception;
};

// Option numbers are bit positions of TOpenOptions::Bits.
enum TOpenOption : int {
  ofReadOnly = 0,
  ofOverwritePrompt = 1,
  ofHideReadOnly = 2,
  ofNoChangeDir = 3,
  ofShowHelp = 4,
  ofNoValidate = 5,
  ofAllowMultiSelect = 6,
  ofExtensionDifferent = 7,
  ofPathMustExist = 8,
  ofFileMustExist = 9,
  ofCreatePrompt = 10,
  ofShareAware = 11,
  ofNoReadOnlyReturn = 12,
  ofNoTestFileCreate = 13,
  ofNoNetworkButton = 14,
  ofNoLongNames = 15,
  ofOldStyleDialog = 16,
  ofNoDereferenceLinks = 17,
  ofEnableIncludeNotify = 18,
  ofEnableSizing = 19,
  ofDontAddToRecent = 20,
  ofForceShowHidden = 21,
};

// A set of TOpenOption, stored in 32 bits.
class TOpenOptions {
 public:
  constexpr TOpenOptions() noexcept = default;
  constexpr TOpenOptions(std::initializer_list<TOpenOption> options) noexcept {
    for (TOpenOption o : options) Include(o);
  }
  static constexpr TOpenOptions FromBits(std::uint32_t bits) noexcept {
    TOpenOptions s;
    s.FBits = bits;
    return s;
  }
  constexpr std::uint32_t Bits() const noexcept { return FBits; }
  constexpr bool Contains(TOpenOption o) const noexcept { return (FBits & Bit(o)) != 0; }
  constexpr TOpenOptions& Include(TOpenOption o) noexcept {
    FBits |= Bit(o);
    return *this;
  }
  constexpr TOpenOptions& Exclude(TOpenOption o) noexcept {
    FBits &= ~Bit(o);
    return *this;
  }
  friend constexpr bool operator==(TOpenOptions a, TOpenOptions b) noexcept { return a.FBits == b.FBits; }

 private:
  static constexpr std::uint32_t Bit(TOpenOption o) noexcept { return std::uint32_t{1} << static_cast<int>(o); }
  std::uint32_t FBits = 0;
};

class TOpenDialog;

// What the person answered when a dialog was shown.
struct TDialogAnswer {
  enum TKind { daFileName, daFilterIndex, daCancel };
  TKind Kind = daCancel;
  AnsiString FileName;  // daFileName: as typed, absolute or relative to the dialog's folder
  int FilterIndex = 0;  // daFilterIndex: 1-based entry of the filter

  static TDialogAnswer Name(AnsiString name) { return {daFileName, std::move(name), 0}; }
  static TDialogAnswer Filter(int index) { return {daFilterIndex, {}, index}; }
  static TDialogAnswer Cancel() { return {daCancel, {}, 0}; }
};

// Shows dialogs to a person. Ask may be called many times during one Execute: after every answer
// that did not close the dialog.
class TDialogPresenter {
 public:
  virtual ~TDialogPresenter() = default;
  // Shows the dialog as it is now (Title, Filters, FilterIndex, Folder, ListFolder(Folder)) and
  // returns the answer.
  virtual TDialogAnswer Ask(const TOpenDialog& dialog) = 0;
  // Tells why the last answer was not accepted.
  virtual void Tell(const TOpenDialog& dialog, const AnsiString& message) = 0;
  // A yes/no question; false when the person declines or gives up.
  virtual bool Confirm(const TOpenDialog& dialog, const AnsiString& question) = 0;
};

// Installs the presenter every Execute uses and returns the previous one (nullptr: none). The
// caller keeps the presenter alive while it is installed.
TDialogPresenter* SetDialogPresenter(TDialogPresenter* presenter) noexcept;
TDialogPresenter* DialogPresenter() noexcept;

// Installs a presenter for the scope's lifetime and puts the previous one back afterwards.
class TDialogPresenterScope {
 public:
  explicit TDialogPresenterScope(TDialogPresenter& presenter) noexcept : FPrevious(SetDialogPresenter(&presenter)) {}
  ~TDialogPresenterScope() { SetDialogPresenter(FPrevious); }
  TDialogPresenterScope(const TDialogPresenterScope&) = delete;
  TDialogPresenterScope& operator=(const TDialogPresenterScope&) = delete;

 private:
  TDialogPresenter* FPrevious;
};

struct TFilterEntry {
  AnsiString Label;
  AnsiString Mask;  // one or more patterns separated by ';', e.g. "*.ini" or "*.txt;*.lng"
};

// The file open dialog. Its defaults: no DefaultExt, no Filter, FilterIndex 1, Options
// {ofHideReadOnly, ofEnableSizing}, no Title, no InitialDir (the current directory).
class TOpenDialog : public Classes::TComponent {
 public:
  explicit TOpenDialog(Classes::TComponent* owner);

  static const Classes::TMetaClass& StaticClass();
  const Classes::TMetaClass& ClassType() const override { return StaticClass(); }

  const AnsiString& DefaultExt() const noexcept { return FDefaultExt; }
  void SetDefaultExt(const AnsiString& value) { FDefaultExt = value; }
  // "label|mask|label|mask..."; a trailing label without a mask is ignored.
  const AnsiString& Filter() const noexcept { return FFilter; }
  void SetFilter(const AnsiString& value) { FFilter = value; }
  int FilterIndex() const noexcept { return FFilterIndex; }
  void SetFilterIndex(int value) noexcept { FFilterIndex = value; }
  TOpenOptions Options() const noexcept { return FOptions; }
  void SetOptions(TOpenOptions value) noexcept { FOptions = value; }
  const AnsiString& Title() const noexcept { return FTitle; }
  void SetTitle(const AnsiString& value) { FTitle = value; }
  const AnsiString& InitialDir() const noexcept { return FInitialDir; }
  void SetInitialDir(const AnsiString& value) { FInitialDir = value; }
  // The full path chosen by the last successful Execute (or set here).
  const AnsiString& FileName() const noexcept { return FFileName; }
  void SetFileName(const AnsiString& value) { FFileName = value; }

  virtual bool IsSaveDialog() const noexcept { return false; }

  // The entries of Filter in order.
  std::vector<TFilterEntry> Filters() const;
  // The folder the dialog shows while it executes: InitialDir (made absolute), else the current
  // directory, until the person opens another folder by typing its name.
  const AnsiString& Folder() const noexcept { return FFolder; }
  // The regular files of `folder` (symbolic links followed) whose names match the mask of the
  // entry FilterIndex selects (ASCII case ignored; "*.*" matches every name), sorted by name.
  // With no Filter, or FilterIndex outside it, every file is listed. A folder that cannot be
  // read lists nothing.
  std::vector<AnsiString> ListFolder(const AnsiString& folder) const;
  // The folders inside `folder` (symbolic links followed), which a typed name opens, sorted by
  // name. A folder that cannot be read lists nothing.
  std::vector<AnsiString> ListSubfolders(const AnsiString& folder) const;

  // Shows the dialog through the installed presenter until an answer is accepted (true, FileName
  // is set) or the person cancels (false, FileName unchanged). A typed name is taken relative to
  // Folder; the name of an existing folder opens that folder instead; DefaultExt (when set) is
  // appended, after a dot, to a name without an extension. A rejected name is reported with Tell
  // and the dialog is asked again. On success ofExtensionDifferent tells whether the extension of
  // FileName differs from DefaultExt. Throws EDialogError when no presenter is installed, and
  // lets the presenter's exceptions through.
  bool Execute();

 protected:
  // Whether `path` (absolute, DefaultExt applied) may be returned; reports the reason otherwise.
  // Open: ofPathMustExist wants an existing folder, ofFileMustExist an existing file.
  virtual bool Accept(const AnsiString& path, TDialogPresenter& presenter);
  bool FolderExists(const AnsiString& path, TDialogPresenter& presenter);

 private:
  AnsiString FDefaultExt;
  AnsiString FFilter;
  int FFilterIndex = 1;
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
  AnsiString FTitle;
  AnsiString FInitialDir;
  AnsiString FFileName;
  AnsiString FFolder;
};

// The file save dialog: ofPathMustExist wants an existing folder; with ofOverwritePrompt an
// existing file is only returned after the person confirms replacing it.
class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(Classes::TComponent* owner) : TOpenDialog(owner) {}

  static const Classes::TMetaClass& StaticClass();
  const Classes::TMetaClass& ClassType() const override { return StaticClass(); }

  bool IsSaveDialog() const noexcept override { return true; }

 protected:
  bool Accept(const AnsiString& path, TDialogPresenter& presenter) override;
};

// Where a terminal presenter reads its lines: a stream, or a line editor on a terminal.
class TLineSource {
 public:
  virtual ~TLineSource() = default;
  // Shows `prompt` and reads the next line, without its line end; false at the end of the input.
  virtual bool ReadLine(const std::string& prompt, std::string& line) = 0;
};

// The lines of a stream, the prompt written to `out` before each; a trailing CR is dropped.
class TStreamLines : public TLineSource {
 public:
  TStreamLines(std::istream& in, std::ostream& out) noexcept : FIn(in), FOut(out) {}
  bool ReadLine(const std::string& prompt, std::string& line) override;

 private:
  std::istream& FIn;
  std::ostream& FOut;
};

struct TTerminalOptions {
  // Input that does not appear on the terminal (a script): each line read is written after its
  // prompt, and an answer the dialog rejects ends the dialog (EDialogError), so that the lines
  // after it are read as what they were meant to be.
  bool Script = false;
  // How a typed line and the dialog's messages are shown (escaped, say); none: as they are.
  std::function<std::string(std::string_view)> Show;
  // Where the lines come from; none: the presenter's stream.
  TLineSource* Lines = nullptr;
};

// A presenter on a text terminal: shows the title, the folder, the filter entries (the current one
// marked), the folder's subfolders (as "name/") and its matching files, then reads one line: a file
// name, a folder to open, ":N" to switch to filter entry N, or ":cancel" / an empty line / end of
// input to cancel, which it reports. A question, broken at blanks into lines of at most
// MaxColumns, takes only "y", "yes", "n" or "no" (any case); end of input declines it. Any other
// line is no answer: Confirm keeps the line (unless it is empty) for NextLine and throws
// EDialogError, which ends the dialog.
class TTerminalPresenter : public TDialogPresenter {
 public:
  static constexpr std::size_t MaxColumns = 80;

  TTerminalPresenter(std::istream& in, std::ostream& out, TTerminalOptions options = {})
      : FStream(in, out), FOut(out), FOptions(std::move(options)) {}

  TDialogAnswer Ask(const TOpenDialog& dialog) override;
  void Tell(const TOpenDialog& dialog, const AnsiString& message) override;
  bool Confirm(const TOpenDialog& dialog, const AnsiString& question) override;

  // The next line of the input, the one a question did not take first, after `prompt` (not shown
  // for that line). False at the end of the input. For a host that reads its own commands from
  // the same input.
  bool NextLine(std::string& line, const std::string& prompt = {});
  // How many times a dialog was cancelled so far.
  int Cancels() const noexcept { return FCancels; }

 private:
  bool ReadLine(const std::string& prompt, std::string& line);
  TDialogAnswer Cancelled();
  std::string Show(std::string_view text) const;

  TStreamLines FStream;
  std::ostream& FOut;
  TTerminalOptions FOptions;
  bool FHasUnread = false;
  std::string FUnread;
  int FCancels = 0;
};

}  // namespace Dialogs
