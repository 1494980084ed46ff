/*
 * Reads commands one line at a time and runs them against a palette, a designer with one form and
 * at most one loaded package. RunSession builds the session and turns a failure to build it into
 * status 2; Run then loops, splitting each line into a command word and an argument, and Execute
 * finds the handler in the command table. The handlers share the designer's selection, which the
 * property and verb commands act on. They report failure by throwing: the loop catches, prints one
 * line, remembers the failure for the exit status and goes on.
 */
#include "IdeSession.h"

#include "IdeLineEditor.h"
#include "IdeText.h"

#include "DesignPackages.h"
#include "Designer.h"
#include "Dialogs.h"
#include "Dxpsdialogs.h"
#include "FileIO.h"
#include "Palette.h"
#include "Streaming.h"
#include "SysUtils.h"
#include "engine/support/Errors.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Lumaroide {

namespace {

using Engine::Errors::Quoted;
using System::AnsiString;
using Sysutils::LowerCase;

// The result is a view into `s` and lives only as long as that text. Carriage returns count as
// blanks, so a script with CRLF line ends reads like any other.
std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  // A blank text has no first character to keep; without this return, npos would become a start
  // position and substr would throw.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Marks a command the session itself refuses, such as one with a missing argument or an unknown
// name.
class ECommandError : public Sysutils::Exception {
  using Exception::Exception;
};

// Booleans and integers share the GetOrd getter, and any nonzero ordinal reads as True. A property
// without the getter for its kind shows as (write-only) instead of calling an empty one. Strings
// are quoted so that the output can be typed back into set.
std::string FormatValue(const Classes::TPersistent& object, const Classes::TPropInfo& prop, TTextConverter& text) {
  switch (prop.Kind) {
    case Classes::TTypeKind::tkString:
      return prop.GetStr ? text.Quote(prop.GetStr(object).str()) : "(write-only)";
    case Classes::TTypeKind::tkBoolean:
      return prop.GetOrd ? (prop.GetOrd(object) != 0 ? "True" : "False") : "(write-only)";
    case Classes::TTypeKind::tkInteger:
      return prop.GetOrd ? std::to_string(prop.GetOrd(object)) : "(write-only)";
  }
  // Reached only when Kind holds none of the three values above.
  return "?";
}

// The callbacks given to the editor and the presenter capture `this`, so a session has to stay at
// one address for its whole life.
class TSession {
 public:
  // Members are built in the order they are declared, and the order counts: the package manager
  // takes the palette and the designer, and the presenter takes a raw pointer to the line editor,
  // so these must exist first and go last. Without line editing that pointer is null.
  TSession(std::istream& in, std::ostream& out, std::ostream& err, const TSessionOptions& options)
      : FOut(out),
        FErr(err),
        FInteractive(options.Interactive),
        FGeneration(options.Generation),
        FText(options.HostCodePage, options.TerminalCharset),
        FPackages(FPalette, FDesigner),
        FEditor(options.LineEditing
                    ? std::make_unique<TLineEditor>(
                          [this](std::string_view before, std::string_view word) { return Completions(before, word); })
                    : nullptr),
        FPresenter(in, out,
                   {.Script = !options.Interactive,
                    .Show = [this](std::string_view text) { return FText.Escape(text); },
                    .Lines = FEditor.get()}),
        FPresenterScope(FPresenter) {
    // The generation decides which packages the host provides, so the host is set here, before Run
    // can execute a load.
    Sysutils::SetPackageHost(Designintf::IdeHost(FGeneration));
  }

