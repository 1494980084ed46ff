// `lumaro-ps3 edit FILE`: the preview page as an editor, served to the browser on the loopback
// interface. The page sends the texts the translator changed; every rule about them (check's
// findings, the code page, the file on disk) is applied here, by the same code the other commands
// use, and only the file the command was started with is ever written.
#pragma once

#include "engine/codepage/CodePage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "System.h"

namespace Engine::Edit {

// One text as the page sends it: a catalogue key and its new text in UTF-8.
struct TEdit {
  std::string Key;
  std::string Value;
};

// An answer to the page: an HTTP status and a JSON body.
struct TAnswer {
  int Status = 200;
  std::string Json;
};

// The file being edited. Every member may be called from any thread; they run one at a time.
class TEditSession {
 public:
  // Reads `path` (a regular file the component reads: else EToolError, as update refuses it).
  TEditSession(const std::string& path, const std::string& codePage);
  ~TEditSession();
  TEditSession(const TEditSession&) = delete;
  TEditSession& operator=(const TEditSession&) = delete;

  const std::string& Path() const noexcept { return FPath; }

  // The preview page of the file as it is on disk now, with the editor; its revision is that
  // content's. A file no longer readable: EToolError.
  std::string Page();

  // Check's findings, the counts, and the states of the edited texts and of `stateKeys`, for the
  // file's content at `revision` with `edits` written into it. An edit whose text the code page
  // cannot hold is left out and named in "refused" with the reason and the text without those
  // characters. 400 for a key that is no catalogue key, a key given twice or a text that is no
  // UTF-8; 409 when `revision` is not the content last read or saved.
  TAnswer Check(std::string_view revision, const std::vector<TEdit>& edits,
                const std::vector<std::string>& stateKeys = {});

  // `edits` written into the file as the component saves it (every other line kept, the safe
  // replacement); the answer holds "saved" and the new "revision". Nothing is written when the
  // file on disk is no longer the content at `revision` (409, the page offers to reload), when a
  // text cannot be held by the code page (422) or for a bad edit (400).
  TAnswer Save(std::string_view revision, const std::vector<TEdit>& edits);

  // The revision of the content last read or saved.
  std::string Revision();

  // `report` is called with one line after each save.
  void OnSave(std::function<void(const std::string&)> report) { FOnSave = std::move(report); }

 private:
  struct TPrepared;
  TAnswer Prepare(std::string_view revision, const std::vector<TEdit>& edits, TPrepared& out);
  TAnswer Report(std::string_view content, const TPrepared& prepared, const std::vector<std::string>& stateKeys);
  std::string ShownCodePage() const;  // as check shows it, upper case

  std::mutex FLock;
  std::string FPath;
  std::unique_ptr<Engine::CodePage::TCodePage> FCodePage;
  std::unique_ptr<Engine::CodePage::TConverter> FEncoder;  // UTF-8 to the file's code page
  std::vector<System::AnsiString> FDefaults;
  std::string FContent;  // the bytes last read or saved
  std::string FRevision;
  std::function<void(const std::string&)> FOnSave;
};

// An answer `status` whose body names the error `message` (shown escaped); with `conflict`, the
// page is told to offer a reload.
TAnswer ErrorAnswer(int status, const std::string& message, bool conflict = false);

// The revision of a file's content: changes whenever a byte does.
std::string RevisionOf(std::string_view content);

// A new secret for the address: 32 bytes from the kernel's random source, in hexadecimal.
std::string NewToken();

// The port tried first for `path`: the same for the same file on every run, so that the page's
// origin, and with it the edits the browser keeps for it, are the same from one run to the next.
int PreferredPort(const std::string& path);

}  // namespace Engine::Edit
