// export, import and pretranslate against the real translation tools: gettext's msgfmt and
// msgattrib, translate-toolkit's xliff2po. What the component reads back is the oracle for the INI
// files written.
#include "ToolRunner.h"

#include "IniFiles.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

namespace {

using LumaroTest::ReadBytes;
using LumaroTest::RunProgram;
using LumaroTest::RunTool;
using LumaroTest::TScratchDir;
using LumaroTest::TToolRun;
using LumaroTest::WriteBytes;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

// The reference file of most tests, and through its parent folder the way to the other shipped
// files. The tests export from it directly, but an import goes into a scratch folder, into a copy
// or to standard output, so the source tree stays unchanged.
const fs::path German = LumaroTest::SourceDir() / "examples" / "translations" / "de.ini";

// Failure text for a run: exit code, standard output and standard error together, since the tool
// spreads its messages over both streams.
std::string Describe(const TToolRun& run) { return "exit " + std::to_string(run.Exit) + "\n" + run.Out + run.Err; }

// The PO entry of `key` (from its comments to the blank line after it).
std::string PoEntry(const std::string& po, const std::string& key) {
  // The closing quote and line end are part of the search, so sdxBtnClose cannot match a longer
  // key that starts the same way. The entry is cut at the blank lines around it: with blank lines
  // found at 10 and 50 the text starts at 12 and is 38 characters long, without its own final line
  // end. An unknown key gives an empty string, which a HasSubstr check then reports.
  const std::size_t at = po.find("msgctxt \"" + key + "\"\n");
  if (at == std::string::npos) return {};
  const std::size_t start = po.rfind("\n\n", at);
  const std::size_t end = po.find("\n\n", at);
  return po.substr(start == std::string::npos ? 0 : start + 2,
                   end == std::string::npos ? std::string::npos : end - start - 2);
}

// The msgctxt of every entry msgattrib keeps with `filter` (e.g. --only-fuzzy), in order.
std::vector<std::string> KeysKeptBy(const std::string& filter, const fs::path& po) {
  // --no-wrap keeps each msgctxt on one line, which the expression below needs. A failed run is
  // recorded with EXPECT, and the keys found so far are still returned.
  const TToolRun run = RunProgram({"msgattrib", filter, "--no-wrap", po.string()}, po.parent_path());
  EXPECT_EQ(run.Exit, 0) << Describe(run);
  std::vector<std::string> keys;
  // The optional "#~ " lets obsolete entries count too, as the --only-obsolete check needs.
  // multiline makes ^ and $ match at every line. The PO header has no msgctxt and so never shows
  // up in the result.
  const std::regex context("^(?:#~ )?msgctxt \"([^\"]*)\"$", std::regex::multiline);
  for (auto it = std::sregex_iterator(run.Out.begin(), run.Out.end(), context); it != std::sregex_iterator(); ++it)
    keys.push_back((*it)[1]);
  return keys;
}

// Replaces the first match, so `from` must hold enough context, such as the msgctxt line, to hit
// the intended entry. The ASSERT leaves this helper only: the test is marked as failed but runs on
// with the unchanged text.
void ReplaceOnce(std::string& s, const std::string& from, const std::string& to) {
  const std::size_t at = s.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  s.replace(at, from.size(), to);
}

std::string PoHeader() {
  return "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"X-Lumaro-Codepage: "
         "windows-1252\\n\"\n\n";
}

// The arguments go in as they are, so quotes, backslashes and line breaks must already be written
// as PO escapes. An entry takes four lines with its closing blank line, five with flags, and
// entries can be joined directly.
std::string PoEntryText(const std::string& key, const std::string& id, const std::string& str,
                        const std::string& flags = "") {
  return (flags.empty() ? "" : "#, " + flags + "\n") + "msgctxt \"" + key + "\"\nmsgid \"" + id + "\"\nmsgstr \"" +
         str + "\"\n\n";
}

// The texts the component reads from the file at `path`, by INI key.
std::map<std::string, std::string> ComponentTexts(const fs::path& path) {
  // The texts are the raw bytes in the file's own code page, not UTF-8: "ß" from a German file is
  // the single byte 0xDF. Each catalogue entry points to the member holding its text, so the map
  // has a value for every key, also for keys the file does not hold.
  Lumaroprintsys3::TLumaroPrintSys3 component(nullptr);
  component.LoadFromFile(path.string());
  std::map<std::string, std::string> texts;
  for (const auto& e : Lumaroprintsys3::CatalogueEntries()) texts[std::string(e.IniKey)] = (component.*e.Text).str();
  return texts;
}

// How many texts of the file at `path` the component reads as different from the library's own.
std::size_t TranslatedTexts(const fs::path& path) {
  // A component that has loaded nothing supplies the library's own texts. A line that merely
  // repeats the English therefore does not count as translated. at() finds each key because both
  // loops walk the same catalogue.
  const Lumaroprintsys3::TLumaroPrintSys3 fresh(nullptr);
  const std::map<std::string, std::string> texts = ComponentTexts(path);
  std::size_t n = 0;
  for (const auto& e : Lumaroprintsys3::CatalogueEntries())
    n += (fresh.*e.Text).str() != texts.at(std::string(e.IniKey)) ? 1u : 0u;
  return n;
}

TEST(CliExchange, GermanFileGoesToPoPassesMsgfmtCheckAndComesBackByteForByte) {
  const TScratchDir dir;
  const TToolRun exported = RunTool({"export", German.string(), "-o", "de.po"}, dir.Path());
  ASSERT_EQ(exported.Exit, 0) << Describe(exported);
  // --check makes msgfmt test the header and the format strings too. Its compiled result is thrown
  // away; what counts is the exit code and, below, that it gives no warning either.
  const TToolRun msgfmt = RunProgram({"msgfmt", "--check", "-o", "/dev/null", "de.po"}, dir.Path());
  EXPECT_EQ(msgfmt.Exit, 0) << Describe(msgfmt);
  EXPECT_EQ(msgfmt.Err, "");

  const TToolRun imported = RunTool({"import", "de.po", "-o", "de.ini"}, dir.Path());
  ASSERT_EQ(imported.Exit, 0) << Describe(imported);
  // The import gets neither a code page nor the German file itself, so every byte, line ends and
  // quoting included, has to come out of the PO file and the catalogue.
  EXPECT_EQ(ReadBytes(dir / "de.ini"), ReadBytes(German));
  // Standard output gets the same file.
  EXPECT_EQ(RunTool({"import", "de.po"}, dir.Path()).Out, ReadBytes(German));
}

TEST(CliExchange, GermanPoRewrittenByGettextsToolsComesBackByteForByte) {
  const TScratchDir dir;
  ASSERT_EQ(RunTool({"export", German.string(), "-o", "de.po"}, dir.Path()).Exit, 0);
  ASSERT_EQ(RunTool({"export", "--template", "-o", "lumaro.pot"}, dir.Path()).Exit, 0);
  // Each command reads the untouched de.po, so the rewrites do not build on one another. Between
  // them they change the wrapping, the order of the entries, the charset of the file and the
  // comments, none of which may alter the INI file.
  const std::vector<std::vector<std::string>> rewrites = {
      {"msgcat", "--no-wrap", "-o", "out.po", "de.po"},
      {"msgcat", "-w", "20", "--sort-output", "-o", "out.po", "de.po"},
      {"msgconv", "--to-code=CP1252", "-o", "out.po", "de.po"},
      {"msgattrib", "--no-obsolete", "--no-location", "-o", "out.po", "de.po"},
      {"msgmerge", "--quiet", "-o", "out.po", "de.po", "lumaro.pot"},
  };
  for (const std::vector<std::string>& rewrite : rewrites) {
    SCOPED_TRACE(rewrite[0] + " " + rewrite[1]);
    // An out.po left by the round before would otherwise be imported again if a tool wrote
    // nothing.
    fs::remove(dir / "out.po");
    const TToolRun run = RunProgram(rewrite, dir.Path());
    ASSERT_EQ(run.Exit, 0) << Describe(run);
    // An import into an existing file merges into it. With the previous round's de.ini in place
    // the comparison would hold even if nothing had been imported.
    fs::remove(dir / "de.ini");
    const TToolRun imported = RunTool({"import", "out.po", "-o", "de.ini"}, dir.Path());
    ASSERT_EQ(imported.Exit, 0) << Describe(imported);
    EXPECT_EQ(ReadBytes(dir / "de.ini"), ReadBytes(German));
  }
}

TEST(CliExchange, GermanFileGoesToXliffAndComesBackByteForByte) {
  const TScratchDir dir;
  // No code page is passed on either way: export goes by the name de.ini, and import has to reach
  // the same bytes from the XLIFF file.
  ASSERT_EQ(RunTool({"export", German.string(), "--format", "xliff", "-o", "de.xlf"}, dir.Path()).Exit, 0);
  const TToolRun imported = RunTool({"import", "de.xlf", "-o", "de.ini"}, dir.Path());
  ASSERT_EQ(imported.Exit, 0) << Describe(imported);
  EXPECT_EQ(ReadBytes(dir / "de.ini"), ReadBytes(German));
}

TEST(CliExchange, EveryShippedTranslationGoesToPoAndXliffAndComesBackByteForByte) {
  // Every file the folder holds, in the code page its row of codepages.tsv names.
  struct TShipped {
    std::string File, CodePage;
  };
  // Read by column: the file name up to the first tab, the code page up to the second. The heading
  // is stored like any row, but only names of .ini files are looked up.
  std::map<std::string, std::string> codePages;
  std::istringstream rows(ReadBytes(German.parent_path() / "codepages.tsv"));
  for (std::string row; std::getline(rows, row);) {
    const std::size_t tab = row.find('\t');
    // For "de.ini", tab, "WINDOWS-1252", tab, the first tab is at 6 and the next at 19, so 19 - 6
    // - 1 = 12 characters are taken from position 7. In a row with no second tab, find gives npos
    // and substr stops at the end of the row.
    codePages[row.substr(0, tab)] = row.substr(tab + 1, row.find('\t', tab + 1) - tab - 1);
  }
  std::vector<TShipped> shipped;
  for (const auto& entry : fs::directory_iterator(German.parent_path()))
    if (entry.path().extension() == ".ini") {
      const std::string name = entry.path().filename().string();
      // Has to come before the lookup with [] below, which would quietly add an empty code page
      // for a file the table does not list.
      ASSERT_TRUE(codePages.count(name)) << name << " has no row in codepages.tsv";
      shipped.push_back({name, codePages[name]});
    }
  ASSERT_GE(shipped.size(), 2u);
  for (const auto& t : shipped) {
    const fs::path source = German.parent_path() / t.File;
    for (const char* format : {"po", "xliff"}) {
      SCOPED_TRACE(std::string(t.File) + " " + format);
      // A new folder for each file and format, so the import always creates its output instead of
      // merging into the one from the round before.
      const TScratchDir dir;
      const TToolRun exported =
          RunTool({"export", source.string(), "--codepage", t.CodePage, "--format", format, "-o", "x"}, dir.Path());
      ASSERT_EQ(exported.Exit, 0) << Describe(exported);
      EXPECT_EQ(exported.Err, "");
      // The exchange file is just called "x" and no format is given, so import has to tell PO from
      // XLIFF by the content.
      const TToolRun imported = RunTool({"import", "x", "-o", t.File}, dir.Path());
      ASSERT_EQ(imported.Exit, 0) << Describe(imported);
      EXPECT_EQ(ReadBytes(dir / t.File), ReadBytes(source));
    }
  }
}

TEST(CliExchange, ExportAndImportTakeTheCodePageOfTheLanguageTheFileIsNamedFor) {
  const TScratchDir dir;
  const fs::path russian = German.parent_path() / "ru.ini";
  const TToolRun exported = RunTool({"export", russian.string(), "-o", "ru.po"}, dir.Path());
  ASSERT_EQ(exported.Exit, 0) << Describe(exported);
  const std::string po = ReadBytes(dir / "ru.po");
  // Cyrillic in valid UTF-8 shows that the bytes were read as windows-1251, though no --codepage
  // was given. Read as windows-1252 they would come out as accented Latin letters.
  EXPECT_NE(po.find("msgstr \"Отмена\""), std::string::npos) << po;
  EXPECT_NE(po.find("X-Lumaro-Codepage: WINDOWS-1251"), std::string::npos) << po;
  // A PO without the header: the name of the file written decides, the header is no longer needed.
  std::string bare;
  std::istringstream lines(po);
  // Copies the PO line by line without the code page header. getline drops the line end, so it is
  // added again.
  for (std::string line; std::getline(lines, line);)
    if (line.find("X-Lumaro-Codepage") == std::string::npos) bare += line + "\n";
  // The file goes into a folder of its own so that it can still be called ru.ini, the name that
  // now has to supply the code page.
  fs::create_directories(dir / "out");
  std::ofstream(dir / "bare.po", std::ios::binary) << bare;
  const TToolRun imported = RunTool({"import", "bare.po", "-o", "out/ru.ini"}, dir.Path());
  ASSERT_EQ(imported.Exit, 0) << Describe(imported);
  EXPECT_NE(imported.Out.find("imported in WINDOWS-1251"), std::string::npos) << Describe(imported);
  EXPECT_EQ(ReadBytes(dir / "out/ru.ini"), ReadBytes(russian));
  // The header named comes first, --codepage before both.
  const TToolRun headed = RunTool({"import", "ru.po", "-o", "ja.ini"}, dir.Path());
  ASSERT_EQ(headed.Exit, 0) << Describe(headed);
  // By its name ja.ini would be CP932. Bytes equal to the Russian file show that the header's
  // WINDOWS-1251 was used.
  EXPECT_EQ(ReadBytes(dir / "ja.ini"), ReadBytes(russian));
  // "-" writes to standard output. The Cyrillic text is looked for in UTF-8 there, though header
  // and language both say windows-1251.
  const TToolRun given = RunTool({"import", "ru.po", "-o", "-", "--codepage", "UTF-8"}, dir.Path());
  ASSERT_EQ(given.Exit, 0) << Describe(given);
  EXPECT_NE(given.Out.find("=Отмена"), std::string::npos);
}

TEST(CliExchange, AFrenchTranslationFromTemplateToMergeLosesNothingAndLetsNothingUnreviewedIn) {
  const TScratchDir dir;
  // Started from the template, exported, filled in by a PO editor, rewritten by gettext's tools.
  ASSERT_EQ(RunTool({"template", "-o", "fr.ini"}, dir.Path()).Exit, 0);
  ASSERT_EQ(RunTool({"export", "fr.ini", "-o", "fr.po"}, dir.Path()).Exit, 0);
  std::string po = ReadBytes(dir / "fr.po");
  // Plays the translator: two texts are filled in and a third is filled in but marked fuzzy. The
  // msgctxt line is part of the search because the empty msgstr alone occurs in nearly every
  // entry.
  ReplaceOnce(po, "msgctxt \"sdxBtnCancel\"\nmsgid \"Cancel\"\nmsgstr \"\"",
              "msgctxt \"sdxBtnCancel\"\nmsgid \"Cancel\"\nmsgstr \"Annuler\"");
  ReplaceOnce(po, "msgctxt \"sdxBtnClose\"\nmsgid \"Close\"\nmsgstr \"\"",
              "msgctxt \"sdxBtnClose\"\nmsgid \"Close\"\nmsgstr \"Fermer\"");
  ReplaceOnce(po, "#. Button captions, property BtnHelp\nmsgctxt \"sdxBtnHelp\"\nmsgid \"&Help\"\nmsgstr \"\"",
              "#. Button captions, property BtnHelp\n#, fuzzy\nmsgctxt \"sdxBtnHelp\"\nmsgid \"&Help\"\nmsgstr "
              "\"&Aide ?\"");
  WriteBytes(dir / "edited.po", po);
  const TToolRun rewrapped = RunProgram({"msgcat", "-w", "20", "-o", "fr.po", "edited.po"}, dir.Path());
  ASSERT_EQ(rewrapped.Exit, 0) << Describe(rewrapped);

  // Imported into a copy of the German file: the two translations only.
  WriteBytes(dir / "copy.ini", ReadBytes(German));
  const TToolRun imported = RunTool({"import", "fr.po", "-o", "copy.ini"}, dir.Path());
  EXPECT_EQ(imported.Exit, 0) << Describe(imported);
  // The three numbers add up to the catalogue: 2 + 1093 + 1 = 1096. They are written out here, so
  // a text added to the catalogue changes this line and the statistics tested further down.
  EXPECT_THAT(imported.Out, HasSubstr("2 texts imported in WINDOWS-1252; left out 1093 untranslated and 1 fuzzy"));
  // The expected result is the German file with two texts changed. Help is not among them: its
  // fuzzy French text must leave the German one in place.
  std::map<std::string, std::string> expected = ComponentTexts(German);
  expected["sdxBtnCancel"] = "Annuler";
  expected["sdxBtnClose"] = "Fermer";
  EXPECT_EQ(ComponentTexts(dir / "copy.ini"), expected);

  // The library's English changes; the merge keeps every translation and flags the changed one.
  ASSERT_EQ(RunTool({"import", "fr.po", "-o", "fr.ini"}, dir.Path()).Exit, 0);
  std::string old = ReadBytes(dir / "fr.po");
  // The catalogue itself cannot be changed here, so the PO file is made to look old: it holds
  // "Abort" where the library says "Cancel", which to the merge is a changed English text.
  ReplaceOnce(old, "msgid \"Cancel\"", "msgid \"Abort\"");
  WriteBytes(dir / "fr.po", old);
  // Input and output of the merge are the same file. An existing output is otherwise refused, as
  // ExportRefusesWhatWouldLoseTextsAndWritesNothing checks.
  const TToolRun merged = RunTool({"export", "fr.ini", "--merge", "fr.po", "-o", "fr.po"}, dir.Path());
  ASSERT_EQ(merged.Exit, 0) << Describe(merged);
  EXPECT_EQ(KeysKeptBy("--only-fuzzy", dir / "fr.po"), (std::vector<std::string>{"sdxBtnCancel", "sdxBtnHelp"}));
  // msgattrib counts a fuzzy entry that has a text as translated, so all three keys are listed
  // here although two of them are also in the fuzzy list above.
  EXPECT_EQ(KeysKeptBy("--translated", dir / "fr.po"),
            (std::vector<std::string>{"sdxBtnCancel", "sdxBtnClose", "sdxBtnHelp"}));
  // Imported as it stands, nothing fuzzy reaches the file.
  const TToolRun again = RunTool({"import", "fr.po", "-o", "fr.ini"}, dir.Path());
  EXPECT_EQ(again.Exit, 0) << Describe(again);
  // Close was imported and stays. Help was fuzzy from the start, so the file still has the English
  // text it got from the template.
  const std::map<std::string, std::string> texts = ComponentTexts(dir / "fr.ini");
  EXPECT_EQ(texts.at("sdxBtnClose"), "Fermer");
  EXPECT_EQ(texts.at("sdxBtnCancel"), "Annuler");  // the earlier import's, left as it was
  EXPECT_EQ(texts.at("sdxBtnHelp"), "&Help");
}

TEST(CliExchange, PoEntriesCarryKeyEnglishTranslationAreaAndFormatFlag) {
  const TScratchDir dir;
  // sdxBtnCancel missing; sdxCopyOfItem quoted for its trailing blank; a placeholder text; "ß" in
  // windows-1252; an empty value where the English is not empty.
  WriteBytes(dir / "de.ini",
             "[ExpPrintingSystem3]\r\nsdxBtnClose=Schlie\xDF"
             "en\r\nsdxCopyOfItem=\"Kopie von \"\r\n"
             "sdxCloneStyleCaptionPrefix=\"Kopie (%d) von \"\r\nsdxBtnApply=\r\n");
  // With no -o the PO goes to standard output. The language in its header comes from the file name
  // de.ini.
  const TToolRun run = RunTool({"export", "de.ini"}, dir.Path());
  ASSERT_EQ(run.Exit, 0) << Describe(run);
  const std::string& po = run.Out;
  EXPECT_THAT(po, HasSubstr("\"Language: de\\n\""));
  EXPECT_THAT(po, HasSubstr("\"Content-Type: text/plain; charset=UTF-8\\n\""));
  EXPECT_THAT(po, HasSubstr("\"X-Lumaro-Codepage: windows-1252\\n\""));
  EXPECT_EQ(PoEntry(po, "sdxBtnClose"),
            "#. Button captions, property BtnClose\nmsgctxt \"sdxBtnClose\"\nmsgid \"Close\"\nmsgstr \"Schließen\"");
  EXPECT_THAT(PoEntry(po, "sdxBtnCancel"), HasSubstr("msgid \"Cancel\"\nmsgstr \"\""));
  EXPECT_THAT(PoEntry(po, "sdxBtnApply"), HasSubstr("msgid \"&Apply\"\nmsgstr \"\""));
  // The quotes in the INI file only protect the trailing blank. They must be gone in the PO file
  // while the blank stays.
  EXPECT_THAT(PoEntry(po, "sdxCopyOfItem"), HasSubstr("msgstr \"Kopie von \""));
  EXPECT_THAT(PoEntry(po, "sdxCloneStyleCaptionPrefix"), HasSubstr("#, object-pascal-format\n"));
  EXPECT_THAT(PoEntry(po, "sdxCloneStyleCaptionPrefix"), HasSubstr("msgstr \"Kopie (%d) von \""));
  EXPECT_THAT(PoEntry(po, "sdxBtnClose"), Not(HasSubstr("format")));
  // One entry per catalogue text, in catalogue order.
  std::vector<std::string> keys;
  const std::regex context("^msgctxt \"([^\"]*)\"$", std::regex::multiline);
  for (auto it = std::sregex_iterator(po.begin(), po.end(), context); it != std::sregex_iterator(); ++it)
    keys.push_back((*it)[1]);
  // Must be an ASSERT, since the loop below indexes `keys` by catalogue position. Position counts
  // from 1, hence the - 1.
  ASSERT_EQ(keys.size(), Lumaroprintsys3::CatalogueSize);
  for (const auto& e : Lumaroprintsys3::CatalogueEntries()) EXPECT_EQ(keys[e.Position - 1], e.IniKey);
  // Only the translated texts count as translated for gettext.
  WriteBytes(dir / "de.po", po);
  // Three of the four keys in the file: sdxBtnApply has an empty value there, which counts as
  // untranslated just like a key that is not there at all.
  EXPECT_EQ(KeysKeptBy("--translated", dir / "de.po"),
            (std::vector<std::string>{"sdxBtnClose", "sdxCloneStyleCaptionPrefix", "sdxCopyOfItem"}));
}

TEST(CliExchange, EditedLineBreakTrailingSpaceAndSemicolonComeBackAsTheComponentReadsThem) {
  const TScratchDir dir;
  ASSERT_EQ(RunTool({"export", German.string(), "-o", "de.po"}, dir.Path()).Exit, 0);
  std::string po = ReadBytes(dir / "de.po");
  // Takes the msgstr with its quotes and escapes and puts it in place of everything from "msgstr "
  // to the end of the entry. `po` is changed in place, so each call searches the text the earlier
  // ones left. For an unknown key the ASSERT returns from the lambda and the test goes on.
  auto replace = [&](const std::string& key, const std::string& msgstr) {
    const std::string entry = PoEntry(po, key);
    ASSERT_FALSE(entry.empty()) << key;
    const std::size_t at = entry.find("msgstr ");
    po.replace(po.find(entry), entry.size(), entry.substr(0, at) + "msgstr " + msgstr);
  };
  replace("sdxBtnClose", "\"Schlie\\nßen\"");
  replace("sdxBtnCancel", "\"Abbrechen \"");
  replace("sdxBtnHelp", "\"&Hilfe ; mehr\"");
  replace("sdxBtnNew", "\"\\\"Neu\\\"\"");
  WriteBytes(dir / "edited.po", po);
  ASSERT_EQ(RunProgram({"msgfmt", "--check", "-o", "/dev/null", "edited.po"}, dir.Path()).Exit, 0);

  const TToolRun run = RunTool({"import", "edited.po", "-o", "out.ini"}, dir.Path());
  // The blank is written, and reported as check reports it.
  EXPECT_EQ(run.Exit, 1) << Describe(run);
  EXPECT_THAT(run.Out, HasSubstr(": sdxBtnCancel: white space at the end differs: none in the default, \" \" in the "
                                 "translation\n"));
  const std::string ini = ReadBytes(dir / "out.ini");
  // A line break inside a text cannot stand as such in an INI line. It is written as \n within
  // quotes, and "ß" becomes the byte 0xDF.
  EXPECT_THAT(ini, HasSubstr("\r\nsdxBtnClose=\"Schlie\\n\xDF"
                             "en\"\r\n"));
  // Without the quotes the blank at the end would be lost on reading. The semicolon in the next
  // text needs none.
  EXPECT_THAT(ini, HasSubstr("\r\nsdxBtnCancel=\"Abbrechen \"\r\n"));
  EXPECT_THAT(ini, HasSubstr("\r\nsdxBtnHelp=&Hilfe ; mehr\r\n"));
  const std::map<std::string, std::string> texts = ComponentTexts(dir / "out.ini");
  EXPECT_EQ(texts.at("sdxBtnClose"),
            "Schlie\n\xDF"
            "en");
  EXPECT_EQ(texts.at("sdxBtnCancel"), "Abbrechen ");
  EXPECT_EQ(texts.at("sdxBtnHelp"), "&Hilfe ; mehr");
  EXPECT_EQ(texts.at("sdxBtnNew"), "\"Neu\"");
  // Every other line is the German file's own.
  const std::map<std::string, std::string> german = ComponentTexts(German);
  // Four edits, four differences. A higher count means that the import touched a text nobody
  // edited, a lower one that an edit was lost.
  std::size_t differing = 0;
  for (const auto& [key, text] : texts) differing += text != german.at(key) ? 1u : 0u;
  EXPECT_EQ(differing, 4u);
}

TEST(CliExchange, XliffIsReadByTranslateToolkitWithEveryKeyAndState) {
  const TScratchDir dir;
  // sdxBtnOK translated, sdxBtnCancel missing, sdxBtnClose fuzzy through a merge with a changed English.
  WriteBytes(dir / "de.ini",
             "[ExpPrintingSystem3]\r\nsdxBtnOK=Gut\r\nsdxBtnClose=Schlie\xDF"
             "en\r\n");
  // The old file knows the English as "Shut" while the catalogue says "Close". That difference is
  // what makes the entry fuzzy, although the INI file has the same translation.
  WriteBytes(dir / "old.po", PoHeader() + PoEntryText("sdxBtnClose", "Shut", "Schließen"));
  const TToolRun run =
      RunTool({"export", "de.ini", "--format", "xliff", "--merge", "old.po", "-o", "de.xlf"}, dir.Path());
  ASSERT_EQ(run.Exit, 0) << Describe(run);
  const TToolRun converted = RunProgram({"xliff2po", "--progress=none", "de.xlf", "from-xliff.po"}, dir.Path());
  ASSERT_EQ(converted.Exit, 0) << Describe(converted);
  const std::string po = ReadBytes(dir / "from-xliff.po");
  // xliff2po writes the id of each unit as a "#:" reference, so this finds every catalogue key
  // after the trip through the foreign tool. ASSERT ends the test at the first lost key instead of
  // listing hundreds.
  for (const auto& e : Lumaroprintsys3::CatalogueEntries())
    ASSERT_THAT(po, HasSubstr("#: " + std::string(e.IniKey) + "\n")) << e.IniKey;
  // --no-fuzzy is needed as well, because --translated alone would also keep the fuzzy
  // sdxBtnClose.
  const TToolRun translated =
      RunProgram({"msgattrib", "--translated", "--no-fuzzy", "--no-wrap", "from-xliff.po"}, dir.Path());
  EXPECT_THAT(translated.Out, HasSubstr("#: sdxBtnOK\nmsgid \"OK\"\nmsgstr \"Gut\""));
  EXPECT_THAT(translated.Out, Not(HasSubstr("sdxBtnClose")));
  const TToolRun fuzzy = RunProgram({"msgattrib", "--only-fuzzy", "--no-wrap", "from-xliff.po"}, dir.Path());
  EXPECT_THAT(fuzzy.Out, HasSubstr("#: sdxBtnClose\n#, fuzzy\nmsgid \"Close\"\nmsgstr \"Schließen\""));
  const TToolRun untranslated = RunProgram({"msgattrib", "--untranslated", "--no-wrap", "from-xliff.po"}, dir.Path());
  EXPECT_THAT(untranslated.Out,
              HasSubstr("#: sdxBtnCancel\nmsgctxt \"sdxBtnCancel\"\nmsgid \"Cancel\"\nmsgstr \"\"\n"));
}

TEST(CliExchange, MergeMakesAChangedEnglishTextFuzzyForItsOwnKeyOnly) {
  const TScratchDir dir;
  ASSERT_EQ(RunTool({"export", German.string(), "-o", "old.po"}, dir.Path()).Exit, 0);
  std::string old = ReadBytes(dir / "old.po");
  // The old library said "Shut" where it now says "Close"; "Cancel" had a newer translation in the
  // PO than in the INI file; a key the catalogue no longer holds; sdxBtnHelp was not in the old file.
  ReplaceOnce(old, "msgctxt \"sdxBtnClose\"\nmsgid \"Close\"", "msgctxt \"sdxBtnClose\"\nmsgid \"Shut\"");
  ReplaceOnce(old, "msgctxt \"sdxBtnCancel\"\nmsgid \"Cancel\"\nmsgstr \"Abbrechen\"",
              "msgctxt \"sdxBtnCancel\"\nmsgid \"Cancel\"\nmsgstr \"Abbruch\"");
  const std::string help = PoEntry(old, "sdxBtnHelp");
  // PoEntry returns the entry without the line end and blank line after it; the + 2 removes those
  // too, so that no gap stays between its neighbours.
  old.erase(old.find(help), help.size() + 2);
  old += PoEntryText("sdxRemovedText", "Gone", "Weg");
  WriteBytes(dir / "old.po", old);
  WriteBytes(dir / "de.ini", ReadBytes(German));

  const TToolRun run = RunTool({"export", "de.ini", "--merge", "old.po", "-o", "old.po"}, dir.Path());
  ASSERT_EQ(run.Exit, 0) << Describe(run);
  const std::string po = ReadBytes(dir / "old.po");
  // Close is the one key whose English differs. The changed translation of Cancel and the entry
  // taken out for Help do not make those two fuzzy.
  EXPECT_EQ(KeysKeptBy("--only-fuzzy", dir / "old.po"), std::vector<std::string>{"sdxBtnClose"});
  // The former English is kept in a "#|" comment, where a PO editor can show the translator what
  // changed.
  EXPECT_THAT(PoEntry(po, "sdxBtnClose"),
              HasSubstr("#, fuzzy\n#| msgid \"Shut\"\nmsgctxt \"sdxBtnClose\"\nmsgid \"Close\""));
  // The PO file and the INI file disagree here, "Abbruch" against "Abbrechen", and the PO file
  // wins. The INI text is used where the PO has no entry, as for Help below.
  EXPECT_THAT(PoEntry(po, "sdxBtnCancel"), HasSubstr("msgstr \"Abbruch\""));
  EXPECT_THAT(PoEntry(po, "sdxBtnHelp"), HasSubstr("msgstr \"&Hilfe\""));  // the INI file's text
  EXPECT_THAT(po, HasSubstr("#~ msgctxt \"sdxRemovedText\"\n#~ msgid \"Gone\"\n#~ msgstr \"Weg\""));
  EXPECT_EQ(KeysKeptBy("--only-obsolete", dir / "old.po"), std::vector<std::string>{"sdxRemovedText"});
  EXPECT_EQ(RunProgram({"msgfmt", "--check", "-o", "/dev/null", "old.po"}, dir.Path()).Exit, 0);
}

TEST(CliExchange, NewKeysOfTheCatalogueAreUntranslatedAndNoKeyTakesAnothersTranslation) {
  const TScratchDir dir;
  // An old PO that holds "OK" under a key of another name only: the English is the same, the key is not.
  WriteBytes(dir / "old.po", PoHeader() + PoEntryText("sdxOldOkKey", "OK", "Jawohl"));
  WriteBytes(dir / "empty.ini", "[ExpPrintingSystem3]\r\n");
  // Entries are matched by msgctxt, never by their English. "Jawohl" must not move to sdxBtnOK
  // because both say "OK"; it stays with its own key as an obsolete entry.
  const TToolRun run = RunTool({"export", "empty.ini", "--merge", "old.po"}, dir.Path());
  ASSERT_EQ(run.Exit, 0) << Describe(run);
  EXPECT_THAT(PoEntry(run.Out, "sdxBtnOK"), HasSubstr("msgid \"OK\"\nmsgstr \"\""));
  EXPECT_THAT(run.Out, HasSubstr("#~ msgctxt \"sdxOldOkKey\""));
}

TEST(CliExchange, ImportLeavesOutUntranslatedAndFuzzyEntriesUnlessAskedAndKeepsEveryOtherLine) {
  const TScratchDir dir;
  WriteBytes(dir / "in.po", PoHeader() + PoEntryText("sdxBtnOK", "OK", "Gut") +
                                PoEntryText("sdxBtnCancel", "Cancel", "") +
                                PoEntryText("sdxBtnClose", "Close", "Zu", "fuzzy"));
  const std::string existing = "; mine\r\n[Other]\r\na=b\r\n[ExpPrintingSystem3]\r\nsdxBtnCancel=Abbrechen\r\nx=y\r\n";
  WriteBytes(dir / "t.ini", existing);
  const TToolRun run = RunTool({"import", "in.po", "-o", "t.ini"}, dir.Path());
  ASSERT_EQ(run.Exit, 0) << Describe(run);
  // The new key goes to the end of its section. The empty msgstr for Cancel does not wipe out
  // "Abbrechen", and the comment, the foreign section and the unknown key x stay as they were.
  EXPECT_EQ(ReadBytes(dir / "t.ini"),
            "; mine\r\n[Other]\r\na=b\r\n[ExpPrintingSystem3]\r\nsdxBtnCancel=Abbrechen\r\nx=y\r\nsdxBtnOK=Gut\r\n");
  EXPECT_THAT(run.Out, HasSubstr("1 text imported"));
  EXPECT_THAT(run.Out, HasSubstr("1 untranslated and 1 fuzzy"));

  // A new file gets the library's text for an untranslated entry.
  const TToolRun fuzzy = RunTool({"import", "in.po", "--use-fuzzy"}, dir.Path());
  ASSERT_EQ(fuzzy.Exit, 0) << Describe(fuzzy);
  // With no existing file there is nothing to keep, so Cancel is written with the library's text.
  // --use-fuzzy lets "Zu" in, and the lines follow the catalogue.
  EXPECT_EQ(fuzzy.Out, "[ExpPrintingSystem3]\r\nsdxBtnOK=Gut\r\nsdxBtnCancel=Cancel\r\nsdxBtnClose=Zu\r\n");
}

TEST(CliExchange, TextsEqualToTheLibrarysAreUntranslatedAndNeverOverwriteATranslation) {
  const TScratchDir dir;
  // A French translation started from the template: nothing of it is translated yet.
  ASSERT_EQ(RunTool({"template", "-o", "fr.ini"}, dir.Path()).Exit, 0);
  ASSERT_EQ(RunTool({"export", "fr.ini", "-o", "fr.po"}, dir.Path()).Exit, 0);
  const TToolRun stats = RunProgram({"msgfmt", "--statistics", "-o", "/dev/null", "fr.po"}, dir.Path());
  EXPECT_EQ(stats.Exit, 0) << Describe(stats);
  // The template holds a value for every key, yet none counts as translated: a text equal to the
  // English is exported with an empty msgstr. msgfmt prints its statistics on standard error.
  EXPECT_THAT(stats.Err, HasSubstr("0 translated messages, 1096 untranslated messages."));
  ASSERT_EQ(RunTool({"export", "fr.ini", "--format", "xliff", "-o", "fr.xlf"}, dir.Path()).Exit, 0);
  EXPECT_THAT(ReadBytes(dir / "fr.xlf"), Not(HasSubstr("<target")));

  // Imported into a copy of the German file, neither changes a German text.
  for (const char* exchange : {"fr.po", "fr.xlf"}) {
    SCOPED_TRACE(exchange);
    // Copied anew for each format, so the XLIFF round does not start from what the PO round left
    // behind.
    WriteBytes(dir / "de-copy.ini", ReadBytes(German));
    const TToolRun run = RunTool({"import", exchange, "-o", "de-copy.ini"}, dir.Path());
    EXPECT_EQ(run.Exit, 0) << Describe(run);
    EXPECT_THAT(run.Out, HasSubstr("0 texts imported in WINDOWS-1252; left out 1096 untranslated and 0 fuzzy"));
    EXPECT_EQ(ReadBytes(dir / "de-copy.ini"), ReadBytes(German));
    // A new file gets the library's texts: the template itself.
    const TToolRun fresh = RunTool({"import", exchange}, dir.Path());
    EXPECT_EQ(fresh.Exit, 0) << Describe(fresh);
    // A new file gets the library's text for each untranslated entry, which here means all of
    // them, and so equals the template byte for byte.
    EXPECT_EQ(fresh.Out, ReadBytes(dir / "fr.ini"));
  }
}

TEST(CliExchange, ExportTemplateWritesEveryEntryUntranslatedForEachFormat) {
  const TScratchDir dir;
  const TToolRun pot = RunTool({"export", "--template", "-o", "lumaro.pot"}, dir.Path());
  ASSERT_EQ(pot.Exit, 0) << Describe(pot);
  EXPECT_EQ(RunProgram({"msgfmt", "--check", "-o", "/dev/null", "lumaro.pot"}, dir.Path()).Exit, 0);
  EXPECT_EQ(KeysKeptBy("--translated", dir / "lumaro.pot"), std::vector<std::string>{});
  EXPECT_EQ(KeysKeptBy("--untranslated", dir / "lumaro.pot").size(), Lumaroprintsys3::CatalogueSize);
  // msginit starts a translation from it, as from any template.
  const TToolRun init =
      RunProgram({"msginit", "--no-translator", "--locale=fr", "-i", "lumaro.pot", "-o", "fr.po"}, dir.Path());
  EXPECT_EQ(init.Exit, 0) << Describe(init);
  EXPECT_THAT(ReadBytes(dir / "fr.po"), HasSubstr("msgctxt \"sdxBtnOK\"\nmsgid \"OK\"\nmsgstr \"\""));

  const TToolRun xliff = RunTool({"export", "--template", "--format", "xliff"}, dir.Path());
  ASSERT_EQ(xliff.Exit, 0) << Describe(xliff);
  EXPECT_THAT(xliff.Out, HasSubstr("<trans-unit id=\"sdxBtnOK\" resname=\"sdxBtnOK\" xml:space=\"preserve\">"));
  EXPECT_THAT(xliff.Out, Not(HasSubstr("<target")));

  // A file and --template exclude each other, and one of the two is required. Both mistakes are
  // usage errors with exit code 2.
  const TToolRun both = RunTool({"export", "--template", German.string()}, dir.Path());
  EXPECT_EQ(both.Exit, 2) << Describe(both);
  const TToolRun neither = RunTool({"export"}, dir.Path());
  EXPECT_EQ(neither.Exit, 2) << Describe(neither);
  EXPECT_THAT(neither.Err, HasSubstr("FILE or --template is required"));
}

// One unit of an XLIFF 1.2 file as CAT tools and translate-toolkit write them, and what import
// makes of it.
struct TXliffStateCase {
  const char* Name;
  // Pasted right after the id attribute, inside the opening tag. It therefore starts either with
  // another attribute or with the ">" that closes the tag.
  const char* Unit;      // the trans-unit's attributes and its target, for sdxBtnOK ("OK")
  const char* Imported;  // without --use-fuzzy: the line written, or nullptr for none
  const char* Fuzzy;     // with --use-fuzzy
  const char* Counts;    // the summary without --use-fuzzy
};

TEST(CliExchange, XliffStatesAndApprovalSayWhetherATextIsTranslatedADraftOrUntranslated) {
  // approved="no" outweighs the state: even a "translated" target is then a draft. With no
  // approved attribute the state alone decides, and a target with neither counts as translated. An
  // empty target is untranslated whatever its state says.
  const TXliffStateCase cases[] = {
      {"translated_and_approved", "approved=\"yes\"><source>OK</source><target state=\"translated\">Gut</target>",
       "Gut", "Gut", "1 text imported in WINDOWS-1252; left out 0 untranslated and 0 fuzzy"},
      {"no_state", "><source>OK</source><target>Gut</target>", "Gut", "Gut", "left out 0 untranslated and 0 fuzzy"},
      {"final", "><source>OK</source><target state=\"final\">Gut</target>", "Gut", "Gut",
       "left out 0 untranslated and 0 fuzzy"},
      {"signed_off", "approved=\"yes\"><source>OK</source><target state=\"signed-off\">Gut</target>", "Gut", "Gut",
       "left out 0 untranslated and 0 fuzzy"},
      // translate-toolkit's "needs work": the draft stays a draft.
      {"not_approved_needs_translation",
       "approved=\"no\"><source>OK</source><target state=\"needs-translation\">Gut</target>", nullptr, "Gut",
       "0 texts imported in WINDOWS-1252; left out 0 untranslated and 1 fuzzy"},
      {"needs_review", "><source>OK</source><target state=\"needs-review-translation\">Gut</target>", nullptr, "Gut",
       "left out 0 untranslated and 1 fuzzy"},
      {"needs_l10n", "><source>OK</source><target state=\"needs-l10n\">Gut</target>", nullptr, "Gut",
       "left out 0 untranslated and 1 fuzzy"},
      {"new_with_a_draft", "><source>OK</source><target state=\"new\">Gut</target>", nullptr, "Gut",
       "left out 0 untranslated and 1 fuzzy"},
      {"translated_but_not_approved", "approved=\"no\"><source>OK</source><target state=\"translated\">Gut</target>",
       nullptr, "Gut", "left out 0 untranslated and 1 fuzzy"},
      {"no_target", "><source>OK</source>", nullptr, nullptr, "left out 1 untranslated and 0 fuzzy"},
      {"empty_target", "><source>OK</source><target state=\"translated\"></target>", nullptr, nullptr,
       "left out 1 untranslated and 0 fuzzy"},
  };
  const std::string existing = "[ExpPrintingSystem3]\r\nsdxBtnCancel=Abbrechen\r\n";
  for (const TXliffStateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TScratchDir dir;
    WriteBytes(dir / "in.xlf",
               "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\" "
               "xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file original=\"x.ini\" "
               "source-language=\"en\" datatype=\"plaintext\"><body>\n<trans-unit id=\"sdxBtnOK\" " +
                   std::string(c.Unit) + "</trans-unit></body></file></xliff>\n");
    for (const bool useFuzzy : {false, true}) {
      // Written again for both passes; otherwise the --use-fuzzy pass would find the line of the
      // pass before it.
      WriteBytes(dir / "t.ini", existing);
      std::vector<std::string> args{"import", "in.xlf", "-o", "t.ini"};
      if (useFuzzy) args.push_back("--use-fuzzy");
      const TToolRun run = RunTool(args, dir.Path());
      EXPECT_EQ(run.Exit, 0) << Describe(run);
      const char* text = useFuzzy ? c.Fuzzy : c.Imported;
      // The expected file is the old one plus at most one line at its end. A nullptr stands for an
      // import that leaves the file exactly as it was.
      EXPECT_EQ(ReadBytes(dir / "t.ini"), existing + (text ? "sdxBtnOK=" + std::string(text) + "\r\n" : ""))
          << (useFuzzy ? "with --use-fuzzy" : "");
      if (!useFuzzy) {
        EXPECT_THAT(run.Out, HasSubstr(c.Counts));
      }
    }
    // A merge keeps the unit's state: a draft stays fuzzy, a translation stays translated.
    WriteBytes(dir / "t.ini", existing);
    const TToolRun merged = RunTool({"export", "t.ini", "--merge", "in.xlf"}, dir.Path());
    ASSERT_EQ(merged.Exit, 0) << Describe(merged);
    const std::string entry = PoEntry(merged.Out, "sdxBtnOK");
    EXPECT_THAT(entry, HasSubstr(c.Fuzzy ? "msgstr \"Gut\"" : "msgstr \"\""));
    // A draft is what --use-fuzzy imports and a plain import does not, so the entry must be fuzzy
    // exactly when Fuzzy is set and Imported is not.
    EXPECT_EQ(entry.find("#, fuzzy") != std::string::npos, c.Fuzzy && !c.Imported) << entry;
  }
}

TEST(CliExchange, OurXliffStatesReadBackAsTheStatesWritten) {
  const TScratchDir dir;
  // Three states come from two files: OK is translated, Cancel repeats the English and so is
  // untranslated, and Close is fuzzy through the old PO file alone.
  WriteBytes(dir / "de.ini", "[ExpPrintingSystem3]\r\nsdxBtnOK=Gut\r\nsdxBtnCancel=Cancel\r\n");
  WriteBytes(dir / "old.po", PoHeader() + PoEntryText("sdxBtnClose", "Close", "Zu", "fuzzy"));
  ASSERT_EQ(RunTool({"export", "de.ini", "--merge", "old.po", "--format", "xliff", "-o", "de.xlf"}, dir.Path()).Exit,
            0);
  const std::string xliff = ReadBytes(dir / "de.xlf");
  EXPECT_THAT(xliff, HasSubstr("<trans-unit id=\"sdxBtnOK\" resname=\"sdxBtnOK\" approved=\"yes\" "
                               "xml:space=\"preserve\">\n        <source>OK</source>\n        <target "
                               "state=\"translated\">Gut</target>"));
  EXPECT_THAT(xliff, HasSubstr("<trans-unit id=\"sdxBtnClose\" resname=\"sdxBtnClose\" approved=\"no\" "
                               "xml:space=\"preserve\">\n        <source>Close</source>\n        <target "
                               "state=\"needs-review-translation\">Zu</target>"));
  // An untranslated unit has neither an approved attribute nor a target; the note follows the
  // source directly.
  EXPECT_THAT(xliff, HasSubstr("<trans-unit id=\"sdxBtnCancel\" resname=\"sdxBtnCancel\" xml:space=\"preserve\">\n "
                               "       <source>Cancel</source>\n        <note"));
  // Merged from itself, the XLIFF file keeps every state.
  const TToolRun again = RunTool({"export", "de.ini", "--merge", "de.xlf", "--format", "xliff"}, dir.Path());
  ASSERT_EQ(again.Exit, 0) << Describe(again);
  // The whole file is compared, so besides the states nothing else, such as a date, may differ
  // between two runs over the same data.
  EXPECT_EQ(again.Out, xliff);
}

TEST(CliExchange, MergeKeepsCommentsNotesAndHeaderFieldsAsMsgmergeDoes) {
  const TScratchDir dir;
  WriteBytes(dir / "de.ini", "[ExpPrintingSystem3]\r\nsdxBtnOK=Gut\r\n");
  const std::string old =
      "# German translation of LumaroPrintSys3.\n# Erika Muster <erika@example.org>, 2026.\n#\nmsgid \"\"\nmsgstr "
      "\"\"\n\"Project-Id-Version: LumaroPrintSys3 3.0.2\\n\"\n\"PO-Revision-Date: 2026-01-02 03:04+0100\\n\"\n"
      "\"Last-Translator: Erika Muster <erika@example.org>\\n\"\n\"Language-Team: German <de@example.org>\\n\"\n"
      "\"Language: de\\n\"\n\"MIME-Version: 1.0\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "\"Content-Transfer-Encoding: 8bit\\n\"\n\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n"
      "\"X-Poedit-SourceCharset: UTF-8\\n\"\n\"X-Lumaro-Codepage: windows-1252\\n\"\n\n" +
      std::string("# Mit dem Team abgestimmt.\n") + PoEntryText("sdxBtnOK", "OK", "Gut");
  WriteBytes(dir / "old.po", old);
  ASSERT_EQ(RunTool({"export", "--template", "-o", "lumaro.pot"}, dir.Path()).Exit, 0);
  // msgmerge runs on the same old file, and each text expected below is looked for in its output
  // as well. If gettext itself did not keep a field, the failure says "msgmerge" and not "export
  // --merge".
  const TToolRun reference = RunProgram({"msgmerge", "--no-wrap", "old.po", "lumaro.pot"}, dir.Path());
  ASSERT_EQ(reference.Exit, 0) << Describe(reference);

  const TToolRun ours = RunTool({"export", "de.ini", "--merge", "old.po"}, dir.Path());
  ASSERT_EQ(ours.Exit, 0) << Describe(ours);
  for (const char* kept :
       {"# German translation of LumaroPrintSys3.\n# Erika Muster <erika@example.org>, 2026.\n#\nmsgid \"\"\n",
        "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n", "\"X-Poedit-SourceCharset: UTF-8\\n\"\n",
        "\"Last-Translator: Erika Muster <erika@example.org>\\n\"\n", "\"Language-Team: German <de@example.org>\\n\"\n",
        "\"PO-Revision-Date: 2026-01-02 03:04+0100\\n\"\n", "# Mit dem Team abgestimmt.\n"}) {
    EXPECT_THAT(reference.Out, HasSubstr(kept)) << "msgmerge";
    EXPECT_THAT(ours.Out, HasSubstr(kept)) << "export --merge";
  }

  // Through XLIFF and back, the translator's comment is a note and then a comment again.
  WriteBytes(dir / "merged.po", ours.Out);
  const TToolRun xliff = RunTool({"export", "de.ini", "--merge", "merged.po", "--format", "xliff"}, dir.Path());
  ASSERT_EQ(xliff.Exit, 0) << Describe(xliff);
  // XLIFF has no translator comments as PO has them, so the comment travels as a note marked
  // from="translator". That mark is what lets the way back restore it.
  EXPECT_THAT(xliff.Out, HasSubstr("<note from=\"translator\">Mit dem Team abgestimmt.</note>"));
  WriteBytes(dir / "merged.xlf", xliff.Out);
  const TToolRun back = RunTool({"export", "de.ini", "--merge", "merged.xlf"}, dir.Path());
  EXPECT_THAT(PoEntry(back.Out, "sdxBtnOK"), HasSubstr("# Mit dem Team abgestimmt.\n"));

  // A changed entry dates the file anew.
  WriteBytes(dir / "de.ini", "[ExpPrintingSystem3]\r\nsdxBtnOK=Gut\r\nsdxBtnCancel=Abbrechen\r\n");
  const TToolRun changed = RunTool({"export", "de.ini", "--merge", "old.po"}, dir.Path());
  ASSERT_EQ(changed.Exit, 0) << Describe(changed);
  EXPECT_THAT(changed.Out, Not(HasSubstr("PO-Revision-Date: 2026-01-02 03:04+0100")));
  EXPECT_THAT(changed.Out, HasSubstr("\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n"));
}

TEST(CliExchange, FindingsAreReportedAsCheckReportsThemAndFormatBreakingTextsStayOut) {
  const TScratchDir dir;
  WriteBytes(dir / "in.po",
             PoHeader() + PoEntryText("sdxBtnCancl", "Cancel", "Abbrechen") +
                 PoEntryText("sdxBtnApply", "&Apply", "Anwenden") +
                 PoEntryText("sdxCloneStyleCaptionPrefix", "Copy (%d) of ", "Kopie (%s) von ", "object-pascal-format") +
                 PoEntryText("sdxBtnClose", "Close", "Zu") + PoEntryText("sdxBtnClose", "Close", "Aus"));
  const TToolRun run = RunTool({"import", "in.po", "-o", "out.ini"}, dir.Path());
  EXPECT_EQ(run.Exit, 1) << Describe(run);
  EXPECT_THAT(run.Out, HasSubstr("in.po:6: unknown key sdxBtnCancl (did you mean sdxBtnCancel?)\n"));
  EXPECT_THAT(run.Out, HasSubstr("in.po:10: sdxBtnApply: accelerator marks '&' differ: 1 in the default, 0 in the "
                                 "translation"));
  EXPECT_THAT(run.Out, HasSubstr("in.po:15: sdxCloneStyleCaptionPrefix: placeholders differ: the default has %d, "
                                 "the translation %s; not imported\n"));
  EXPECT_THAT(run.Out, HasSubstr("in.po:23: duplicate entry for key sdxBtnClose: the one on line 19 is imported"));
  // Of five entries two are written. The unknown key, the text with %s instead of %d and the
  // second sdxBtnClose stay out, while the lost accelerator mark is reported but does not stop
  // "Anwenden". The lines are in catalogue order, not in that of the PO file.
  EXPECT_EQ(ReadBytes(dir / "out.ini"), "[ExpPrintingSystem3]\r\nsdxBtnClose=Zu\r\nsdxBtnApply=Anwenden\r\n");
}

TEST(CliExchange, KeysInFindingsAreUtf8WithControlCharactersEscaped) {
  const TScratchDir dir;
  // A Latin-1 file whose unknown key holds a degree sign and a control character, twice.
  WriteBytes(dir / "in.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n\n" +
                                PoEntryText("sdx\xB0\x1B[2J", "OK", "a") + PoEntryText("sdx\xB0\x1B[2J", "OK", "b"));
  const TToolRun run = RunTool({"import", "in.po", "-o", "out.ini"}, dir.Path());
  EXPECT_EQ(run.Exit, 1) << Describe(run);
  EXPECT_THAT(run.Out, HasSubstr("in.po:4: unknown key sdx°\\x1B[2J"));
  EXPECT_THAT(run.Out, HasSubstr("in.po:8: duplicate entry for key sdx°\\x1B[2J: the one on line 4 is imported"));
  // The byte 0x1B starts a terminal control sequence, here one that would clear the screen. It
  // must come out as the four characters \x1B, while the degree sign is converted from Latin-1 to
  // UTF-8 and shown.
  EXPECT_THAT(run.Out, Not(HasSubstr("\x1B")));
}

TEST(CliExchange, PretranslateFillsOnlyWhatTheTargetLacksAndMarksItFuzzy) {
  const TScratchDir dir;
  // Close has a Swiss spelling that must survive. Apply has an empty value, which counts as
  // lacking and is to be filled.
  WriteBytes(dir / "de-CH.ini", "[ExpPrintingSystem3]\r\nsdxBtnClose=Schliessen\r\nsdxBtnApply=\r\n");
  const TToolRun run = RunTool({"pretranslate", "--from", German.string(), "de-CH.ini", "-o", "de-CH.po"}, dir.Path());
  ASSERT_EQ(run.Exit, 0) << Describe(run);
  const std::string po = ReadBytes(dir / "de-CH.po");
  // The hyphen in the file name becomes an underscore, the form gettext uses for a language with a
  // region.
  EXPECT_THAT(po, HasSubstr("\"Language: de_CH\\n\""));
  EXPECT_THAT(PoEntry(po, "sdxBtnClose"), HasSubstr("msgstr \"Schliessen\""));
  EXPECT_THAT(PoEntry(po, "sdxBtnClose"), Not(HasSubstr("fuzzy")));
  EXPECT_THAT(PoEntry(po, "sdxBtnApply"),
              HasSubstr("#, fuzzy\nmsgctxt \"sdxBtnApply\"\nmsgid \"&Apply\"\nmsgstr \"Ü&bernehmen\""));
  // What the German file holds as the library's own text is no translation to borrow.
  const std::size_t germanTranslated = TranslatedTexts(German);
  // The German file must hold at least one text equal to the library's, or the count below could
  // not show that such texts are not borrowed.
  ASSERT_LT(germanTranslated, Lumaroprintsys3::CatalogueSize);
  const std::vector<std::string> fuzzy = KeysKeptBy("--only-fuzzy", dir / "de-CH.po");
  // One less than the German file translates, for sdxBtnClose, which the target already has. The
  // empty sdxBtnApply is among those filled.
  EXPECT_EQ(fuzzy.size(), germanTranslated - 1);
  EXPECT_EQ(std::count(fuzzy.begin(), fuzzy.end(), "sdxBtnClose"), 0);
  EXPECT_THAT(run.Out, HasSubstr("de-CH.ini: sdxBtnApply: pre-translated, to review\n"));
  EXPECT_THAT(run.Out, Not(HasSubstr("sdxBtnClose")));
  // Imported as it stands, the reviewed file writes nothing unreviewed.
  ASSERT_EQ(RunTool({"import", "de-CH.po", "-o", "de-CH.ini"}, dir.Path()).Exit, 0);
  // The borrowed texts are all fuzzy, so the import leaves them out. Even the empty sdxBtnApply
  // line stays as it was.
  EXPECT_EQ(ReadBytes(dir / "de-CH.ini"), "[ExpPrintingSystem3]\r\nsdxBtnClose=Schliessen\r\nsdxBtnApply=\r\n");
  // A target that does not exist yet gets every text.
  const TToolRun fresh = RunTool({"pretranslate", "--from", German.string(), "fr-CH.ini"}, dir.Path());
  ASSERT_EQ(fresh.Exit, 0) << Describe(fresh);
  // Here the PO itself goes to standard output, so the report moves to standard error; in the run
  // with -o above it was on standard output.
  EXPECT_THAT(fresh.Err, HasSubstr("fr-CH.ini: " + std::to_string(germanTranslated) + " texts pre-translated"));
}

struct TBadCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique in the table.
  const char* Name;
  std::string Content;  // of in.po or in.xlf
  const char* File;
  std::vector<std::string> Extra;
  // 1 stands for findings, or for a text that cannot be written in the code page; 2 for a file
  // that cannot be read or an option value that is not known. An import can end with 1 and still
  // have written its sound entries.
  int Exit;
  const char* Message;
  bool Writes;  // out.ini is written
};

