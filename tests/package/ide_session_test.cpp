// lumaro-ide driven by a script on standard input, as a person would type it: the transcript must
// hold the key lines of tests/data/ide/<session>.expected in that order.
#include "ScratchDir.h"
#include "TerminalFrames.h"
#include "ValidUtf8.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using LumaroTest::ReadBytes;
using LumaroTest::WriteBytes;

// Puts the real paths in place of the placeholders. The search goes on behind the inserted text,
// so a path that held its own placeholder could not make the loop run for ever.
std::string Fill(std::string text, const std::string& work) {
  for (auto [from, to] : {std::pair<std::string, std::string>{"@PACKAGE@", LUMARO_PACKAGE_D11}, {"@WORK@", work}}) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return text;
}

// A final line feed gives no extra empty line, and a CR before the line feed stays at the end of
// its line, so text with CR LF does not compare equal to text with LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Name picks both data files, <name>.txt typed as input and <name>.expected searched for, and it
// also names the test case.
struct TSession {
  const char* Name;
  int Generation;
  int ExitStatus;  // both sessions have commands that fail on purpose
};

void PrintTo(const TSession& s, std::ostream* os) { *os << s.Name; }

class IdeSessionTest : public ::testing::Test {
 protected:
  LumaroTest::TScratchDir Scratch;
  // Members are initialised in the order they are declared, so Scratch must stay above Work, which
  // takes its path from it.
  const fs::path Work = Scratch.Path();
};

class IdeScriptTest : public IdeSessionTest, public ::testing::WithParamInterface<TSession> {};

TEST_P(IdeScriptTest, TranscriptHoldsTheExpectedLinesInOrder) {
  const fs::path data = fs::path(LUMARO_TEST_DATA) / "ide";
  const std::string name = GetParam().Name;
  WriteBytes(Work / "notes.lng", "[ExpPrintingSystem3]\n");
  WriteBytes(Work / "session.txt", Fill(ReadBytes(data / (name + ".txt")), Work.string()));

  // The shell changes into the work folder first, so relative names typed in the session land
  // there. Standard error goes into the same file, so error messages can be among the expected
  // lines too.
  const std::string command = "cd '" + Work.string() + "' && '" LUMARO_IDE "' --generation " +
                              std::to_string(GetParam().Generation) + " < session.txt > transcript.out 2>&1";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not an exit code; WEXITSTATUS means something only once
  // WIFEXITED holds.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), GetParam().ExitStatus);

  const std::string transcript = ReadBytes(Work / "transcript.out");
  const std::vector<std::string> got = Lines(transcript);
  // This position only moves forward, which is what checks the order: expected A, B is found in A,
  // x, B but not in B, A. Lines between two matches are skipped without complaint.
  std::size_t at = 0;
  for (const std::string& wanted : Lines(Fill(ReadBytes(data / (name + ".expected")), Work.string()))) {
    while (at < got.size() && got[at] != wanted) ++at;
    ASSERT_LT(at, got.size()) << "missing, or out of order: \"" << wanted << "\"\n--- transcript:\n" << transcript;
    // Step past the match, or two equal expected lines would both be satisfied by a single line of
    // the transcript.
    ++at;
  }
}

TEST_F(IdeSessionTest, SavedFilesHoldWhatTheSessionDid) {
  const fs::path data = fs::path(LUMARO_TEST_DATA) / "ide";
  WriteBytes(Work / "session.txt", Fill(ReadBytes(data / "session11.txt"), Work.string()));
  const std::string command =
      "cd '" + Work.string() + "' && '" LUMARO_IDE "' --generation 11 < session.txt > transcript.out 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 1) << "the session has failing commands\n" << ReadBytes(Work / "transcript.out");

  const std::string ini = ReadBytes(Work / "strings.ini");
  EXPECT_NE(ini.find("[ExpPrintingSystem3]"), std::string::npos);
  EXPECT_NE(ini.find("sdxBtnOK=Okay\r\n"), std::string::npos) << ini.substr(0, 200);
  EXPECT_FALSE(fs::exists(Work / "strings")) << "the default extension was not added";

  const std::string form = ReadBytes(Work / "form.dfm");
  // The leading blanks and the line feeds are part of the check: the component stands two blanks
  // inside the form and its properties four.
  EXPECT_NE(form.find("object Form1: TDesignForm\n"), std::string::npos) << form.substr(0, 200);
  EXPECT_NE(form.find("  object LumaroPrintSys31: TLumaroPrintSys3\n"), std::string::npos);
  EXPECT_NE(form.find("    BtnOK = 'Okay'\n"), std::string::npos);
}