  // Runs until quit, exit or the end of input. One failed command makes the result 1, even when
  // later ones succeed.
  int Run() {
    FOut << "lumaro-ide: design-time host of generation " << FGeneration << ", texts in " << FText.HostCodePage()
         << "; type help for the commands\n";
    std::string line;
    for (;;) {
      // Lines come through the presenter, not straight from the stream, so that a line a file
      // dialog read but could not use as an answer is still run as a command.
      if (!FPresenter.NextLine(line, FInteractive ? "> " : "")) {
        if (FInteractive) FOut << "\n";  // Ctrl-D: the shell's prompt on a line of its own
        break;
      }
      // `text` points into `line`; the command and the argument are copied out below before
      // anything else uses them.
      std::string_view text = Trim(line);
      // Skipped before the echo, so a script's blank lines and comments do not show up in its
      // output.
      if (text.empty() || text[0] == '#') continue;
      if (!FInteractive) FOut << "> " << FText.Escape(text) << "\n";  // a script's commands, shown with their results
      // "Set Caption Hello" gives the command "set" and the argument "Caption Hello". With no
      // blank in the line, npos makes substr take the whole text as the command and the argument
      // stays empty.
      const auto space = text.find_first_of(" \t");
      const std::string typed(text.substr(0, space));
      const std::string command = LowerCase(typed);
      const std::string argument(space == std::string_view::npos ? std::string_view{} : Trim(text.substr(space)));
      // Handled ahead of the table, which has a row for quit but none for exit.
      if (command == "quit" || command == "exit") break;
      try {
        // A save that split a file from its other names says so, as lumaro-ps3 does.
        Fileio::TSaveWatch watch;
        // The reports are read only after Execute has returned, so a command that throws prints no
        // notes.
        Execute(command, typed, argument);
        for (const Fileio::TSaveReport& r : watch.Reports())
          if (const std::string note = Fileio::OtherLinksNote(r); !note.empty()) FOut << note << "\n";
      } catch (const std::exception& e) {
        Fail(e.what());
      }
      // Flushed after success and failure alike, so the results are out before the loop waits for
      // the next line.
      FOut << std::flush;
    }
    return FFailed ? 1 : 0;
  }

 private:
  // One row of the command table. Arguments is an empty string, not null, for a command that takes
  // none, because Help dereferences it. A null Run marks a command the loop handles itself, which
  // is listed but not dispatched.
  struct TCommand {
    const char* Name;
    const char* Arguments;
    const char* Help;
    void (TSession::*Run)(const std::string& argument);
  };

  // The one list behind dispatch, help and Tab completion, built on first use. A new command needs
  // a row here and a handler, plus a branch in Completions if its argument is to complete. Help
  // prints the rows in this order.
  static const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> commands = {
        {"help", "", "this list", &TSession::Help},
        {"load", "PATH", "install the package at PATH and run its Register procedures", &TSession::Load},
        {"unload", "", "uninstall the package (its components leave the form)", &TSession::Unload},
        {"info", "", "the installed package's name, versions, requirements and units", &TSession::Info},
        {"palette", "", "the palette pages, their classes and bitmaps", &TSession::Palette},
        {"drop", "CLASS", "put a new component of a palette class on the form and select it", &TSession::Drop},
        {"form", "", "the form and its components", &TSession::Form},
        {"select", "NAME", "select a component of the form (or the form)", &TSession::Select},
        {"verbs", "", "the selected component's verbs", &TSession::Verbs},
        {"verb", "N", "run verb N of the selected component (file dialogs read from the input)", &TSession::Verb},
        {"props", "[FILTER]", "the selected component's properties (names containing FILTER)", &TSession::Props},
        {"get", "PROP", "one property of the selected component", &TSession::Get},
        {"set", "PROP VALUE", "set a property: text as typed or quoted 'like'#13#10'this', True/False, a number",
         &TSession::Set},
        {"save", "FORMFILE", "write the form as form text", &TSession::Save},
        {"open", "FORMFILE", "replace the form by the one in FORMFILE", &TSession::Open},
        {"dialog", "[NAME]", "draw a dialog of the printing library (no NAME: list them)", &TSession::Dialog},
        {"quit", "", "end the session", nullptr},
    };
    return commands;
  }

  // `command` is `typed` in lower case.
  void Execute(const std::string& command, const std::string& typed, const std::string& argument) {
    for (const TCommand& c : Commands()) {
      // The comparison is exact and `command` is already lowered, so a name in the table must be
      // in lower case to be found.
      if (command != c.Name || !c.Run) continue;
      (this->*c.Run)(argument);
      return;
    }
    throw ECommandError("unknown command " + Quoted(typed) + " (type help for the commands)");
  }

