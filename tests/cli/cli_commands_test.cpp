// lumaro-ps3 as a user runs it: exact output and exit status of each command on small fixtures
// (tests/data/cli, golden files in tests/data/cli/golden), and what the commands do to files.
// LUMARO_UPDATE_GOLDEN=1 rewrites the golden files from the tool's output instead of comparing.
#include "ToolRunner.h"

#include "IniFiles.h"
#include "IniLines.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

using LumaroTest::CliData;
using LumaroTest::ReadBytes;
using LumaroTest::RunTool;
using LumaroTest::TScratchDir;
using LumaroTest::WriteBytes;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace fs = std::filesystem;

// Splits at LF and drops it; a CR before it stays in the line. "a\nb\n" gives two lines, not
// three, and an empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One error line on standard error, nothing else.
void ExpectOneErrorLine(const LumaroTest::TToolRun& run, const std::string& substring) {
  // The prefix, the single newline and the newline at the very end together prove one complete
  // line. Any of the three alone would let through a second line or an unfinished one.
  EXPECT_THAT(run.Err, StartsWith("lumaro-ps3: "));
  EXPECT_THAT(run.Err, HasSubstr(substring));
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  EXPECT_TRUE(run.Err.ends_with("\n"));
}

// One run of the tool compared with recorded files. Name is both the stem of the two golden files
// and the suffix of the test's name, so it has to be unique and made of letters, digits and
// underscores, as googletest asks.
struct TGoldenCase {
  const char* Name;
  std::vector<std::string> Args;
  int Exit;
  // When set, the golden standard output is only the part the case is about: from the line equal
  // to this to the next line indented as far (the closing bracket of a JSON member).
  const char* Part = nullptr;
};

// Cuts one member out of indented output. With first = `  "problems": [` the indent is 2, so the
// scan passes over the deeper lines and stops at the next line whose first character other than a
// blank stands in column 2, which is the closing bracket; both ends are included.
std::string PartOf(const std::string& out, const std::string& first) {
  // The newlines around the searched text make it match a whole line. The very first line has no
  // newline before it and is therefore tried separately.
  const std::size_t start = out.starts_with(first + "\n") ? 0 : out.find("\n" + first + "\n");
  // A missing line gives a readable text instead of an exception. It then differs from the golden
  // file, and the mismatch shows what was looked for.
  if (start == std::string::npos) return "(no line \"" + first + "\" in the output)\n";
  const std::size_t from = start == 0 ? 0 : start + 1;
  // The line searched for has to hold something other than blanks, or there is no indent to
  // compare with.
  const std::size_t indent = first.find_first_not_of(' ');
  for (std::size_t at = out.find('\n', from) + 1; at < out.size();) {
    const std::size_t end = out.find('\n', at);
    // A deeper line has its first character beyond at + indent and a shallower one before it, so
    // equality picks the same depth only. The + 1 keeps the line's newline in the result.
    if (out.find_first_not_of(' ', at) == at + indent) return out.substr(from, end + 1 - from);
    at = end + 1;
  }
  // No later line is indented as far, so the part runs to the end of the output.
  return out.substr(from);
}

// googletest finds this overload through the argument's namespace and prints the case's name with
// it; otherwise a failure would show the raw bytes of the struct.
void PrintTo(const TGoldenCase& c, std::ostream* os) { *os << c.Name; }

class GoldenTest : public ::testing::TestWithParam<TGoldenCase> {};

TEST_P(GoldenTest, OutputAndExitStatusAreExactlyTheRecordedOnes) {
  const TGoldenCase& c = GetParam();
  // The tool runs inside the fixture folder and gets relative names, so the messages recorded in
  // the golden files do not depend on where the source tree lies.
  const LumaroTest::TToolRun run = RunTool(c.Args, CliData());
  const fs::path golden = CliData() / "golden";
  const fs::path out = golden / (std::string(c.Name) + ".out");
  const fs::path err = golden / (std::string(c.Name) + ".err");
  // The cut applies to standard output alone; standard error is compared whole in each case.
  const std::string shown = c.Part ? PartOf(run.Out, c.Part) : run.Out;
  // After rewriting, the comparisons below read back the bytes just written, so in this mode only
  // the exit status can still fail. The new files have to be looked over before they are kept.
  if (std::getenv("LUMARO_UPDATE_GOLDEN")) {
    WriteBytes(out, shown);
    WriteBytes(err, run.Err);
  }
  EXPECT_EQ(run.Exit, c.Exit) << run.Err;
  EXPECT_EQ(shown, ReadBytes(out));
  EXPECT_EQ(run.Err, ReadBytes(err));
}