// lumaro-ide run with `args` in the work folder, `script` on standard input, a UTF-8 locale;
// standard output and standard error apart.
struct TRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Placeholders are filled in the script but not in args. The three files are written anew on each
// call, so a test may run the host several times in one folder, but it must read files the host
// saved before the next run changes them.
TRun RunIde(const fs::path& work, const std::string& args, const std::string& script) {
  WriteBytes(work / "script.txt", Fill(script, work.string()));
  const std::string command = "cd '" + work.string() + "' && env LC_ALL=C.UTF-8 '" LUMARO_IDE "' " + args +
                              " < script.txt > out.txt 2> err.txt";
  const int status = std::system(command.c_str());
  TRun run;
  // A run ended by a signal counts as 128 plus the signal's number, 134 for SIGABRT, so a crash
  // cannot pass for one of the statuses 0, 1 and 2 that the tests expect.
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.Out = ReadBytes(work / "out.txt");
  run.Err = ReadBytes(work / "err.txt");
  return run;
}

std::string Dump(const TRun& run) { return "--- stdout:\n" + run.Out + "--- stderr:\n" + run.Err; }

// Every line of standard error is one message of the program.
void ExpectPrefixedLines(const std::string& err) {
  // rfind with position 0 can match only at the start, so this is a test for the prefix. A message
  // that ran over two lines would fail on its second line.
  for (const std::string& line : Lines(err)) EXPECT_EQ(line.rfind("lumaro-ide: ", 0), 0u) << line;
}

TEST_F(IdeSessionTest, ALineThatIsNoAnswerToTheQuestionIsTheNextCommand) {
  WriteBytes(Work / "strings.ini", "[ExpPrintingSystem3]\r\nsdxBtnOK=Old\r\n");
  // strings.ini already exists, so naming it brings up the replace question, and "get BtnHelp"
  // arrives where y or n is due. The dialog must end there and the same line must then run as a
  // command.
  const TRun run = RunIde(Work, "", R"(load @PACKAGE@
drop TLumaroPrintSys3
verb 1
strings.ini
get BtnHelp
set BtnOK Later
dialog zoom
save form.dfm
)");
  EXPECT_EQ(run.Status, 1) << Dump(run);
  EXPECT_NE(run.Err.find("is no answer to"), std::string::npos) << Dump(run);
  // The host shows each script line behind its prompt. Looking for the command and its result as
  // one piece proves that the line was run, not merely read by the dialog.
  EXPECT_NE(run.Out.find("> get BtnHelp\nBtnHelp = '&Help'\n"), std::string::npos) << Dump(run);
  EXPECT_NE(run.Out.find("> set BtnOK Later\nBtnOK = 'Later'\n"), std::string::npos) << Dump(run);
  EXPECT_NE(ReadBytes(Work / "form.dfm").find("BtnOK = 'Later'"), std::string::npos);
  EXPECT_EQ(ReadBytes(Work / "strings.ini"), "[ExpPrintingSystem3]\r\nsdxBtnOK=Old\r\n") << "replaced unasked";
  // A folder is listed in no fixed order, hence the sort. Comparing the full list of names also
  // shows that neither the refused save nor the form's save left a temporary file behind.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Work)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"err.txt", "form.dfm", "out.txt", "script.txt", "strings.ini"}));
  ExpectPrefixedLines(run.Err);
}

