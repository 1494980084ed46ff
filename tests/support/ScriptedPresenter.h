// A file-dialog presenter that plays back queued answers and records what it was shown.
// When the queue runs out it gives up (cancel, or "no" to a question). A queued answer of the
// wrong sort (a yes/no where a file name is asked, or the reverse) throws Sysutils::Exception.
#pragma once

#include "Dialogs.h"

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace LumaroTest {

class TScriptedPresenter : public Dialogs::TDialogPresenter {
 public:
  struct TShown {
    System::AnsiString Title;
    bool SaveDialog;
    System::AnsiString Folder;
    System::AnsiString DefaultExt;
    System::AnsiString Filter;
    int FilterIndex;
    std::uint32_t Options;
    std::vector<System::AnsiString> Listed;
  };

  TScriptedPresenter& TypeName(System::AnsiString name) {
    FQueue.push_back({false, false, Dialogs::TDialogAnswer::Name(std::move(name))});
    return *this;
  }
  TScriptedPresenter& ChooseFilter(int index) {
    FQueue.push_back({false, false, Dialogs::TDialogAnswer::Filter(index)});
    return *this;
  }
  TScriptedPresenter& Cancel() {
    FQueue.push_back({false, false, Dialogs::TDialogAnswer::Cancel()});
    return *this;
  }
  // The answer to the next question (replace a file?).
  TScriptedPresenter& Answer(bool yes) {
    FQueue.push_back({true, yes, {}});
    return *this;
  }

  Dialogs::TDialogAnswer Ask(const Dialogs::TOpenDialog& dialog) override {
    Shown.push_back({dialog.Title(), dialog.IsSaveDialog(), dialog.Folder(), dialog.DefaultExt(), dialog.Filter(),
                     dialog.FilterIndex(), dialog.Options().Bits(), dialog.ListFolder(dialog.Folder())});
    if (FQueue.empty()) return Dialogs::TDialogAnswer::Cancel();
    TStep step = Next();
    if (step.IsConfirm) throw WrongSort(dialog, "asks for a file name, but a yes/no answer is next");
    return step.Answer;
  }
  void Tell(const Dialogs::TOpenDialog&, const System::AnsiString& message) override { Messages.push_back(message); }
  bool Confirm(const Dialogs::TOpenDialog& dialog, const System::AnsiString& question) override {
    Questions.push_back(question);
    if (FQueue.empty()) return false;
    TStep step = Next();
    if (!step.IsConfirm) throw WrongSort(dialog, "asks a yes/no question, but a file name answer is next");
    return step.Yes;
  }

  std::vector<TShown> Shown;                  // one per Ask, in order
  std::vector<System::AnsiString> Messages;   // each Tell
  std::vector<System::AnsiString> Questions;  // each Confirm

 private:
  struct TStep {
    bool IsConfirm;
    bool Yes;
    Dialogs::TDialogAnswer Answer;
  };

  TStep Next() {
    TStep step = std::move(FQueue.front());
    FQueue.pop_front();
    return step;
  }
  static Sysutils::Exception WrongSort(const Dialogs::TOpenDialog& dialog, const char* what) {
    return Sysutils::Exception(System::AnsiString("scripted dialog \"") + dialog.Title().str() + "\" " + what);
  }

  std::deque<TStep> FQueue;
};

}  // namespace LumaroTest