// GoogleTest finds this by its name and prints the case's name. Without it, a failure would show
// the struct as raw bytes.
void PrintTo(const TBadCase& c, std::ostream* os) { *os << c.Name; }

class CliExchangeBadInput : public ::testing::TestWithParam<TBadCase> {};

TEST_P(CliExchangeBadInput, GivesItsOneLineOrFindingAndWritesOnlyWhatIsSound) {
  const TBadCase& c = GetParam();
  const TScratchDir dir;
  WriteBytes(dir / c.File, c.Content);
  // A known file stands at the output path, so a refused import can be told from one that wrote
  // something.
  const std::string before = "[ExpPrintingSystem3]\r\nsdxBtnOK=Alt\r\n";
  WriteBytes(dir / "out.ini", before);
  std::vector<std::string> args{"import", c.File, "-o", "out.ini"};
  args.insert(args.end(), c.Extra.begin(), c.Extra.end());
  const TToolRun run = RunTool(args, dir.Path());
  EXPECT_EQ(run.Exit, c.Exit) << Describe(run);
  // Findings appear on standard output and errors on standard error, so both are searched.
  EXPECT_THAT(run.Out + run.Err, HasSubstr(c.Message));
  if (c.Writes) {
    EXPECT_NE(ReadBytes(dir / "out.ini"), before);
  } else {
    EXPECT_EQ(ReadBytes(dir / "out.ini"), before);
    // A refusal is exactly one line that starts with the tool's name. With findings the form is
    // free, so this is checked only where nothing is written.
    EXPECT_THAT(run.Err, ::testing::StartsWith("lumaro-ps3: "));
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
}

const std::string Xliff =
    "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">"
    "<file original=\"x.ini\" source-language=\"en\" datatype=\"plaintext\"><body>\n";

const TBadCase BadCases[] = {
    {"broken_po_syntax",
     PoHeader() + "msgctxt \"sdxBtnOK\"\nmsgid \"OK\"\nmsgstr \"Gut\n",
     "in.po",
     {},
     2,
     "cannot read PO file \"in.po\": line ",
     false},
    {"not_valid_utf8",
     PoHeader() + PoEntryText("sdxBtnOK", "OK", "G\xFFt"),
     "in.po",
     {},
     2,
     "cannot read PO file \"in.po\": line 8: byte 0xFF is no valid UTF-8, the charset its header names",
     false},
    {"escape_of_a_byte_that_is_no_utf8",
     PoHeader() + PoEntryText("sdxBtnOK", "OK", "G\\xFFt"),
     "in.po",
     {},
     2,
     "cannot read PO file \"in.po\": line 6, key sdxBtnOK: an escape stands for a byte that is no valid UTF-8",
     false},
    {"character_the_code_page_lacks",
     PoHeader() + PoEntryText("sdxBtnOK", "OK", "Gut") + PoEntryText("sdxBtnCancel", "Cancel", "Ab€"),
     "in.po",
     {"--codepage", "ISO-8859-1"},
     1,
     "cannot import \"in.po\": line 10, key sdxBtnCancel: \"€\" (U+20AC) (character 3 of the text) has no equivalent "
     "in ISO-8859-1; nothing written",
     false},
    {"po_in_latin1_is_converted",
     "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n\n" + PoEntryText("sdxBtnOK", "OK",
                                                                                                "G\xE4nsef\xFC\xDF"
                                                                                                "chen"),
     "in.po",
     {},
     0,
     "1 text imported",
     true},
    // The charset is read from the Content-Type field only: a misspelt one names none.
    {"charset_in_a_misspelt_field",
     "msgid \"\"\nmsgstr \"Co\xA1tent-Type: text/plain; charset=ISO-8859-1\\n\"\n\n" +
         PoEntryText("sdxBtnOK", "OK", "G\xE4nse"),
     "in.po",
     {},
     2,
     "cannot read PO file \"in.po\": line 2: byte 0xA1 is no valid UTF-8 (the header names no charset)",
     false},
    {"nul_escape_in_a_text",
     PoHeader() + PoEntryText("sdxBtnOK", "OK", "Gut") + PoEntryText("sdxBtnCancel", "Cancel", "Abb\\0rechen"),
     "in.po",
     {},
     2,
     "cannot read PO file \"in.po\": line 12: a text holds a NUL character, which no text of the component can hold",
     false},
    {"nul_hex_escape_in_a_text",
     PoHeader() + PoEntryText("sdxBtnOK", "OK", "G\\x00ut"),
     "in.po",
     {},
     2,
     "line 8: a text holds a NUL character",
     false},
    {"nul_byte_in_a_text",
     PoHeader() + PoEntryText("sdxBtnOK", "OK", std::string("G\0ut", 4)),
     "in.po",
     {},
     2,
     "line 8: a text holds a NUL character",
     false},
    // "\\0" is a backslash and a zero, no NUL: the escape after an escaped backslash starts anew.
    {"escaped_backslash_before_a_zero",
     PoHeader() + PoEntryText("sdxBtnOK", "OK", "G\\\\0ut \\\\\\x00"),
     "in.po",
     {},
     2,
     "line 8: a text holds a NUL character",
     false},
    {"escaped_backslashes_before_zeros",
     PoHeader() + PoEntryText("sdxBtnOK", "OK", "G\\\\0u\\\\x00t\\\\"),
     "in.po",
     {},
     0,
     "1 text imported",
     true},
    {"byte_order_mark_and_another_charset",
     "\xEF\xBB\xBFmsgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n\n" +
         PoEntryText("sdxBtnOK", "OK", "Gut"),
     "in.po",
     {},
     2,
     "it starts with a UTF-8 byte-order mark, but its header names the charset ISO-8859-1",
     false},
    {"xliff_of_another_version",
     "<?xml version=\"1.0\"?>\n<xliff version=\"3.0\"><file><unit id=\"sdxBtnOK\"/></file></xliff>\n",
     "in.xlf",
     {},
     2,
     "cannot read XLIFF file \"in.xlf\": it is XLIFF version \"3.0\"; versions 1.2 and 2.0 are read",
     false},
    {"po_in_an_unknown_charset",
     "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=NO-SUCH-SET\\n\"\n\n" +
         PoEntryText("sdxBtnOK", "OK", "G\xE4nse"),
     "in.po",
     {},
     2,
     "NO-SUCH-SET",
     false},
    {"unknown_codepage",
     PoHeader() + PoEntryText("sdxBtnOK", "OK", "Gut"),
     "in.po",
     {"--codepage", "NO-SUCH-CP"},
     2,
     "NO-SUCH-CP",
     false},
    {"xliff_unknown_key",
     Xliff + "<trans-unit id=\"sdxBtnOKK\"><source>OK</source><target>Gut</target></trans-unit>\n"
             "<trans-unit id=\"sdxBtnCancel\"><source>Cancel</source><target>Abbrechen</target></trans-unit>"
             "</body></file></xliff>\n",
     "in.xlf",
     {},
     1,
     "in.xlf:3: unknown key sdxBtnOKK (did you mean sdxBtnOK?)",
     true},
    {"xliff_missing_target_is_untranslated",
     Xliff + "<trans-unit id=\"sdxBtnOK\"><source>OK</source></trans-unit>\n"
             "<trans-unit id=\"sdxBtnCancel\"><source>Cancel</source><target>Abbrechen</target></trans-unit>"
             "</body></file></xliff>\n",
     "in.xlf",
     {},
     0,
     "1 text imported in WINDOWS-1252; left out 1 untranslated",
     true},
    {"xliff_not_well_formed",
     Xliff + "<trans-unit id=\"sdxBtnOK\"><source>OK</source>",
     "in.xlf",
     {},
     2,
     "cannot read XLIFF file \"in.xlf\": line ",
     false},
    {"xliff_with_doctype",
     "<?xml version=\"1.0\"?>\n<!DOCTYPE xliff [<!ENTITY a \"aaaaaaaa\">]>\n<xliff version=\"1.2\"><file><body>"
     "<trans-unit id=\"sdxBtnOK\"><source>OK</source><target>&a;</target></trans-unit></body></file></xliff>\n",
     "in.xlf",
     {},
     2,
     "document type declaration",
     false},
    {"xml_that_is_no_xliff",
     "<?xml version=\"1.0\"?>\n<html/>\n",
     "in.xlf",
     {},
     2,
     "root element is not <xliff>",
     false},
};

INSTANTIATE_TEST_SUITE_P(Cli, CliExchangeBadInput, ::testing::ValuesIn(BadCases),
                         [](const ::testing::TestParamInfo<TBadCase>& i) { return std::string(i.param.Name); });

// `ascii` in UTF-16 or UTF-32 (`width` 2 or 4), little- or big-endian, with a byte-order mark or not.
std::string Widened(const std::string& ascii, std::size_t width, bool bigEndian, bool mark) {
  std::string out;
  // `c` is the lowest byte of the unit and `c2` the one above it; the rest stays zero. "A" (0x41)
  // becomes 41 00 in little-endian UTF-16 and 00 41 in big-endian, and in big-endian UTF-32 it is
  // 00 00 00 41.
  auto put = [&](unsigned char c, unsigned char c2 = 0) {
    std::string unit(width, '\0');
    unit[bigEndian ? width - 1 : 0] = static_cast<char>(c);
    if (c2) unit[bigEndian ? width - 2 : 1] = static_cast<char>(c2);
    out += unit;
  };
  // The mark is U+FEFF with 0xFF as its low byte. The same call thus gives FF FE in little-endian
  // UTF-16, FE FF in big-endian, and FF FE 00 00 in little-endian UTF-32.
  if (mark) put(0xFF, 0xFE);
  // One unit per byte, which is right for ASCII only. The bytes of a longer UTF-8 character would
  // each become a character of their own.
  for (const char c : ascii) put(static_cast<unsigned char>(c));
  return out;
}

// Files that translators' tools really write, each imported into a new file: the INI file
// written, and a line of the report.
struct TReadCase {
  // Used in the test's name like the one in TBadCase, with the same limits on its characters.
  const char* Name;
  const char* File;
  std::string Content;
  // Compared in full together with the section line, so a text that should have been left out
  // shows up as a failure as well.
  const char* Ini;  // the new file's section lines after the header
  const char* Report;
  int Exit;
};

void PrintTo(const TReadCase& c, std::ostream* os) { *os << c.Name; }

class CliExchangeReads : public ::testing::TestWithParam<TReadCase> {};

TEST_P(CliExchangeReads, WhatATranslatorsToolWroteGoesWhereItWasMeant) {
  const TReadCase& c = GetParam();
  const TScratchDir dir;
  WriteBytes(dir / c.File, c.Content);
  const TToolRun run = RunTool({"import", c.File}, dir.Path());
  EXPECT_EQ(run.Exit, c.Exit) << Describe(run);
  // Import runs without -o, so standard output is the INI file and nothing else. The report must
  // be on standard error, or this comparison fails.
  EXPECT_EQ(run.Out, "[ExpPrintingSystem3]\r\n" + std::string(c.Ini));
  EXPECT_THAT(run.Err, HasSubstr(c.Report));
}

// Opens an XLIFF 2.0 file, in which a unit holds segments. In the row that uses it, the targets
// "Abbre" and "chen" of two segments become the one text "Abbrechen", and a unit's name, where it
// has one, is taken as the key instead of its id.
const std::string Xliff2 =
    "<?xml version=\"1.0\"?>\n<xliff version=\"2.0\" xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" srcLang=\"en\" "
    "trgLang=\"de\">\n<file id=\"f1\">\n";
// Plain ASCII, as Widened needs. The declaration says UTF-16 although two rows turn the text into
// UTF-32, so the reader has to go by the bytes and not by the name declared.
const std::string XliffUnits =
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<xliff version=\"1.2\" "
    "xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file original=\"x.ini\" source-language=\"en\" "
    "datatype=\"plaintext\"><body>\n<trans-unit id=\"sdxBtnOK\"><source>OK</source><target>Gut</target></trans-unit>"
    "</body></file></xliff>\n";

// The line numbers again follow from the five header lines. In the first row the entries start on
// 6, 10 and 15, and the third has its msgctxt on 16. In the obsolete row the old copy takes 6 to
// 8, the live entry starts on 10 and its duplicate on 14. The comment with charset=ISO-8859-1 must
// not be taken for the header, which says UTF-8.
const TReadCase ReadCases[] = {
    // translate-toolkit's ini2po: the key stands in a reference, or in a context "[section]key"
    // where two texts share their English.
    {"ini2po_references", "in.po",
     PoHeader() + "#: [ExpPrintingSystem3]sdxBtnCancel\nmsgid \"Cancel\"\nmsgstr \"Abbrechen\"\n\n"
                  "#: [ExpPrintingSystem3]sdxBtnOK\nmsgctxt \"[ExpPrintingSystem3]sdxBtnOK\"\nmsgid \"OK\"\nmsgstr "
                  "\"Gut\"\n\n#: [Other]x\nmsgctxt \"[Other]x\"\nmsgid \"OK\"\nmsgstr \"Jawohl\"\n",
     "sdxBtnOK=Gut\r\nsdxBtnCancel=Abbrechen\r\n",
     "in.po:16: the entry names [Other]x, a key of another section: the component reads only "
     "[ExpPrintingSystem3]; not imported\n",
     1},
    {"plural_entry", "in.po",
     PoHeader() +
         "msgctxt \"sdxBtnOK\"\nmsgid \"OK\"\nmsgid_plural \"OKs\"\nmsgstr[0] \"Gut\"\nmsgstr[1] \"Gute\"\n\n" +
         PoEntryText("sdxBtnCancel", "Cancel", "Abbrechen"),
     "sdxBtnCancel=Abbrechen\r\n",
     "in.po:6: the entry for key sdxBtnOK has plural forms (msgid_plural), which no text of the component has; "
     "nothing of it imported\n",
     1},
    {"charset_only_from_content_type", "in.po",
     "# Converted from charset=ISO-8859-1 long ago.\n" + PoHeader() + PoEntryText("sdxBtnOK", "OK", "Gänse"),
     "sdxBtnOK=G\xE4nse\r\n", "1 text imported", 0},
    {"po_with_byte_order_mark", "in.po", "\xEF\xBB\xBF" + PoHeader() + PoEntryText("sdxBtnOK", "OK", "Gut"),
     "sdxBtnOK=Gut\r\n", "1 text imported", 0},
    // The obsolete copy is never the one imported, whichever comes first.
    {"obsolete_copy_before_the_live_entry", "in.po",
     PoHeader() + "#~ msgctxt \"sdxBtnOK\"\n#~ msgid \"OK\"\n#~ msgstr \"Alt\"\n\n" +
         PoEntryText("sdxBtnOK", "OK", "Gut") + PoEntryText("sdxBtnOK", "OK", "Auch"),
     "sdxBtnOK=Gut\r\n",
     "in.po:14: duplicate entry for key sdxBtnOK: the one on line 10 is imported, this one ignored\n", 1},
    {"xliff_2_0", "in.xlf",
     Xliff2 + "<unit id=\"u1\" name=\"sdxBtnOK\"><segment state=\"translated\"><source>OK</source><target>Gut</target>"
              "</segment></unit>\n<unit id=\"sdxBtnCancel\"><segment state=\"final\"><source>Can</source>"
              "<target>Abbre</target></segment><segment state=\"reviewed\"><source>cel</source><target>chen</target>"
              "</segment></unit>\n<unit id=\"sdxBtnClose\"><segment state=\"initial\"><source>Close</source><target>"
              "Zu</target></segment></unit>\n<unit id=\"sdxBtnHelp\"><segment><source>Help</source></segment></unit>\n"
              "</file></xliff>\n",
     "sdxBtnOK=Gut\r\nsdxBtnCancel=Abbrechen\r\nsdxBtnHelp=&Help\r\n",
     "2 texts imported in WINDOWS-1252; 1 untranslated written as the library's text; left out 1 fuzzy", 0},
    {"xliff_utf16le_with_mark", "in.xlf", Widened(XliffUnits, 2, false, true), "sdxBtnOK=Gut\r\n", "1 text imported",
     0},
    {"xliff_utf16be_without_mark", "in.xlf", Widened(XliffUnits, 2, true, false), "sdxBtnOK=Gut\r\n", "1 text imported",
     0},
    {"xliff_utf32le_with_mark", "in.xlf", Widened(XliffUnits, 4, false, true), "sdxBtnOK=Gut\r\n", "1 text imported",
     0},
    {"xliff_utf32be_without_mark", "in.xlf", Widened(XliffUnits, 4, true, false), "sdxBtnOK=Gut\r\n", "1 text imported",
     0},
};

INSTANTIATE_TEST_SUITE_P(Cli, CliExchangeReads, ::testing::ValuesIn(ReadCases),
                         [](const ::testing::TestParamInfo<TReadCase>& i) { return std::string(i.param.Name); });

TEST(CliExchange, ExportRefusesWhatWouldLoseTextsAndWritesNothing) {
  const TScratchDir dir;
  // Windows-1252 assigns no character to the byte 0x81, so there is nothing to convert it to.
  WriteBytes(dir / "undefined.ini", "[ExpPrintingSystem3]\r\nsdxBtnOK=O\x81K\r\n");
  // The mark stands directly before the bracket, so the first line is no section header any more.
  // This is why the error speaks of a section that is not there.
  WriteBytes(dir / "bom.ini", "\xEF\xBB\xBF[ExpPrintingSystem3]\r\nsdxBtnOK=OK\r\n");
  WriteBytes(dir / "exists.po", "keep");
  // The length is given because the text holds a NUL: 22 bytes for the section line, 14 for
  // sdxBtnOK and 25 for sdxBtnCancel make 61. Any change to the text needs a new count.
  WriteBytes(dir / "nul.ini", std::string("[ExpPrintingSystem3]\r\nsdxBtnOK=Gut\r\nsdxBtnCancel=Abb\0rechen\r\n", 61));
  const struct {
    std::vector<std::string> Args;
    int Exit;
    const char* Message;
  } cases[] = {
      {{"export", "undefined.ini", "-o", "x.po"},
       1,
       "cannot export \"undefined.ini\": line 2, key sdxBtnOK: byte 0x81 is not defined in WINDOWS-1252"},
      {{"export", "bom.ini", "-o", "x.po"}, 1, "the file has no section [ExpPrintingSystem3]"},
      {{"export", "nul.ini", "-o", "x.po"},
       1,
       "cannot export \"nul.ini\": line 3, key sdxBtnCancel: the text holds a NUL byte, which no PO or XLIFF file can "
       "hold; nothing written"},
      {{"export", "nul.ini", "--format", "xliff", "-o", "x.po"}, 1, "line 3, key sdxBtnCancel: the text holds a NUL"},
      {{"export", German.string(), "-o", "exists.po"}, 2, "cannot write \"exists.po\": the file exists"},
      {{"export", "none.ini", "-o", "x.po"}, 2, "none.ini"},
      {{"export", German.string(), "--format", "csv"}, 2, "--format"},
  };
  for (const auto& c : cases) {
    const TToolRun run = RunTool(c.Args, dir.Path());
    EXPECT_EQ(run.Exit, c.Exit) << Describe(run);
    EXPECT_THAT(run.Err, HasSubstr(c.Message));
    // Checked after every case, so a file begun and then given up would be noticed as well.
    EXPECT_FALSE(fs::exists(dir / "x.po"));
  }
  EXPECT_EQ(ReadBytes(dir / "exists.po"), "keep");
}

TEST(CliExchange, ImportIntoAFileOfAnotherCodePageIsRefusedAndAnotherLanguageWarned) {
  const TScratchDir dir;
  WriteBytes(dir / "fr.po",
             "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Language: fr\\n\"\n"
             "\"X-Lumaro-Codepage: windows-1252\\n\"\n\n" +
                 PoEntryText("sdxBtnOK", "OK", "Bien"));
  // C4 99 is "ę" in UTF-8, but windows-1252 defines both bytes too, as "Ä" and "™". Undefined
  // bytes alone therefore cannot give away that the file is in another code page.
  const std::string polish = "[ExpPrintingSystem3]\r\nsdxBtnClose=Zamkni\xC4\x99\r\n";
  const std::string german =
      "[ExpPrintingSystem3]\r\nsdxBtnClose=Schlie\xDF"
      "en\r\n";
  WriteBytes(dir / "pl.ini", polish);
  WriteBytes(dir / "de.ini", german);
  // The two rows are mirror images. A UTF-8 file meets a PO file for windows-1252, and a
  // windows-1252 file meets --codepage UTF-8, where 0xDF followed by "e" is no valid sequence.
  const struct {
    const char* Target;
    std::vector<std::string> Extra;
    const char* Err;
  } refused[] = {
      {"pl.ini",
       {},
       "cannot import into \"pl.ini\": line 2: the file is not in WINDOWS-1252, the code page \"fr.po\" "
       "names (give the file's own with --codepage, or convert one of the two first); nothing written"},
      {"de.ini",
       {"--codepage", "UTF-8"},
       "cannot import into \"de.ini\": line 2: the file is not in UTF-8, the code "
       "page given"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args{"import", "fr.po", "-o", c.Target};
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    const TToolRun run = RunTool(args, dir.Path());
    EXPECT_EQ(run.Exit, 1) << Describe(run);
    EXPECT_THAT(run.Err, HasSubstr(c.Err));
  }
  EXPECT_EQ(ReadBytes(dir / "pl.ini"), polish);
  EXPECT_EQ(ReadBytes(dir / "de.ini"), german);
  // Here the code pages agree and just the languages differ, fr against de. That gives a warning
  // with exit code 0, and the text is written.
  const TToolRun warned = RunTool({"import", "fr.po", "-o", "de.ini"}, dir.Path());
  EXPECT_EQ(warned.Exit, 0) << Describe(warned);
  EXPECT_EQ(warned.Err, "lumaro-ps3: warning: fr.po is for language fr, but de.ini is named for de\n");
  EXPECT_EQ(ReadBytes(dir / "de.ini"), german + "sdxBtnOK=Bien\r\n");
}

TEST(CliExchange, ImportRefusesATargetTheComponentCannotRead) {
  const TScratchDir dir;
  WriteBytes(dir / "in.po", PoHeader() + PoEntryText("sdxBtnOK", "OK", "Gut"));
  // With a byte-order mark before its section line the target has no section the component would
  // find. Import therefore refuses it and leaves its bytes alone instead of adding texts to it.
  const std::string bom = "\xEF\xBB\xBF[ExpPrintingSystem3]\r\nsdxBtnCancel=Abbrechen\r\n";
  WriteBytes(dir / "bom.ini", bom);
  const TToolRun run = RunTool({"import", "in.po", "-o", "bom.ini"}, dir.Path());
  EXPECT_EQ(run.Exit, 1) << Describe(run);
  EXPECT_THAT(run.Err, HasSubstr("cannot import into \"bom.ini\": the file starts with a UTF-8 byte-order mark"));
  EXPECT_EQ(ReadBytes(dir / "bom.ini"), bom);
}

// The existing output of an import, as strace -y shows the tool using it: the opens that were
// read from, the bytes those reads returned, and any mapping of the file.
struct TReadsOfFile {
  // Opens from which at least one byte was read. An open that reads nothing, like that of the save
  // lock, is not counted.
  int OpensRead = 0;
  std::size_t Bytes = 0;
  int Mapped = 0;
};

TReadsOfFile ReadsOf(const std::string& trace) {
  TReadsOfFile reads;
  // "PID openat(...) = FD</path>", "PID read(FD</path>, ...) = N", "PID mmap(..., FD</path>, ...)".
  const std::regex open(R"(^(\d+) +open(?:at)?\(.*\) = (\d+)<)");
  const std::regex read(R"(^(\d+) +(?:read|pread64|readv|preadv2?)\((\d+)<[^>]*>.*\) = (\d+))");
  std::map<std::string, bool> wasRead;  // by "pid fd", for the open now behind that descriptor
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, open)) {
      // Descriptor numbers are used again after a close. Resetting the mark lets a second open
      // that gets the same number count as a new one.
      wasRead[m[1].str() + " " + m[2].str()] = false;
    } else if (std::regex_search(line, m, read) && m[3].str() != "0") {
      bool& counted = wasRead[m[1].str() + " " + m[2].str()];
      // Counts at the first read after an open. If descriptor 3 is opened, gives 4096 bytes, is
      // opened again and gives 4096 more, the result is two opens and 8192 bytes.
      reads.OpensRead += counted ? 0 : 1;
      counted = true;
      reads.Bytes += std::stoul(m[3].str());
    } else if (line.find(" mmap(") != std::string::npos) {
      // No path is checked, since the trace is limited to the one file by strace's -P.
      ++reads.Mapped;
    }
  }
  return reads;
}