TEST_F(IdeSessionTest, QuestionsTakeYesAndNoInFull) {
  for (const char* yes : {"yes", "Y", "YES"}) {
    // Written again for each answer: the file must exist for the question to come up, and must
    // lack sdxBtnOK so that finding it afterwards proves this round's save.
    WriteBytes(Work / "strings.ini", "[ExpPrintingSystem3]\r\n");
    const TRun run =
        RunIde(Work, "", std::string("load @PACKAGE@\ndrop TLumaroPrintSys3\nverb 1\nstrings.ini\n") + yes + "\n");
    EXPECT_EQ(run.Status, 0) << yes << Dump(run);
    EXPECT_NE(ReadBytes(Work / "strings.ini").find("sdxBtnOK=OK\r\n"), std::string::npos) << yes;
  }
  // "no" asks for another name; the next name is new, so nothing more is asked.
  WriteBytes(Work / "strings.ini", "[ExpPrintingSystem3]\r\n");
  const TRun run = RunIde(Work, "", "load @PACKAGE@\ndrop TLumaroPrintSys3\nverb 1\nstrings.ini\nno\nother\n");
  EXPECT_EQ(run.Status, 0) << Dump(run);
  EXPECT_EQ(ReadBytes(Work / "strings.ini"), "[ExpPrintingSystem3]\r\n");
  // The name was typed as "other", so this also shows the extension being added.
  EXPECT_TRUE(fs::exists(Work / "other.ini"));
}

// A save that splits a file from its other names says so, the verb's and the form's, as
// lumaro-ps3 does; the other names keep the old content.
TEST_F(IdeSessionTest, ASaveThatSplitsAFileFromItsOtherNamesSaysSo) {
  WriteBytes(Work / "strings.ini", "[ExpPrintingSystem3]\r\n");
  // Both names share one content at first. The checks at the end find the old content under the
  // link and the new one under strings.ini, so the save must have put a new file under the name
  // instead of writing into the shared one.
  fs::create_hard_link(Work / "strings.ini", Work / "strings-link.ini");
  WriteBytes(Work / "form.dfm", "object Old: TComponent\nend\n");
  fs::create_hard_link(Work / "form.dfm", Work / "form-link.dfm");
  const TRun run = RunIde(Work, "", "load @PACKAGE@\ndrop TLumaroPrintSys3\nverb 1\nstrings.ini\nyes\nsave form.dfm\n");
  EXPECT_EQ(run.Status, 0) << Dump(run);
  // The text starts with the quote that closes the file name. For strings.ini any folder may stand
  // before the name; for form.dfm the opening quote is looked for as well, so that name must be
  // shown as it was typed.
  const std::string note = "\" is now a file of its own: its 1 other name (hard link) keeps the old content\n";
  EXPECT_NE(run.Out.find("strings.ini" + note), std::string::npos) << Dump(run);
  EXPECT_NE(run.Out.find("\"form.dfm" + note), std::string::npos) << Dump(run);
  EXPECT_EQ(ReadBytes(Work / "strings-link.ini"), "[ExpPrintingSystem3]\r\n");
  EXPECT_EQ(ReadBytes(Work / "form-link.dfm"), "object Old: TComponent\nend\n");
  EXPECT_NE(ReadBytes(Work / "strings.ini").find("sdxBtnOK=OK\r\n"), std::string::npos);
}

TEST_F(IdeSessionTest, TheFileDialogListsFoldersAndACancelFailsTheVerb) {
  fs::create_directory(Work / "texts");
  WriteBytes(Work / "texts" / "de.ini", "[ExpPrintingSystem3]\r\nsdxBtnOK=Jawohl\r\n");
  // The first "verb 0" is answered by an empty line, which cancels its dialog. The second is
  // answered twice: "texts" opens the folder and "de.ini" is then looked up inside it.
  const TRun run = RunIde(Work, "", R"(load @PACKAGE@
drop TLumaroPrintSys3
verb 0

verb 0
texts
de.ini
get BtnOK
)");
  EXPECT_EQ(run.Status, 1) << Dump(run);
  EXPECT_NE(run.Out.find("\n  texts/\n"), std::string::npos) << Dump(run);
  EXPECT_NE(run.Out.find("(cancelled)\n"), std::string::npos) << Dump(run);
  // find and rfind give the same place when the line occurs once, but also when it is absent, as
  // both then return npos. That the second verb did load is shown by the BtnOK check below.
  EXPECT_EQ(run.Out.find("verb 0 of LumaroPrintSys31 done\n"), run.Out.rfind("verb 0 of LumaroPrintSys31 done\n"))
      << "only the second verb is done\n"
      << Dump(run);
  EXPECT_NE(run.Out.find("BtnOK = 'Jawohl'"), std::string::npos) << Dump(run);
  EXPECT_EQ(Lines(run.Err),
            (std::vector<std::string>{"lumaro-ide: verb 0 of LumaroPrintSys31 not done: its dialog was cancelled"}));
}