  // A command that failed: one line on the error stream, after what the session wrote so far.
  // Whatever the message holds of a typed line is escaped, so that nothing in it acts on the
  // terminal.
  void Fail(const std::string& message) {
    FFailed = true;
    FOut << std::flush;
    FErr << "lumaro-ide: " << FText.Escape(message) << std::endl;
  }

  // What Tab offers for `word` after `before`: a command at the start of the line; then, after
  // the command, what it takes (property, class, component or dialog names).
  std::vector<std::string> Completions(std::string_view before, std::string_view word) const {
    std::vector<std::string> names;
    const std::string_view head = Trim(before);
    // A branch matches only when the whole of `head` is a command name: "set" offers properties,
    // while "set Caption" matches none and offers nothing.
    const std::string command = LowerCase(head);
    if (head.empty()) {
      for (const TCommand& c : Commands()) names.emplace_back(c.Name);
    } else if (command == "get" || command == "set" || command == "props") {
      // Tests the pointer instead of calling Selected(), which would throw in the middle of line
      // editing.
      if (FDesigner.Selection())
        for (const Classes::TPropInfo* p : FDesigner.Selection()->ClassType().Properties()) names.emplace_back(p->Name);
    } else if (command == "drop") {
      for (const Designintf::TPalettePage& page : FPalette.Pages())
        for (const Designintf::TPaletteEntry& e : page.Entries) names.emplace_back(e.Class->ClassName());
    } else if (command == "select") {
      const Classes::TComponent& form = FDesigner.Form();
      // The form can be selected too, so its name is offered along with those of its components.
      names.emplace_back(form.Name().str());
      for (int i = 0; i < form.ComponentCount(); ++i) names.emplace_back(form.Components(i)->Name().str());
    } else if (command == "dialog") {
      for (const Dxpsdialogs::TDialogView& d : Dxpsdialogs::Dialogs()) names.emplace_back(d.Name);
    }
    // Keeps the names that begin with `word` in any case: "cap" keeps "Caption". An empty word
    // keeps them all.
    std::erase_if(names, [&](const std::string& n) {
      return n.size() < word.size() || !Sysutils::SameText(std::string_view(n).substr(0, word.size()), word);
    });
    return names;
  }

  // `what` completes the message, as in "missing package path".
  static void Need(const std::string& argument, const char* what) {
    if (argument.empty()) throw ECommandError(std::string("missing ") + what);
  }

  // Callers get a reference and need no null test. It must not be kept across a step that may
  // remove the component, such as an unload.
  Classes::TComponent& Selected() const {
    if (!FDesigner.Selection()) throw ECommandError("no component is selected (use select NAME or drop CLASS)");
    return *FDesigner.Selection();
  }

  // The last entry is also the only one, because Load refuses a second package. The reference
  // points into the manager's list, so whatever is needed after an uninstall must be copied first.
  const Designintf::TInstalledPackage& Installed() const {
    if (FPackages.Installed().empty()) throw ECommandError("no package is loaded (use load PATH)");
    return FPackages.Installed().back();
  }

  void Help(const std::string&) {
    for (const TCommand& c : Commands()) {
      std::string usage = std::string(c.Name) + (*c.Arguments ? std::string(" ") + c.Arguments : "");
      // Pads the usage to 20 columns, or to one more than its length if it is longer, so a blank
      // always precedes the help text. "load PATH" has 9 characters and gets 11 spaces.
      usage.resize(std::max<std::size_t>(usage.size() + 1, 20), ' ');
      FOut << "  " << usage << c.Help << "\n";
    }
  }

  // Refusing a second package keeps the rule Installed() relies on. If Install throws, nothing is
  // reported as loaded.
  void Load(const std::string& path) {
    Need(path, "package path");
    if (!FPackages.Installed().empty())
      throw ECommandError("package " + std::string(Installed().Info->Name) + " is loaded already; unload it first");
    const Designintf::TInstalledPackage package = FPackages.Install(path);
    FOut << "loaded package " << package.Info->Name << " (host generation " << package.Info->Generation << ")\n";
    std::string units;
    for (const AnsiString& u : package.RegisteredUnits) units += (units.empty() ? "" : ", ") + u.str();
    FOut << "registered: " << (units.empty() ? "(nothing)" : units) << "\n";
  }