TEST(CliExchange, ImportIntoAnExistingFileReadsItOnceAndMergesIntoThoseBytes) {
  const TScratchDir dir;
  ASSERT_EQ(RunTool({"export", German.string(), "-o", "de.po"}, dir.Path()).Exit, 0);
  std::string po = ReadBytes(dir / "de.po");
  // One text differs from the German file, so the import has a single line to change and the
  // expected file can be made with one replacement.
  ReplaceOnce(po, "msgstr \"Abbrechen\"", "msgstr \"Abbruch\"");
  WriteBytes(dir / "de.po", po);
  const std::string german = ReadBytes(German);
  const fs::path output = fs::absolute(dir / "de.ini");
  WriteBytes(output, german);
  // -y names the file behind each descriptor, -P keeps only the calls on this file. LeakSanitizer
  // cannot run under ptrace, so a sanitizer build of the tool checks no leaks here.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already set are kept and the new one is added after a colon: "a=1" gives
  // "a=1:detect_leaks=0", and with nothing set the colon is left out. The value is passed on by
  // env, which starts strace.
  const std::string asanOptions =
      "ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0";
  // RunTool would start the tool directly, so the command is spelled out. "-s 0" keeps the
  // contents of the file out of the trace, where they could be mistaken for calls.
  const TToolRun run = RunProgram({"env",
                                   asanOptions,
                                   "strace",
                                   "-f",
                                   "-qq",
                                   "-y",
                                   "-s",
                                   "0",
                                   "-e",
                                   "signal=none",
                                   "-e",
                                   "trace=open,openat,read,pread64,readv,preadv,preadv2,mmap",
                                   "-P",
                                   output.string(),
                                   "-o",
                                   "trace.txt",
                                   LUMARO_PS3_TOOL,
                                   "import",
                                   "de.po",
                                   "-o",
                                   output.string()},
                                  dir.Path());
  ASSERT_EQ(run.Exit, 0) << Describe(run);
  std::string expected = german;
  ReplaceOnce(expected, "\r\nsdxBtnCancel=Abbrechen\r\n", "\r\nsdxBtnCancel=Abbruch\r\n");
  EXPECT_EQ(ReadBytes(output), expected);
  const std::string trace = ReadBytes(dir / "trace.txt");
  const TReadsOfFile reads = ReadsOf(trace);
  // The save lock opens the file too, without reading it; exactly one open reads it, from start to end.
  EXPECT_EQ(reads.OpensRead, 1) << trace;
  // Data used through a mapping would not show up as reads, so the other two numbers mean
  // something only if there is none.
  EXPECT_EQ(reads.Mapped, 0) << trace;
  // One open could still read the file twice by seeking back. The total shows that every byte came
  // in once.
  EXPECT_EQ(reads.Bytes, german.size()) << trace;
}