TEST_F(IdeSessionTest, SetWithoutAValueIsAnErrorAndChangesNothing) {
  // The first set has no value and must fail, so the first get still shows 'OK'. The second is
  // given an explicit empty text, which is a value, so the next get shows ''.
  const TRun run =
      RunIde(Work, "", "load @PACKAGE@\ndrop TLumaroPrintSys3\nset BtnOK\nget BtnOK\nset BtnOK ''\nget BtnOK\n");
  EXPECT_EQ(run.Status, 1) << Dump(run);
  EXPECT_NE(run.Out.find("> get BtnOK\nBtnOK = 'OK'\n"), std::string::npos) << Dump(run);
  EXPECT_NE(run.Out.find("> get BtnOK\nBtnOK = ''\n"), std::string::npos) << "an empty text is typed ''\n" << Dump(run);
  EXPECT_NE(run.Err.find("lumaro-ide: set BtnOK: no value given"), std::string::npos) << Dump(run);
}

TEST_F(IdeSessionTest, TextsAreConvertedBetweenTheTerminalAndTheHostCodePage) {
  // The host keeps texts in windows-1252 here while the terminal speaks UTF-8. "Größe" fits both
  // and must survive; the "Ł" in the text for BtnOK has no place in windows-1252, so that set must
  // be refused as a whole.
  const TRun run = RunIde(Work, "", R"(load @PACKAGE@
drop TLumaroPrintSys3
set BtnHelp 'Hilfe é'#13#10'zwei'
get BtnHelp
set BtnCancel Größe
get BtnCancel
set BtnOK 'Łódź'
verb 1
strings.ini
set Connected True
dialog zoom
)");
  EXPECT_EQ(run.Status, 1) << Dump(run);
  EXPECT_NE(run.Out.find("BtnHelp = 'Hilfe é'#13#10'zwei'\n"), std::string::npos) << Dump(run);
  EXPECT_NE(run.Out.find("BtnCancel = 'Größe'\n"), std::string::npos) << Dump(run);
  // The text set above holds a CR LF between "é" and "zwei"; the button shows it as a single
  // blank, so it stays on one line of the frame.
  EXPECT_NE(run.Out.find("[ Hilfe é zwei ]"), std::string::npos) << "the dialog in the terminal's UTF-8\n" << Dump(run);
  EXPECT_TRUE(LumaroTest::ValidUtf8(run.Out)) << Dump(run);
  EXPECT_NE(run.Err.find("\"Ł\""), std::string::npos) << "names the character windows-1252 lacks\n" << Dump(run);
  const std::string ini = ReadBytes(Work / "strings.ini");
  // In windows-1252 ö and ß are one byte each, F6 and DF. The literal is split before the "e"
  // because a hex escape takes in every hex digit that follows, and "e" is one.
  EXPECT_NE(ini.find("sdxBtnCancel=Gr\xF6\xDF"
                     "e\r\n"),
            std::string::npos)
      << "stored in windows-1252";
  EXPECT_NE(ini.find("sdxBtnOK=OK\r\n"), std::string::npos) << "the refused text changed nothing";
  ExpectPrefixedLines(run.Err);
}

// What the person typed comes back in messages as typed and escaped: no lower-casing, no raw
// control bytes (an escape sequence typed must not act on the terminal), no Tab completion from a
// pipe.
TEST_F(IdeSessionTest, MessagesShowTypedTextEscapedAndAsTyped) {
  // On a terminal the third line would be the Up key. Read from a file it is plain text, so it has
  // to come back as an unknown command with its escape byte written out.
  const TRun run = RunIde(Work, "", "FROBnicate\n\x1B[31mred\n\x1B[A\nhe\x01lp\nhelp\n");
  EXPECT_EQ(run.Status, 1) << Dump(run);
  EXPECT_EQ(Lines(run.Err),
            (std::vector<std::string>{"lumaro-ide: unknown command \"FROBnicate\" (type help for the commands)",
                                      "lumaro-ide: unknown command \"\\x1B[31mred\" (type help for the commands)",
                                      "lumaro-ide: unknown command \"\\x1B[A\" (type help for the commands)",
                                      "lumaro-ide: unknown command \"he\\x01lp\" (type help for the commands)"}))
      << Dump(run);
  EXPECT_EQ(run.Out.find('\x1B'), std::string::npos) << "the script's lines are shown escaped too\n" << Dump(run);
  EXPECT_NE(run.Out.find("> help\n  help"), std::string::npos) << Dump(run);
}