  void Unload(const std::string&) {
    // Installed() throws when there is nothing to unload. The name is copied because the message
    // needs it after the entry is gone.
    const std::string name = Installed().Info->Name;
    FPackages.Uninstall(Installed().Module);
    FOut << "unloaded package " << name << "\n";
  }

  void Info(const std::string&) {
    const Sysutils::TPackageInfoTable& info = *Installed().Info;
    std::string kind;
    // The flags are tested separately: both together read "design and run", one alone reads
    // "design" or "run".
    if (info.Flags & Sysutils::pfDesignTime) kind += "design";
    if (info.Flags & Sysutils::pfRunTime) kind += kind.empty() ? "run" : " and run";
    FOut << "package " << info.Name << ", host generation " << info.Generation << ", " << kind << " time"
         << ((info.Flags & Sysutils::pfNeverBuild) ? ", never built implicitly" : "") << "\n";
    // Looks at the first character, so Description must point to a string, if only an empty one.
    FOut << "description: " << (*info.Description ? info.Description : "(none)") << "\n";
    FOut << "file version: " << info.Version.FileVersion << "\n";
    FOut << "product version: " << info.Version.ProductVersion << "\n";
    std::string list;
    for (const char* r : info.Requires) list += (list.empty() ? "" : ", ") + std::string(r);
    FOut << "requires: " << list << "\n";
    list.clear();
    for (const Sysutils::TPackageUnit& u : info.Contains) list += (list.empty() ? "" : ", ") + std::string(u.Name);
    FOut << "contains: " << list << "\n";
  }

  void Palette(const std::string&) {
    if (FPalette.Pages().empty()) {
      FOut << "the palette is empty\n";
      return;
    }
    for (const Designintf::TPalettePage& page : FPalette.Pages()) {
      FOut << "page \"" << page.Name << "\"\n";
      for (const Designintf::TPaletteEntry& e : page.Entries) {
        FOut << "  " << e.Class->ClassName();
        // BitmapInfo is consulted only when there is a bitmap resource, and its size is printed
        // only when the resource proved to be a bitmap.
        if (!e.Bitmap)
          FOut << " (no bitmap)\n";
        else if (!e.BitmapInfo.Valid)
          FOut << " (bitmap " << e.Bitmap->Name << ": not a bitmap)\n";
        else
          FOut << " (bitmap " << e.Bitmap->Name << ": " << e.BitmapInfo.Width << "x" << e.BitmapInfo.Height << ", "
               << e.BitmapInfo.BitCount << " bits)\n";
      }
    }
  }

  void Drop(const std::string& className) {
    Need(className, "class name");
    const Designintf::TPaletteEntry* entry = FPalette.Find(className);
    if (!entry) throw ECommandError("class " + className + " is not on the palette");
    // The pointer is borrowed for the message below; the session does not free it.
    Classes::TComponent* c = FDesigner.CreateComponent(*entry->Class);
    FOut << "dropped " << c->Name() << " (" << c->ClassName() << ")\n";
  }

  void Form(const std::string&) {
    const Classes::TComponent& form = FDesigner.Form();
    FOut << form.Name() << " (" << form.ClassName() << ")\n";
    for (int i = 0; i < form.ComponentCount(); ++i)
      FOut << "  " << form.Components(i)->Name() << " (" << form.Components(i)->ClassName() << ")\n";
  }

  void Select(const std::string& name) {
    Need(name, "component name");
    // The report reads the selection back, so it shows the component's own name and not the
    // spelling that was typed.
    FDesigner.SelectByName(name);
    FOut << "selected " << Selected().Name() << " (" << Selected().ClassName() << ")\n";
  }