// Converts UTF-8 `text` to `codePage`, as the component reads it from the file.
std::string InCodePage(const std::string& text, const char* codePage) {
  const iconv_t cd = iconv_open(codePage, "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << codePage;
  std::string in = text;
  // Four bytes of room for each input byte are more than the code pages used here need, so iconv
  // does not run out of space.
  std::string out(4 * text.size() + 4, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t fromLeft = in.size();
  std::size_t toLeft = out.size();
  // iconv moves both pointers and lowers both counters as it goes. It returns -1 for a character
  // the code page lacks, which here means an unsuitable text in the test's table.
  EXPECT_NE(iconv(cd, &from, &fromLeft, &to, &toLeft), static_cast<std::size_t>(-1)) << text << " in " << codePage;
  iconv_close(cd);
  // What is left over is cut off: "ä" has 2 bytes, so the buffer has 12; windows-1252 uses 1,
  // toLeft is 11 and the result is 1 byte long.
  out.resize(out.size() - toLeft);
  return out;
}

// polib (Debian's, for the system Python): sets msgstr of each key given after the two paths and
// saves the PO as polib writes it; with no keys, it only reads and saves.
const char* const PolibEdit = R"(import sys, polib
po = polib.pofile(sys.argv[1])
edits = dict(zip(sys.argv[3::2], sys.argv[4::2]))
for entry in po:
    if entry.msgctxt in edits:
        entry.msgstr = edits.pop(entry.msgctxt)
        if "fuzzy" in entry.flags:
            entry.flags.remove("fuzzy")
if edits:
    sys.exit("not in the PO: " + " ".join(edits))
po.save(sys.argv[2])
)";

// The lines of a file, each with its line end's CR.
std::vector<std::string> IniLines(const std::string& ini) {
  std::vector<std::string> lines;
  std::istringstream in(ini);
  // getline cuts at the line feed and leaves the carriage return, so a changed line end counts as
  // a changed line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CliExchange, PolibEditsComeBackExactlyWhereMadeAndAPolibSaveChangesNothing) {
  const struct {
    const char* File;
    const char* CodePage;
    // Line breaks, tabs, quotes and blanks at the edges are the characters that PO and INI files
    // write in different ways. Each text must differ from the shipped one, because the changed
    // lines are counted at the end.
    std::map<std::string, std::string> Edits;  // key: UTF-8 text
  } cases[] = {
      {"de.ini",
       "windows-1252",
       {{"sdxBtnClose", "Schlie\nßen"},
        {"sdxBtnHelp", "Hilfe\tmehr"},
        {"sdxBtnCancel", "  Abbrechen "},
        {"sdxBtnNew", "\"Neu\" \u00e4\u00f6\u00fc"}}},
      {"ru.ini",
       "windows-1251",
       {{"sdxBtnClose", "\u0417\u0430\u043a\u0440\u044b\u0442\u044c\n\u043e\u043a\u043d\u043e"},
        {"sdxBtnHelp", "\u00ab\u0421\u043f\u0440\u0430\u0432\u043a\u0430\u00bb\t\"\u0415\u0449\u0451\""},
        {"sdxBtnCancel", " \u041e\u0442\u043c\u0435\u043d\u0430  "}}},
      {"ja.ini",
       "CP932",
       {{"sdxBtnClose", "\u9589\u3058\u308b\n\uff08\uff38\uff09"},
        {"sdxBtnNew", "\u300c\u65b0\u898f\u300d \"\u4f5c\u6210\""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const fs::path source = German.parent_path() / c.File;
    const TScratchDir dir;
    ASSERT_EQ(RunTool({"export", source.string(), "--codepage", c.CodePage, "-o", "x.po"}, dir.Path()).Exit, 0);
    // With -c Python sets argv[0] to "-c", so the paths are argv[1] and argv[2], and keys and
    // texts alternate from argv[3] on. The script exits with an error if a key is not in the PO
    // file.
    std::vector<std::string> edit{LUMARO_SYSTEM_PYTHON, "-c", PolibEdit, "x.po", "edited.po"};
    for (const auto& [key, text] : c.Edits) edit.insert(edit.end(), {key, text});
    const TToolRun edited = RunProgram(edit, dir.Path());
    ASSERT_EQ(edited.Exit, 0) << Describe(edited);
    const TToolRun saved = RunProgram({LUMARO_SYSTEM_PYTHON, "-c", PolibEdit, "x.po", "saved.po"}, dir.Path());
    ASSERT_EQ(saved.Exit, 0) << Describe(saved);
    // polib wraps and quotes in its own way: the unedited save must change nothing.
    ASSERT_NE(ReadBytes(dir / "saved.po"), ReadBytes(dir / "x.po"));
    const TToolRun same = RunTool({"import", "saved.po", "-o", c.File}, dir.Path());
    ASSERT_EQ(same.Exit, 0) << Describe(same);
    EXPECT_EQ(ReadBytes(dir / c.File), ReadBytes(source));

    // Edge spaces are findings; the texts are written all the same.
    const TToolRun run = RunTool({"import", "edited.po", "-o", "edited.ini"}, dir.Path());
    // 0 and 1 both mean that the file was written; 1 comes from the blanks at the edges of some
    // edited texts. A higher code would be a real error.
    ASSERT_LE(run.Exit, 1) << Describe(run);
    const std::map<std::string, std::string> texts = ComponentTexts(dir / "edited.ini");
    const std::map<std::string, std::string> before = ComponentTexts(source);
    for (const auto& [key, text] : texts) {
      const auto e = c.Edits.find(key);
      // The component gives bytes in the file's code page, so the edited text is converted before
      // it is compared. The unedited texts are already in that form.
      EXPECT_EQ(text, e == c.Edits.end() ? before.at(key) : InCodePage(e->second, c.CodePage)) << key;
    }
    // Every other line is the file's own, byte for byte.
    const std::vector<std::string> was = IniLines(ReadBytes(source));
    const std::vector<std::string> now = IniLines(ReadBytes(dir / "edited.ini"));
    // Lines are compared by index below, so the counts have to agree first. They do only if an
    // edited line break stays inside its line as an escape.
    ASSERT_EQ(now.size(), was.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (now[i] == was[i]) continue;
      ++changed;
      // The key is what stands before the first "=". A changed line whose key was not edited is a
      // failure, and so is, by the count below, an edit that changed no line.
      EXPECT_TRUE(c.Edits.count(now[i].substr(0, now[i].find('=')))) << now[i];
    }
    EXPECT_EQ(changed, c.Edits.size());
  }
}

}  // namespace