// In a locale that is not UTF-8 (the C locale's ASCII), a typed UTF-8 character cannot be read:
// the message says so and how to start the host, and shows no half character.
TEST_F(IdeSessionTest, ATypedCharacterInTheCLocaleNamesTheLocaleToSet) {
  WriteBytes(Work / "script.txt",
             Fill("load @PACKAGE@\ndrop TLumaroPrintSys3\nset BtnHelp Hilfe \xC3\xA9\nget BtnHelp\n", Work.string()));
  // Built by hand because RunIde sets a UTF-8 locale. LC_ALL overrides the other locale variables.
  const std::string command = "cd '" + Work.string() +
                              "' && env -u LANG -u LC_CTYPE LC_ALL=C '" LUMARO_IDE
                              "' < script.txt > out.txt 2> err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = ReadBytes(Work / "err.txt");
  EXPECT_EQ(Lines(err), (std::vector<std::string>{
                            "lumaro-ide: cannot read \"Hilfe \\xC3\\xA9\": the terminal's locale is not UTF-8; start "
                            "lumaro-ide in a UTF-8 locale, e.g. LANG=C.UTF-8 lumaro-ide (LC_ALL=C.UTF-8 where "
                            "LC_ALL is set)"}))
      << err;
  EXPECT_NE(ReadBytes(Work / "out.txt").find("BtnHelp = '&Help'"), std::string::npos) << "nothing was set";
}

// A dialog of a script that rejects a name ends, as a question it gets no answer to does: the
// lines after it are commands, none is taken as a file name.
TEST_F(IdeSessionTest, ARejectedNameEndsTheDialogOfAScript) {
  const TRun run = RunIde(Work, "", "load @PACKAGE@\ndrop TLumaroPrintSys3\nverb 0\nmissing.ini\nget BtnCancel\n");
  EXPECT_EQ(run.Status, 1) << Dump(run);
  EXPECT_NE(run.Out.find("> get BtnCancel\nBtnCancel = 'Cancel'\n"), std::string::npos) << Dump(run);
  // The name was typed without a folder, but the message gives the full path. Comparing all of
  // standard error also shows that the dialog ended with one message and the line after it caused
  // no second one.
  EXPECT_EQ(Lines(run.Err), (std::vector<std::string>{"lumaro-ide: dialog \"Load strings from file...\" ended: \"" +
                                                      (Work / "missing.ini").string() + "\": the file does not exist"}))
      << Dump(run);
}