// The exit status follows one scheme in these rows: 2 for a command line, file or code page that
// cannot be used, 1 for a file that was read but has findings or cannot be handled as asked, 0
// otherwise. A new row needs its two golden files, which the update mode creates.
const TGoldenCase GoldenCases[] = {
    {"version", {"--version"}, 0},
    {"help", {"--help"}, 0},
    {"check_help", {"check", "--help"}, 0},
    {"edit_help", {"edit", "--help"}, 0},
    {"no_command", {}, 2},
    {"unknown_command", {"frob"}, 2},
    {"unknown_option", {"check", "--frob", "clean.ini"}, 2},
    {"missing_argument", {"convert", "--from", "UTF-8", "clean.ini"}, 2},
    {"check_clean", {"check", "clean.ini"}, 0},
    {"check_unknown_key", {"check", "unknown-key.ini"}, 1},
    {"check_json_unknown_key", {"check", "--json", "unknown-key.ini"}, 1, "  \"problems\": ["},
    {"check_json_escapes", {"check", "--json", "json-escapes.ini"}, 1, "  \"problems\": ["},
    {"check_utf16", {"check", "utf16le.ini"}, 1},
    {"check_missing_file", {"check", "no-such.ini"}, 2},
    {"check_directory", {"check", "golden"}, 2},
    {"check_garbage", {"check", "garbage.bin"}, 2},
    {"check_unknown_codepage", {"check", "--codepage", "NO-SUCH-CP", "clean.ini"}, 2},
    {"check_codepage_utf8_on_cp1252", {"check", "--codepage", "UTF-8", "clean.ini"}, 1},
    {"check_codepage_utf8", {"check", "--codepage", "utf-8", "utf8-in-cp1252.ini"}, 0},
    {"apply_zoom", {"apply", "zoom-de.ini", "--dialog", "zoom"}, 0},
    {"apply_unknown_dialog", {"apply", "zoom-de.ini", "--dialog", "preview"}, 2},
    {"apply_missing_file", {"apply", "no-such.ini"}, 2},
    {"apply_bom", {"apply", "bom-utf8.ini"}, 1},
    {"convert_to_utf8", {"convert", "--from", "WINDOWS-1252", "--to", "UTF-8", "clean.ini"}, 0},
    {"convert_bom_to_cp1252", {"convert", "--from", "UTF-8", "--to", "WINDOWS-1252", "utf8-with-bom.ini"}, 0},
    {"convert_utf16", {"convert", "--from", "UTF-16", "--to", "WINDOWS-1252", "utf16le.ini"}, 0},
    {"convert_unmappable", {"convert", "--from", "UTF-8", "--to", "WINDOWS-1252", "unmappable-utf8.ini"}, 1},
    {"convert_invalid_input", {"convert", "--from", "UTF-8", "--to", "WINDOWS-1252", "clean.ini"}, 1},
    {"convert_unknown_codepage", {"convert", "--from", "UTF-8", "--to", "NO-SUCH-CP", "clean.ini"}, 2},
    {"form_show", {"form", "small.dfm"}, 0},
    {"form_root_component", {"form", "connected.dfm"}, 0},
    {"form_without_component", {"form", "no-component.dfm"}, 1},
    {"form_bad", {"form", "bad.dfm"}, 2},
    {"form_missing_file", {"form", "no-such.dfm"}, 2},
    {"form_without_file", {"form"}, 2},
    {"catalogue_tsv", {"catalogue", "--tsv"}, 0},
    {"update_missing_file", {"update", "no-such.ini"}, 2},
};