  void Verbs(const std::string&) {
    // Called for its check alone: it throws when nothing is selected, before the verbs are asked
    // for.
    Selected();
    const std::vector<Designintf::TMenuItem> verbs = FDesigner.Verbs();
    if (verbs.empty()) FOut << Selected().Name() << " has no verbs\n";
    // The number is the position in the full list, and hidden verbs are skipped without
    // renumbering. Of three verbs with the second hidden, the list shows 0 and 2.
    for (std::size_t i = 0; i < verbs.size(); ++i)
      if (verbs[i].Visible)
        FOut << "verb " << i << ": " << verbs[i].Caption << (verbs[i].Enabled ? "" : " (disabled)") << "\n";
  }

  void Verb(const std::string& argument) {
    Need(argument, "verb number");
    int index = -1;
    // from_chars stops at the first character that does not fit, so the argument counts as a
    // number only if parsing reached its end: "2" is taken, "2x" is refused.
    const auto [end, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), index);
    if (ec != std::errc{} || end != argument.data() + argument.size())
      throw ECommandError(Quoted(argument) + " is no verb number");
    // Taken before the verb runs, so the messages name the component as it was when the command
    // started.
    const AnsiString name = Selected().Name();
    // A cancelled dialog is noticed by the presenter's count changing across the call: 2 before
    // and 3 after makes the command fail.
    const int cancels = FPresenter.Cancels();
    FDesigner.ExecuteVerb(index);
    if (FPresenter.Cancels() != cancels)
      throw ECommandError("verb " + std::to_string(index) + " of " + name.str() +
                          " not done: its dialog was cancelled");
    FOut << "verb " << index << " of " << name << " done\n";
  }

  const Classes::TPropInfo& Property(const std::string& name) const {
    // Selected() comes first, so a missing selection is reported as that and not as an unknown
    // property.
    const Classes::TPropInfo* prop = Selected().ClassType().FindProperty(name);
    if (!prop) throw ECommandError(std::string(Selected().ClassName().str()) + " has no property " + name);
    return *prop;
  }

  void Props(const std::string& filter) {
    // Both sides are lowered, so "col" finds "Color" and "BackColor" alike. An empty filter shows
    // every property.
    const std::string wanted = LowerCase(filter);
    int shown = 0;
    for (const Classes::TPropInfo* p : Selected().ClassType().Properties()) {
      if (!wanted.empty() && LowerCase(p->Name).find(wanted) == std::string::npos) continue;
      FOut << p->Name << " = " << FormatValue(Selected(), *p, FText) << "\n";
      ++shown;
    }
    FOut << "(" << shown << " properties)\n";
  }

  void Get(const std::string& name) {
    Need(name, "property name");
    const Classes::TPropInfo& prop = Property(name);
    FOut << prop.Name << " = " << FormatValue(Selected(), prop, FText) << "\n";
  }

  // The argument is split at its first blank only: "Caption Hello world" sets Caption to "Hello
  // world". Each check and conversion comes before the setter is called, so a refused value does
  // not reach the property.
  void Set(const std::string& argument) {
    const auto space = argument.find_first_of(" \t");
    const std::string name = argument.substr(0, space);
    Need(name, "property name");
    const std::string value(space == std::string::npos ? std::string_view{}
                                                       : Trim(std::string_view(argument).substr(space)));
    const Classes::TPropInfo& prop = Property(name);
    // Two quotes typed for an empty text are two characters here, so they pass this test and
    // Unquote makes them empty.
    if (value.empty())
      throw ECommandError("set " + std::string(prop.Name) + ": no value given (an empty text is set " +
                          std::string(prop.Name) + " '')");
    Classes::TComponent& target = Selected();
    switch (prop.Kind) {
      case Classes::TTypeKind::tkString:
        if (!prop.SetStr) throw ECommandError(std::string(prop.Name) + " is read-only");
        // A leading quote or # selects the quoted form; any other text is taken literally and only
        // converted. A literal text that starts with one of these two characters therefore has to
        // be quoted.
        prop.SetStr(target, value[0] == '\'' || value[0] == '#' ? FText.Unquote(value) : FText.ToHost(value));
        break;
      case Classes::TTypeKind::tkBoolean: {
        if (!prop.SetOrd) throw ECommandError(std::string(prop.Name) + " is read-only");
        // TRUE and true both work, but 1 or yes is refused.
        const std::string v = LowerCase(value);
        if (v != "true" && v != "false") throw ECommandError(std::string(prop.Name) + " takes True or False");
        prop.SetOrd(target, v == "true");
        break;
      }
      case Classes::TTypeKind::tkInteger: {
        if (!prop.SetOrd) throw ECommandError(std::string(prop.Name) + " is read-only");
        std::int64_t n = 0;
        // Parses 64 bits and demands that the whole value is used: "12" is set, while "12px",
        // "+12" and a number out of range are refused.
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (value.empty() || ec != std::errc{} || end != value.data() + value.size())
          throw ECommandError(std::string(prop.Name) + " takes an integer, not " + Quoted(value));
        prop.SetOrd(target, n);
        break;
      }
    }
    // Reached only if nothing above threw. The value is then read back through the getter, so the
    // line shows what the property holds now, not what was typed.
    FDesigner.Modified();
    FOut << prop.Name << " = " << FormatValue(target, prop, FText) << "\n";
  }

  // The path is the whole rest of the line, so it may contain blanks and takes no quotes.
  void Save(const std::string& path) {
    Need(path, "form file");
    Classes::WriteComponentFile(FDesigner.Form(), path);
    FOut << "saved form " << FDesigner.Form().Name() << " to " << path << "\n";
  }

  void Open(const std::string& path) {
    Need(path, "form file");
    // The file is read into a form of its own first, so one that cannot be read leaves the current
    // form in place. The move then empties `form`, which is why the message asks the designer.
    std::unique_ptr<Classes::TComponent> form(Classes::ReadComponentFile(path, nullptr));
    FDesigner.SetForm(std::move(form));
    FOut << "opened form " << FDesigner.Form().Name() << " (" << FDesigner.Form().ComponentCount()
         << " components) from " << path << "\n";
  }

  void Dialog(const std::string& name) {
    if (name.empty()) {
      for (const Dxpsdialogs::TDialogView& d : Dxpsdialogs::Dialogs()) FOut << "dialog " << d.Name << "\n";
      return;
    }
    const Dxpsdialogs::TDialogView* view = Dxpsdialogs::FindDialog(name);
    if (!view)
      throw ECommandError("the printing library has no dialog " + Quoted(name) + " (type dialog for the list)");
    // The dialog is laid out with column widths measured in the host code page, so it is converted
    // for the terminal only after rendering.
    const std::string text = FText.ToTerminal(view->Render(Dxpsdialogs::TColumnsOf(FText.Host())).str());
    FOut << text;
    if (!text.empty() && text.back() != '\n') FOut << "\n";
  }

  // Both streams belong to the caller of RunSession and must outlive the session.
  std::ostream& FOut;
  std::ostream& FErr;
  bool FInteractive;
  int FGeneration;
  bool FFailed = false;
  // The presenter's Show callback uses this, so it stays declared ahead of FPresenter.
  TTextConverter FText;
  // Destroyed in reverse: the packages go first, while the designer and the palette still hold
  // what they registered.
  Designintf::TComponentPalette FPalette;
  Designintf::TDesigner FDesigner;
  Designintf::TPackageManager FPackages;
  std::unique_ptr<TLineEditor> FEditor;  // on a terminal only
  Dialogs::TTerminalPresenter FPresenter;
  // Declared last and so destroyed first, while the presenter it was given still exists.
  Dialogs::TDialogPresenterScope FPresenterScope;
};

}  // namespace

int RunSession(std::istream& in, std::ostream& out, std::ostream& err, const TSessionOptions& options) {
  // Held by pointer so that construction can fail inside the try block while the session outlives
  // it. Run stands outside, as it catches the failures of commands itself.
  std::unique_ptr<TSession> session;
  try {
    session = std::make_unique<TSession>(in, out, err, options);
  } catch (const std::exception& e) {
    err << "lumaro-ide: " << e.what() << std::endl;
    return 2;
  }
  return session->Run();
}

}  // namespace Lumaroide