// The replace question: broken at blanks within 80 columns, quoted once in the message; an empty
// answer ends the dialog and is no command.
TEST_F(IdeSessionTest, TheReplaceQuestionIsWrappedAndQuotedOnce) {
  // The name alone has 74 characters, so with its folder, the quotes and the words of the question
  // it cannot fit into 80 columns and has to be broken at one of its own blanks.
  const std::string name = "a translation file with a name so long that the question must break it.ini";
  WriteBytes(Work / name, "[ExpPrintingSystem3]\r\n");
  const TRun run = RunIde(Work, "", "load @PACKAGE@\ndrop TLumaroPrintSys3\nverb 1\n" + name + "\nmaybe\n");
  EXPECT_EQ(run.Status, 1) << Dump(run);
  const std::string question = "\"" + (Work / name).string() + "\" already exists. Replace it? (y/n)";
  // Puts the wrapped question together again: skips the output up to the line that starts with the
  // quoted work folder, then joins lines with one blank each until "(y/n)" has been seen.
  std::string shown;
  for (const std::string& line : Lines(run.Out)) {
    if (shown.empty() && !line.starts_with("\"" + Work.string())) continue;
    EXPECT_LE(line.size(), 80u) << line;
    shown += (shown.empty() ? "" : " ") + line;
    if (line.find("(y/n)") != std::string::npos) break;
  }
  // Only the start is compared, because the prompt goes on with a blank after "(y/n)".
  EXPECT_EQ(shown.substr(0, question.size()), question) << Dump(run);
  ASSERT_EQ(Lines(run.Err).size(), 2u) << Dump(run);
  // Taking off the last 6 characters removes " (y/n)", the blank included; the message ends in "
  // (y or n)" instead.
  EXPECT_EQ(Lines(run.Err)[0], "lumaro-ide: dialog \"Save strings to file...\" ended: \"maybe\" is no answer to: " +
                                   question.substr(0, question.size() - 6) + " (y or n)")
      << Dump(run);
  // Two quotes in a row would mean that an already quoted name had been quoted again.
  EXPECT_EQ(run.Err.find("\"\""), std::string::npos) << Dump(run);

  const TRun empty = RunIde(Work, "", "load @PACKAGE@\ndrop TLumaroPrintSys3\nverb 1\n" + name + "\n\nget BtnOK\n");
  EXPECT_EQ(empty.Status, 1) << Dump(empty);
  EXPECT_NE(empty.Err.find("ended: an empty line is no answer to: "), std::string::npos) << Dump(empty);
  // The prompt with the next command follows the unanswered question directly, so the empty line
  // was used up by the dialog and the command after it was not.
  EXPECT_NE(empty.Out.find("(y/n) \n> get BtnOK\nBtnOK = 'OK'\n"), std::string::npos) << Dump(empty);
  EXPECT_EQ(ReadBytes(Work / name), "[ExpPrintingSystem3]\r\n");
}

// On a terminal (a pseudo-terminal here) the host edits lines: Tab completes commands, class and
// property names, the Up key brings back the last line; Ctrl-D ends the session. Keys are typed
// as a person types them: once the prompt is shown and the editor has the terminal.
TEST_F(IdeSessionTest, OnATerminalLinesAreEditedWithHistoryAndCompletion) {
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TERM", "xterm", 1);
    if (chdir(Work.c_str()) != 0) _exit(126);
    execl(LUMARO_IDE, LUMARO_IDE, static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string transcript;
  // Reads what is there, waiting up to 100 ms for it; false once the terminal has closed.
  auto readSome = [&] {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    transcript.append(buffer, static_cast<std::size_t>(n));
    return true;
  };
  // Where `wanted` appears after the first `after` (npos: not yet).
  auto found = [&](const std::string& wanted, const std::string& after) {
    const std::size_t from = after.empty() ? 0 : transcript.find(after);
    return from == std::string::npos ? from : transcript.find(wanted, from + after.size());
  };
  // Reads until `wanted` has appeared after `after` (or 30 s pass: CI's machines can be slow),
  // keeping everything read.
  auto readUntil = [&](const std::string& wanted, const std::string& after = "") {
    for (int waited = 0; found(wanted, after) == std::string::npos && waited < 30000; waited += 100)
      if (!readSome()) break;
    return found(wanted, after) != std::string::npos;
  };
  // The editor has the terminal once it is out of line mode (the pseudo-terminal's settings are
  // those of the host's side).
  auto editing = [&] {
    termios mode{};
    for (int waited = 0; waited < 30000; waited += 100) {
      if (tcgetattr(master, &mode) == 0 && (mode.c_lflag & ICANON) == 0) return true;
      if (!readSome()) break;
    }
    return false;
  };
  auto type = [&](const std::string& keys) {
    ASSERT_TRUE(editing()) << "the editor never took the terminal\n" << transcript;
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  };
  ASSERT_TRUE(readUntil("> ")) << transcript;
  type(std::string("load ") + LUMARO_PACKAGE_D11 + "\r");
  ASSERT_TRUE(readUntil("registered: ")) << transcript;
  type("dro\t TLum\t\r");
  EXPECT_TRUE(readUntil("dropped LumaroPrintSys31 (TLumaroPrintSys3)")) << transcript;
  type("get BtnCanc\t\r");
  EXPECT_TRUE(readUntil("BtnCancel = 'Cancel'")) << transcript;
  type("set BtnCancel Abbrechen\r");
  EXPECT_TRUE(readUntil("BtnCancel = 'Abbrechen'")) << transcript;
  type(
      "set BtnHelp Gr\xC3\xB6\xC3\x9F"
      "e\r");  // UTF-8 typed in a UTF-8 locale
  EXPECT_TRUE(
      readUntil("BtnHelp = 'Gr\xC3\xB6\xC3\x9F"
                "e'"))
      << transcript;
  transcript.clear();
  type("\x1B[A\x1B[A\x1B[A\r");  // three times up: the get
  EXPECT_TRUE(readUntil("BtnCancel = 'Abbrechen'")) << transcript;
  EXPECT_EQ(transcript.find("unknown command"), std::string::npos) << transcript;
  // A NUL is what the terminal hands on of a Ctrl-D typed while it was still in line mode; it
  // must not take the meaning of the key after it. Then one Ctrl-D ends the session.
  ASSERT_TRUE(readUntil("> ", "BtnCancel = 'Abbrechen'")) << transcript;
  type(std::string(1, '\0'));
  type("\x04");
  int status = 0;
  pid_t ended = 0;
  for (int waited = 0; (ended = waitpid(child, &status, WNOHANG)) == 0 && waited < 30000; waited += 100)
    if (!readSome()) usleep(100000);  // what came after, for a failure's message
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "the host did not end on Ctrl-D\n" << transcript;
  }
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << transcript;
  EXPECT_EQ(transcript.find('\a'), std::string::npos) << "no key was refused\n" << transcript;
}