// The lambda names each instance after its case, so a single one can be chosen with a test filter
// instead of by its index.
INSTANTIATE_TEST_SUITE_P(Cli, GoldenTest, ::testing::ValuesIn(GoldenCases),
                         [](const auto& param) { return std::string(param.param.Name); });

// Help has to arrive on standard output with status 0 and leave standard error empty, so that it
// can be piped. The command list is written out by hand; a new command is covered once its name is
// added here.
TEST(CliHelp, EveryCommandHasHelpAndExitsZero) {
  for (const char* command : {"template", "check", "update", "apply", "convert", "form", "catalogue", "edit"}) {
    const LumaroTest::TToolRun run = RunTool({command, "--help"}, CliData());
    EXPECT_EQ(run.Exit, 0) << command;
    EXPECT_THAT(run.Out, HasSubstr(std::string("Usage: lumaro-ps3 ") + command)) << command;
    EXPECT_THAT(run.Out, HasSubstr("Exit status:")) << command;
    EXPECT_EQ(run.Err, "") << command;
  }
}

TEST(CliTemplate, IsSaveToStringOfANewComponentWithAHeaderAndOneLinePerText) {
  const LumaroTest::TToolRun run = RunTool({"template"}, CliData());
  ASSERT_EQ(run.Exit, 0) << run.Err;
  const auto component = std::make_unique<Lumaroprintsys3::TLumaroPrintSys3>(nullptr);
  // The tool's bytes are compared with those of a component made in this process, so the template
  // follows the library's texts and no recorded copy has to be kept up to date.
  EXPECT_EQ(run.Out, component->SaveToString().str());
  // 1097 is the section heading plus one line for each of the 1096 texts. A text whose line break
  // were written raw would raise the count.
  EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1097);
  EXPECT_THAT(run.Out, StartsWith("[ExpPrintingSystem3]\r\nsdxBtnOK=OK\r\n"));
}

// Three steps: a new name is written without asking, an existing file is refused and keeps its
// bytes, and --force replaces it. The two scratch files are compared at the end, since both should
// then hold the template.
TEST(CliTemplate, OutputFileHoldsTheSameBytesAndIsNotReplacedWithoutForce) {
  const TScratchDir dir;
  ASSERT_EQ(RunTool({"template", "-o", "new.ini"}, dir.Path()).Exit, 0);
  EXPECT_EQ(ReadBytes(dir / "new.ini"), RunTool({"template"}, dir.Path()).Out);

  WriteBytes(dir / "work.ini", "[ExpPrintingSystem3]\r\nsdxBtnOK=Gut\r\n");
  const LumaroTest::TToolRun refused = RunTool({"template", "-o", "work.ini"}, dir.Path());
  // Refusing to overwrite counts as a usage error, status 2, not as a finding, status 1.
  EXPECT_EQ(refused.Exit, 2);
  ExpectOneErrorLine(refused, "\"work.ini\": the file exists");
  // The refusal has to come before the file is opened for writing, or the user's own text would
  // already be gone.
  EXPECT_EQ(ReadBytes(dir / "work.ini"), "[ExpPrintingSystem3]\r\nsdxBtnOK=Gut\r\n");

  ASSERT_EQ(RunTool({"template", "-o", "work.ini", "--force"}, dir.Path()).Exit, 0);
  EXPECT_EQ(ReadBytes(dir / "new.ini"), ReadBytes(dir / "work.ini"));
}