// Every dialog the host draws is a closed frame of at most 80 columns, with translations in the
// host code pages and in UTF-8.
struct TWidthCase {
  const char* File;  // tests/data/widths
  const char* CodePage;
  const char* Shown;  // a line of the print dialog, in the terminal's UTF-8
};

void PrintTo(const TWidthCase& c, std::ostream* os) { *os << c.File; }

class IdeWidthTest : public IdeSessionTest, public ::testing::WithParamInterface<TWidthCase> {};

TEST_P(IdeWidthTest, EveryDialogIsAClosedFrameOfAtMost80Columns) {
  // The first run asks the host itself which dialogs it has, and each line starting with "dialog "
  // becomes a command of the second run. A dialog added to the host is thus covered with no change
  // here.
  const TRun list = RunIde(Work, "", "dialog\n");
  std::string script = "load @PACKAGE@\ndrop TLumaroPrintSys3\nverb 0\n" +
                       (fs::path(LUMARO_TEST_DATA) / "widths" / GetParam().File).string() + "\nset Connected True\n";
  int dialogs = 0;
  for (const std::string& line : Lines(list.Out))
    if (line.starts_with("dialog ")) {
      script += line + "\n";
      ++dialogs;
    }
  // Without this lower bound an empty list would give 0 dialogs and 0 frames, and the comparison
  // of the two would pass with nothing drawn.
  EXPECT_GE(dialogs, 70) << Dump(list);
  const TRun run = RunIde(Work, std::string("--codepage ") + GetParam().CodePage, script);
  EXPECT_EQ(run.Status, 0) << Dump(run);
  int frames = 0;
  // FrameProblems also sets frames, the number of frames it found, so a dialog that drew none
  // shows up in the count even though it has no faulty line to report.
  for (const std::string& p : LumaroTest::FrameProblems(run.Out, 80, frames)) ADD_FAILURE() << p;
  EXPECT_EQ(frames, dialogs);
  EXPECT_NE(run.Out.find(GetParam().Shown), std::string::npos) << Dump(run);
}

// The marks rows differ on purpose: from UTF-8 the E and its combining accent (CC 81) must come
// out as two characters, from CP1258 as the single É (C3 89). The literals are split before
// "crire" because "c" would be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(CodePages, IdeWidthTest,
                         ::testing::Values(TWidthCase{"fr.1252.ini", "windows-1252",
                                                      "| [ ] \xC3\x89"
                                                      "crire dans un fichier "},
                                           TWidthCase{"fr.utf8.ini", "UTF-8",
                                                      "| [ ] \xC3\x89"
                                                      "crire dans un fichier "},
                                           TWidthCase{"ja.932.ini", "CP932", "[ 印刷スタイルの定義と管>> ]"},
                                           TWidthCase{"ja.utf8.ini", "UTF-8", "[ 印刷スタイルの定義と管>> ]"},
                                           TWidthCase{"marks.utf8.ini", "UTF-8",
                                                      "| [ ] E\xCC\x81"
                                                      "crire dans un fichier "},
                                           TWidthCase{"marks.1258.ini", "CP1258",
                                                      "| [ ] \xC3\x89"
                                                      "crire dans un fichier "}),
                         [](const auto& param) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "fr.1252.ini" becomes "fr_1252_ini".
                           std::string name = param.param.File;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// Exit statuses as lumaro-ps3 gives them: 0 all done, 1 a command failed, 2 wrong arguments.