// Works on a scratch copy, because the command changes its file in place. The first run adds the
// missing keys; the second, with nothing left to add, must not touch the file at all.
TEST(CliUpdate, AddsEveryMissingKeyAndKeepsEachForeignLineByteForByte) {
  const TScratchDir dir;
  const std::string before = ReadBytes(CliData() / "update-foreign.ini");
  WriteBytes(dir / "t.ini", before);
  const LumaroTest::TToolRun run = RunTool({"update", "t.ini"}, dir.Path());
  ASSERT_EQ(run.Exit, 0) << run.Err;
  // sdxBtnCancel, sdxbtnclose (read ignoring case) and sdxCopyOfItem were there.
  EXPECT_EQ(run.Out, "t.ini: 1093 missing keys added, 3 kept\n");
  EXPECT_EQ(run.Err, "");

  const std::string after = ReadBytes(dir / "t.ini");
  // Every line of the old file comes back unchanged and in order (the file was CR LF already).
  const Inifiles::TIniLines old(before), now(after);
  // The old lines are searched as a subsequence of the new ones: the position only moves forward,
  // so a line that was moved up, changed or lost is not found. Added lines in between are skipped.
  std::size_t at = 0;
  for (const Inifiles::TIniLine& line : old.Lines()) {
    while (at < now.Lines().size() && now.Lines()[at].Text != line.Text) ++at;
    ASSERT_LT(at, now.Lines().size()) << "lost or changed line " << line.Number << ": " << line.Text;
    ++at;
  }
  // Together with the loop above, the exact total shows that the 1093 added keys are the sole new
  // lines, without an extra blank line or comment. 1093 is 1096 texts less the 3 already there.
  EXPECT_EQ(now.Lines().size(), old.Lines().size() + 1093);
  // Now every text is there, the translations as they were.
  const Inifiles::TMemIniFile ini((dir / "t.ini").string());
  for (const Lumaroprintsys3::TCatalogueEntry& e : Lumaroprintsys3::CatalogueEntries())
    EXPECT_TRUE(ini.ValueExists(Lumaroprintsys3::IniSection, e.IniKey)) << e.IniKey;
  EXPECT_EQ(ini.ReadString(Lumaroprintsys3::IniSection, "sdxBtnCancel", ""), "Abbrechen");
  // The literal is split because a hexadecimal escape takes in every hex digit that follows: in
  // "\xDFen" the e would become part of the number. 0xDF is the sharp s in windows-1252.
  EXPECT_EQ(ini.ReadString(Lumaroprintsys3::IniSection, "sdxBtnClose", ""),
            "Schlie\xDF"
            "en");
  EXPECT_EQ(ini.ReadString(Lumaroprintsys3::IniSection, "sdxCopyOfItem", ""), "Kopie von ");
  // This key was missing before, so it now holds the library's own text.
  EXPECT_EQ(ini.ReadString(Lumaroprintsys3::IniSection, "sdxBtnOK", ""), "OK");

  // Nothing to add: nothing written, not even the same bytes (the inode, the mtime and a hard
  // link stay).
  fs::create_hard_link(dir / "t.ini", dir / "t-link.ini");
  // Taken before the second run, to be compared with the state after it. Comparing contents alone
  // could not tell an untouched file from one rewritten with the same bytes.
  struct stat first {};
  ASSERT_EQ(::stat((dir / "t.ini").c_str(), &first), 0);
  const LumaroTest::TToolRun again = RunTool({"update", "t.ini"}, dir.Path());
  EXPECT_EQ(again.Out, "t.ini: complete, nothing changed\n");
  EXPECT_EQ(again.Err, "");
  EXPECT_EQ(ReadBytes(dir / "t.ini"), after);
  struct stat second {};
  ASSERT_EQ(::stat((dir / "t.ini").c_str(), &second), 0);
  // A file written anew under another name and moved into place would have a new inode, and the
  // hard link made above would then no longer share it, leaving a link count of 1.
  EXPECT_EQ(second.st_ino, first.st_ino);
  EXPECT_EQ(second.st_nlink, 2u);
  // The nanoseconds are compared too, because both runs can fall within the same second.
  EXPECT_EQ(second.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
  EXPECT_EQ(second.st_mtim.tv_sec, first.st_mtim.tv_sec);
}

// The component would find no section in these files, so added keys could not take effect. The
// command reports that with status 1 and has to leave the bytes as they were.
TEST(CliUpdate, RefusesFilesWhoseSectionTheComponentCannotSeeAndLeavesThemAlone) {
  for (const char* fixture : {"utf16le.ini", "bom-utf8.ini", "garbage.bin"}) {
    // A new folder for each fixture keeps one round from seeing the t.ini of the round before.
    const TScratchDir dir;
    const std::string bytes = ReadBytes(CliData() / fixture);
    WriteBytes(dir / "t.ini", bytes);
    const LumaroTest::TToolRun run = RunTool({"update", "t.ini"}, dir.Path());
    EXPECT_EQ(run.Exit, 1) << fixture;
    ExpectOneErrorLine(run, "cannot update \"t.ini\": ");
    EXPECT_EQ(run.Out, "") << fixture;
    EXPECT_EQ(ReadBytes(dir / "t.ini"), bytes) << fixture;
  }
}

TEST(CliUpdate, MissingFileIsAnErrorAndIsNotCreated) {
  const TScratchDir dir;
  const LumaroTest::TToolRun run = RunTool({"update", "none.ini"}, dir.Path());
  EXPECT_EQ(run.Exit, 2);
  ExpectOneErrorLine(run, "\"none.ini\": No such file or directory");
  // The name must not appear as an empty file either, as it would if the tool opened it for
  // writing before looking for it.
  EXPECT_FALSE(fs::exists(dir / "none.ini"));
}

// Runs the failing conversion twice, first to a name that does not exist and then over an existing
// file with --force. Neither may leave partial output.
TEST(CliConvert, AnUnmappableCharacterWritesNothingAndNamesKeyLineAndColumn) {
  const TScratchDir dir;
  const std::string input = ReadBytes(CliData() / "unmappable-utf8.ini");
  WriteBytes(dir / "in.ini", input);

  const LumaroTest::TToolRun fresh =
      RunTool({"convert", "--from", "UTF-8", "--to", "WINDOWS-1252", "in.ini", "-o", "out.ini"}, dir.Path());
  EXPECT_EQ(fresh.Exit, 1);
  // The character is shown both as it is and by number: the bytes C5 BC are the UTF-8 form of
  // U+017C.
  ExpectOneErrorLine(fresh,
                     "line 3, column 23, key sdxBtnClose: \"\xC5\xBC\" (U+017C) has no equivalent in WINDOWS-1252");
  EXPECT_EQ(fresh.Out, "");
  EXPECT_FALSE(fs::exists(dir / "out.ini"));

  WriteBytes(dir / "out.ini", "old content\r\n");
  const LumaroTest::TToolRun existing =
      RunTool({"convert", "--from", "UTF-8", "--to", "WINDOWS-1252", "in.ini", "-o", "out.ini", "--force"}, dir.Path());
  // --force allows the old file to be replaced, but only by a complete result; the failed
  // conversion still leaves its content.
  EXPECT_EQ(existing.Exit, 1);
  EXPECT_EQ(ReadBytes(dir / "out.ini"), "old content\r\n");
  // No temporary file is left behind either.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
  EXPECT_EQ(ReadBytes(dir / "in.ini"), input);
}

TEST(CliConvert, ConvertsTheWholeFileAndDropsTheByteOrderMark) {
  const TScratchDir dir;
  const LumaroTest::TToolRun run = RunTool({"convert", "--from", "UTF-8", "--to", "WINDOWS-1252",
                                            (CliData() / "utf8-with-bom.ini").string(), "-o", "out.ini"},
                                           dir.Path());
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(run.Out, "");
  // The expected text starts directly with the bracket, so a mark left in front would show. Each
  // two-byte UTF-8 letter has become one byte, and the literals are split so that the escapes end
  // where they should.
  EXPECT_EQ(ReadBytes(dir / "out.ini"),
            "[ExpPrintingSystem3]\r\nsdxBtnClose=Schlie\xDF"
            "en\r\nsdxBtnApply=&\xDC"
            "bernehmen\r\n");
  // And the result is what check and the component read without a finding.
  EXPECT_EQ(RunTool({"check", "out.ini"}, dir.Path()).Exit, 0);
}

// Runs the same checks over a table of command lines. Neither stream goes unchecked: where a row
// expects nothing, the stream has to be empty.
TEST(CliBadInput, EachGivesItsOneLineErrorOrFinding) {
  struct TCase {
    std::vector<std::string> Args;
    int Exit;
    const char* Err;  // one error line holding this (all of it when it starts "lumaro-ps3: "), or nullptr: none
    const char* Out;  // standard output holding this, or nullptr: nothing
  };
  // The full messages fix the wording, the shorter ones a part of it. Control characters in an
  // argument have to come back escaped, as the tab and the escape character in the rows for --frob
  // and --dialog show.
  const TCase cases[] = {
      {{"check", "no-such.ini"}, 2, "cannot open file \"no-such.ini\": No such file or directory", nullptr},
      {{"check", "golden"}, 2, "cannot open file \"golden\": Is a directory", nullptr},
      {{"check", "garbage.bin"},
       2,
       "cannot check \"garbage.bin\": not a text file (a NUL byte on line 1, column 8)",
       nullptr},
      {{"check", "utf16le.ini"}, 1, nullptr, "utf16le.ini: the file is UTF-16 (little-endian, with a byte-order mark)"},
      {{"check", "utf16le-nobom.ini"}, 1, nullptr, "--from UTF-16LE --to WINDOWS-1252"},
      {{"apply", "golden"}, 2, "cannot open file \"golden\": Is a directory", nullptr},
      {{"apply", "utf16le.ini"}, 1, "cannot apply \"utf16le.ini\": the file is UTF-16", nullptr},
      {{"convert", "--from", "UTF-16", "--to", "UTF-8", "golden"}, 2, "\"golden\": Is a directory", nullptr},
      {{"form", "garbage.bin"}, 2, "cannot read form \"garbage.bin\": line 1, column 1", nullptr},
      {{"form", "golden"}, 2, "\"golden\": Is a directory", nullptr},
      {{"form", "--from-ini", "no-such.ini"}, 2, "\"no-such.ini\": No such file or directory", nullptr},
      {{"edit", "no-such.ini"}, 2, "\"no-such.ini\": No such file or directory", nullptr},
      {{"edit", "golden"}, 2, "\"golden\": Is a directory", nullptr},
      {{"edit", "utf16le.ini"}, 1, "cannot edit \"utf16le.ini\": the file is UTF-16", nullptr},
      {{"edit", "clean.ini", "--codepage", "NO-SUCH-CP"}, 2, "NO-SUCH-CP", nullptr},
      // Each way an error of the platform or of the argument parser reaches the command line: in
      // the tool's words with the platform's reason, or the save's own sentence as it stands.
      {{"form", "garbage.bin"},
       2,
       "lumaro-ps3: cannot read form \"garbage.bin\": line 1, column 1: expected 'object', found character #127",
       nullptr},
      {{"template", "-o", "no-such-dir/x.ini"},
       1,
       "lumaro-ps3: Cannot write file \"no-such-dir/x.ini\": cannot create a temporary file in \"no-such-dir\": No "
       "such file or directory; no file was made",
       nullptr},
      {{"export", "clean.ini", "-o", "no-such-dir/x.po"},
       1,
       "lumaro-ps3: Cannot write file \"no-such-dir/x.po\": cannot create a temporary file in \"no-such-dir\": No "
       "such file or directory; no file was made",
       nullptr},
      {{"check", "clean.ini", "--frob", "x\ty"},
       2,
       "lumaro-ps3: unexpected arguments \"--frob\", \"x\\ty\" (lumaro-ps3 check --help lists the options)",
       nullptr},
      {{"--frob", "check"},
       2,
       "lumaro-ps3: unknown option \"--frob\": a command comes first, one of template, check, update, apply, preview, "
       "edit, convert, form, catalogue, export, import, pretranslate",
       nullptr},
      {{"check"}, 2, "lumaro-ps3: FILE is required", nullptr},
      // A value outside an option's fixed set of choices, in any command that has one.
      {{"export", "clean.ini", "--format", "pot"}, 2, "lumaro-ps3: --format: \"pot\" is not one of po, xliff", nullptr},
      {{"export", "clean.ini", "--format", "0"}, 2, "lumaro-ps3: --format: \"0\" is not one of po, xliff", nullptr},
      {{"pretranslate", "--from", "clean.ini", "new.ini", "--format", "mo"},
       2,
       "lumaro-ps3: --format: \"mo\" is not one of po, xliff",
       nullptr},
      {{"apply", "clean.ini", "--dialog", "pr\x1B[1mint"},
       2,
       "--dialog: \"pr\\x1B[1mint\" is not one of buttons, reports, reports-messages, fonts,",
       nullptr},
  };
  for (const TCase& c : cases) {
    // Prints the arguments with a failure, since all rows share the checks below.
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const LumaroTest::TToolRun run = RunTool(c.Args, CliData());
    EXPECT_EQ(run.Exit, c.Exit);
    // A message given from its prefix on is compared as the whole line, newline included; any
    // other is searched for within a single error line.
    if (c.Err && std::string_view(c.Err).starts_with("lumaro-ps3: "))
      EXPECT_EQ(run.Err, std::string(c.Err) + "\n");
    else if (c.Err)
      ExpectOneErrorLine(run, c.Err);
    else
      EXPECT_EQ(run.Err, "");
    if (c.Out)
      EXPECT_THAT(run.Out, HasSubstr(c.Out));
    else
      EXPECT_EQ(run.Out, "");
  }
}

TEST(CliApply, ShowsEveryDialogBeforeAndAfterTheGermanTranslation) {
  // Run from the source folder with a relative path, because the summary repeats the name as it
  // was given.
  const LumaroTest::TToolRun run = RunTool({"apply", "examples/translations/de.ini"}, LumaroTest::SourceDir());
  ASSERT_EQ(run.Exit, 0) << run.Err;
  // The English titles come from the windows before the translation and the German texts from
  // those after it, so both halves of the output are covered.
  for (const char* before : {"+- Print -", "+- Page Setup -", "+- Zoom -"}) EXPECT_THAT(run.Out, HasSubstr(before));
  for (const char* after : {"+- Drucken -", "[ Abbrechen ]", "Ganze Seite", "Eigenschaften..."})
    EXPECT_THAT(run.Out, HasSubstr(after));
  EXPECT_THAT(run.Out, HasSubstr("examples/translations/de.ini: 997 of 1096 texts differ from the library's own\n"));
  EXPECT_EQ(run.Err, "");
}

// The counts have to add up to the catalogue: 997 translated, 0 missing and 99 left equal make
// 1096. Editing the German file so that a text becomes or stops being equal to the default changes
// both this test and the one for apply.
TEST(CliCheck, TheGermanTranslationIsClean) {
  const LumaroTest::TToolRun run = RunTool({"check", "examples/translations/de.ini"}, LumaroTest::SourceDir());
  EXPECT_EQ(run.Exit, 0) << run.Out;
  EXPECT_THAT(run.Out,
              StartsWith("examples/translations/de.ini: 1096 texts: 997 translated, 0 missing, 99 left equal"));
  EXPECT_THAT(run.Out, HasSubstr("examples/translations/de.ini: no problems\n"));
}

// Makes a form from an INI file, compares it with the example in the tree, then reads the form
// back and checks its listing against the INI file itself.
TEST(CliForm, FromIniWritesAConnectedComponentWhoseTextsAreThoseOfTheFile) {
  const TScratchDir dir;
  const fs::path ini = LumaroTest::SourceDir() / "examples" / "forms" / "print-dialog-de.ini";
  const LumaroTest::TToolRun made = RunTool({"form", "--from-ini", ini.string(), "-o", "x.dfm"}, dir.Path());
  ASSERT_EQ(made.Exit, 0) << made.Err;
  EXPECT_EQ(made.Out,
            "x.dfm: Form1 holding LumaroPrintSys31 (Connected = True) with 28 of 1096 texts different "
            "from the defaults\n");
  // The example form in the tree is exactly what the tool makes of the example file.
  EXPECT_EQ(ReadBytes(dir / "x.dfm"), ReadBytes(LumaroTest::SourceDir() / "examples" / "forms" / "Localized.dfm"));

  const LumaroTest::TToolRun shown = RunTool({"form", "x.dfm"}, dir.Path());
  ASSERT_EQ(shown.Exit, 0) << shown.Err;
  EXPECT_THAT(shown.Out, StartsWith("x.dfm: LumaroPrintSys31 (TLumaroPrintSys3 in Form1) connects when the form is "
                                    "loaded (Connected = True)\n"));
  // Each text of the file that differs from its default is listed once, by property.
  const std::string iniBytes = ReadBytes(ini);  // the scan keeps views into it
  // The expected list is worked out here from the file's lines and a new component's defaults,
  // independently of the tool's own comparison.
  const Inifiles::TIniLines scan(iniBytes);
  const auto fresh = std::make_unique<Lumaroprintsys3::TLumaroPrintSys3>(nullptr);
  std::size_t listed = 0;
  for (const Lumaroprintsys3::TCatalogueEntry& e : Lumaroprintsys3::CatalogueEntries()) {
    const Inifiles::TIniLine* line = scan.ReadKey(Lumaroprintsys3::IniSection, e.IniKey);
    // The leading newline and two blanks tie the match to the start of a listing line, so a
    // property whose name ends like another's is not mistaken for it.
    const std::string prefix = std::string("\n  ") + e.Property + " = ";
    // A key that is absent from the file leaves the default in place, so it is treated like one
    // whose value equals the default: it must not be listed.
    if (line && line->Value != (fresh.get()->*e.Text).str()) {
      ++listed;
      EXPECT_THAT(shown.Out, HasSubstr(prefix)) << e.Property;
    } else {
      EXPECT_THAT(shown.Out, ::testing::Not(HasSubstr(prefix))) << e.Property;
    }
  }
  // The number found here has to be the 28 the tool itself reports in both of its summaries.
  EXPECT_EQ(listed, 28u);
  EXPECT_THAT(shown.Out, HasSubstr("  PrintDialogCaption = \"Drucken\"\n"));
  EXPECT_THAT(shown.Out, HasSubstr("x.dfm: LumaroPrintSys31 applies 28 of 1096 texts different from the defaults\n"));
}

TEST(CliCatalogue, AlignedColumnsHoldTheSameFieldsAsTheTsv) {
  const LumaroTest::TToolRun tsv = RunTool({"catalogue", "--tsv"}, CliData());
  const LumaroTest::TToolRun aligned = RunTool({"catalogue"}, CliData());
  ASSERT_EQ(aligned.Exit, 0);
  const std::vector<std::string> rows = Lines(tsv.Out), table = Lines(aligned.Out);
  // The heading and 1096 texts make 1097 rows. The aligned table has to have as many, which the
  // row by row comparison below relies on.
  ASSERT_EQ(rows.size(), 1097u);
  ASSERT_EQ(table.size(), rows.size());
  // Each column starts at the same place in every row.
  std::vector<std::size_t> starts;
  // For each row the tab-separated fields are the expected values. They are looked for one after
  // another in the aligned row, and the places where they stand are compared between rows.
  for (std::size_t i = 0; i < table.size(); ++i) {
    std::vector<std::string> fields;
    std::istringstream row(rows[i]);
    for (std::string f; std::getline(row, f, '\t');) fields.push_back(f);
    // getline gives no field for an empty text after the last tab, so five fields also mean that
    // the last one is not empty.
    ASSERT_EQ(fields.size(), 5u);
    if (i == 0) continue;  // the headers are spelt differently
    std::vector<std::size_t> at;
    std::size_t from = 0;
    for (const std::string& f : fields) {
      const std::size_t p = table[i].find(f, from);
      ASSERT_NE(p, std::string::npos) << table[i];
      // For the right-aligned first column the end is recorded instead of the start: " 7" and "12"
      // start at different places but both end at the same one.
      at.push_back(p + (&f == &fields[0] ? f.size() : 0));  // the position is right-aligned
      // The search goes on behind the field just found; otherwise a text that also occurs in an
      // earlier column would be found there.
      from = p + f.size();
    }
    // The last field has to end the row, so the table has no trailing blanks.
    EXPECT_EQ(table[i].size(), from) << table[i];
    // The first data row sets the positions that the later rows must share.
    if (starts.empty()) starts = at;
    EXPECT_EQ(at, starts) << table[i];
  }
}

}  // namespace