struct TExitCase {
  const char* Name;
  const char* Args;
  const char* Script;
  int Status;
  const char* Out;  // a line standard output holds ("" for none)
  const char* Err;  // the start of standard error's first line ("" for none)
};

void PrintTo(const TExitCase& c, std::ostream* os) { *os << c.Name; }

class IdeExitTest : public IdeSessionTest, public ::testing::WithParamInterface<TExitCase> {};

TEST_P(IdeExitTest, StatusAndMessagesSayWhatHappened) {
  const TExitCase& c = GetParam();
  const TRun run = RunIde(Work, c.Args, c.Script);
  EXPECT_EQ(run.Status, c.Status) << Dump(run);
  // The line feed put in front lets the first line of the output match like the others, and the
  // wanted text must fill its line. An empty Out checks nothing, so a row without one does not
  // claim that standard output is empty.
  if (*c.Out) {
    EXPECT_NE(("\n" + run.Out).find(std::string("\n") + c.Out + "\n"), std::string::npos) << Dump(run);
  }
  const std::vector<std::string> err = Lines(run.Err);
  // Unlike Out, an empty Err is a claim of its own: standard error must then hold nothing at all.
  if (!*c.Err) {
    EXPECT_TRUE(err.empty()) << Dump(run);
  } else {
    ASSERT_FALSE(err.empty()) << Dump(run);
    // Only the start of the first message is compared, so a row can leave out wording it does not
    // care about; the prefix is still required on every line.
    EXPECT_EQ(err[0].rfind(c.Err, 0), 0u) << Dump(run);
    ExpectPrefixedLines(run.Err);
  }
}

// In OneCommandFails the get fails as nothing has been dropped, yet palette after it still prints
// its page: a failed command does not stop the script, it only turns the final status into 1.
// Wrong arguments give 2, even where a script is waiting, as in UnknownCodePage.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdeExitTest,
    ::testing::Values(
        TExitCase{"EveryCommandSucceeds", "", "load @PACKAGE@\ndrop TLumaroPrintSys3\nget BtnOK\n", 0, "BtnOK = 'OK'",
                  ""},
        TExitCase{"OneCommandFails", "", "load @PACKAGE@\nget BtnOK\npalette\n", 1, "page \"ExpressPrinting System\"",
                  "lumaro-ide: no component is selected"},
        TExitCase{"EveryCommandFails", "", "frobnicate\nget BtnOK\n", 1, "", "lumaro-ide: unknown command"},
        TExitCase{"Version", "--version", "", 0, "lumaro-ide " LUMARO_VERSION, ""},
        TExitCase{"HelpNamesTheProgramNotItsPath", "--help", "", 0, "Usage: lumaro-ide [OPTIONS]", ""},
        TExitCase{"GenerationOutOfRange", "--generation 9", "", 2, "", "lumaro-ide: --generation: 9 not in"},
        TExitCase{"UnknownOption", "--frobnicate", "", 2, "", "lumaro-ide: "},
        TExitCase{"ExtraArgument", "script.txt", "", 2, "", "lumaro-ide: "},
        TExitCase{"UnknownCodePage", "--codepage NO-SUCH-CP", "get BtnOK\n", 2, "", "lumaro-ide: unknown code page"}),
    [](const auto& param) { return std::string(param.param.Name); });

INSTANTIATE_TEST_SUITE_P(Sessions, IdeScriptTest,
                         ::testing::Values(TSession{"session11", 11, 1}, TSession{"session7", 7, 1}),
                         [](const auto& param) { return std::string(param.param.Name); });

}  // namespace
