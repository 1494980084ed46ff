// lumaro-ps3's inputs and outputs as a user meets them: a translation file on a pipe, a FIFO or
// standard input reads as the file itself does; devices, sockets and endless inputs are refused in
// one line; no command writes over its own input, and none replaces an existing file without
// --force; every message stays one line of UTF-8 whatever the names hold.
#include "Output.h"
#include "ToolRunner.h"
#include "engine/codepage/CodePage.h"
#include "engine/support/Errors.h"
#include "engine/support/Input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using LumaroTest::CliData;
using LumaroTest::ReadBytes;
using LumaroTest::RunTool;
using LumaroTest::SourceDir;
using LumaroTest::TRunOptions;
using LumaroTest::TScratchDir;
using LumaroTest::TToolRun;
using LumaroTest::WriteBytes;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;

std::string German() { return ReadBytes(SourceDir() / "examples" / "translations" / "de.ini"); }

bool ValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = Engine::CodePage::Utf8SequenceAt(text, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

void ExpectOneLine(const TToolRun& run, const std::string& part) {
  EXPECT_THAT(run.Err, StartsWith("lumaro-ps3: "));
  EXPECT_THAT(run.Err, HasSubstr(part));
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  EXPECT_TRUE(ValidUtf8(run.Err)) << run.Err;
}

// The commands that only read their input, with "IN" standing for it: each must give from a pipe
// exactly what it gives from the file.
struct TReadCase {
  const char* Name;
  std::vector<std::string> Args;
};

void PrintTo(const TReadCase& c, std::ostream* os) { *os << c.Name; }

const TReadCase ReadCases[] = {
    {"check", {"check", "IN"}},
    {"check_json", {"check", "--json", "IN"}},
    {"apply", {"apply", "IN", "--dialog", "print"}},
    {"convert", {"convert", "--from", "WINDOWS-1252", "--to", "UTF-8", "IN"}},
    {"form_from_ini", {"form", "--from-ini", "IN"}},
    {"update_to_stdout", {"update", "IN", "-o", "-"}},
};

std::vector<std::string> With(std::vector<std::string> args, const std::string& in) {
  for (std::string& a : args)
    if (a == "IN") a = in;
  return args;
}

// The file's name appears in some reports: the report on the file, with the name it had elsewhere.
std::string Renamed(std::string text, const std::string& name) {
  for (std::size_t at = 0; (at = text.find("de.ini", at)) != std::string::npos; at += name.size())
    text.replace(at, 6, name);
  return text;
}

class ReadOnceTest : public ::testing::TestWithParam<TReadCase> {};

TEST_P(ReadOnceTest, StandardInputAndAFifoGiveWhatTheFileGives) {
  const TScratchDir dir;
  WriteBytes(dir / "de.ini", German());
  const TToolRun fromFile = RunTool(With(GetParam().Args, "de.ini"), dir.Path());
  ASSERT_EQ(fromFile.Exit, 0) << fromFile.Err;

  TRunOptions piped;
  piped.Input = German();
  const TToolRun fromPipe = RunTool(With(GetParam().Args, "-"), dir.Path(), piped);
  EXPECT_EQ(fromPipe.Exit, 0) << fromPipe.Err;
  EXPECT_EQ(fromPipe.Out, Renamed(fromFile.Out, "-"));

  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = ::open((dir / "fifo").c_str(), O_WRONLY);
    if (fd < 0) return;
    const std::string bytes = German();
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  const TToolRun fromFifo = RunTool(With(GetParam().Args, "fifo"), dir.Path());
  writer.join();
  EXPECT_EQ(fromFifo.Exit, 0) << fromFifo.Err;
  EXPECT_EQ(fromFifo.Out, Renamed(fromFile.Out, "fifo"));
}

INSTANTIATE_TEST_SUITE_P(Cli, ReadOnceTest, ::testing::ValuesIn(ReadCases),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(CliInputs, DevicesSocketsAndNonFilesToReplaceAreRefusedInOneLineBeforeAnyRead) {
  const TScratchDir dir;
  const std::string socketPath = (dir / "sock").string();
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Nobody ever writes to this FIFO: a command that opened it would wait for ever.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  WriteBytes(dir / "de.ini", German());
  ASSERT_EQ(RunTool({"export", "de.ini", "-o", "de.po"}, dir.Path()).Exit, 0);
  struct TCase {
    std::vector<std::string> Args;
    const char* Err;
  };
  const TCase cases[] = {
      // The file an import updates and the target of a pre-translation are read too.
      {{"import", "de.po", "-o", "/dev/zero"}, "\"/dev/zero\": it is a device"},
      {{"import", "de.po", "-o", "fifo"}, "\"fifo\": it is no regular file"},
      {{"pretranslate", "--from", "de.ini", "/dev/zero"}, "\"/dev/zero\": it is a device"},
      {{"check", "/dev/zero"}, "\"/dev/zero\": it is a device"},
      {{"apply", "/dev/urandom"}, "\"/dev/urandom\": it is a device"},
      {{"form", "--from-ini", "/dev/zero"}, "it is a device"},
      {{"convert", "--from", "UTF-16", "--to", "UTF-8", "/dev/zero"}, "it is a device"},
      {{"form", "/dev/zero"}, "it is a device"},
      {{"export", "/dev/zero"}, "it is a device"},
      {{"check", socketPath}, "it is a socket"},
      {{"update", "fifo"}, "\"fifo\": it is no regular file, and this command replaces the file it reads"},
      {{"update", "-"}, "standard input cannot be replaced"},
      {{"update", "/dev/null"}, "it is a device"},
      {{"edit", "fifo"}, "\"fifo\": it is no regular file, and this command replaces the file it reads"},
      {{"edit", "-"}, "standard input cannot be replaced"},
      {{"edit", "/dev/null"}, "it is a device"},
      {{"edit", socketPath}, "it is a socket"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args[0] + " " + c.Args.back());
    const TToolRun run = RunTool(c.Args, dir.Path());
    EXPECT_EQ(run.Exit, 2);
    ExpectOneLine(run, c.Err);
    EXPECT_EQ(run.Out, "");
  }
  ::close(sock);
}

TEST(CliInputs, AnEndlessStandardInputStopsAtTheSizeLimit) {
  TRunOptions zeros;
  zeros.InputPath = "/dev/zero";
  const TToolRun run = RunTool({"check", "-"}, CliData(), zeros);
  EXPECT_EQ(run.Exit, 2);
  ExpectOneLine(run, "cannot read \"-\": it holds more than 256 MiB");
}

TEST(CliOutputs, NoCommandWritesOverItsOwnInputWhateverTheName) {
  const TScratchDir dir;
  const std::string ini = German();
  WriteBytes(dir / "x.ini", ini);
  ASSERT_EQ(::link((dir / "x.ini").c_str(), (dir / "hard.ini").c_str()), 0);
  fs::create_symlink("x.ini", dir / "soft.ini");
  WriteBytes(dir / "other.ini", ini);
  ASSERT_EQ(RunTool({"export", "x.ini", "-o", "x.po"}, dir.Path()).Exit, 0);
  const std::string po = ReadBytes(dir / "x.po");
  ASSERT_EQ(::link((dir / "x.po").c_str(), (dir / "hard.po").c_str()), 0);
  TRunOptions redirected;
  redirected.InputPath = (dir / "x.ini").string();
  struct TCase {
    std::vector<std::string> Args;
    bool FromStandardInput;
  };
  const TCase cases[] = {
      {{"form", "--from-ini", "x.ini", "-o", "x.ini"}, false},
      {{"form", "--from-ini", "x.ini", "-o", "hard.ini", "--force"}, false},
      {{"form", "--from-ini", "soft.ini", "-o", "x.ini", "--force"}, false},
      {{"convert", "--from", "WINDOWS-1252", "--to", "UTF-8", "x.ini", "-o", "soft.ini", "--force"}, false},
      {{"update", "x.ini", "-o", "hard.ini", "--force"}, false},
      {{"update", "-", "-o", "x.ini", "--force"}, true},
      {{"export", "x.ini", "-o", "x.ini", "--force"}, false},
      {{"export", "x.ini", "--merge", "x.po", "-o", "soft.ini", "--force"}, false},
      // An import updates the file it writes into, never the file it imports.
      {{"import", "x.po", "-o", "x.po"}, false},
      {{"import", "hard.po", "-o", "x.po"}, false},
      {{"pretranslate", "--from", "x.ini", "t.ini", "-o", "hard.ini", "--force"}, false},
      {{"pretranslate", "--from", "other.ini", "soft.ini", "-o", "x.ini", "--force"}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args[0] + " " + c.Args[1] + " ... " + c.Args[c.Args.size() - (c.Args.back() == "--force" ? 2 : 1)]);
    const TToolRun run = RunTool(c.Args, dir.Path(), c.FromStandardInput ? redirected : TRunOptions{});
    EXPECT_EQ(run.Exit, 2);
    ExpectOneLine(run, "itself; write the result to another file");
    EXPECT_EQ(ReadBytes(dir / "x.ini"), ini);
    EXPECT_EQ(ReadBytes(dir / "x.po"), po);
  }
  EXPECT_EQ(fs::hard_link_count(dir / "x.ini"), 2u);
  EXPECT_EQ(fs::hard_link_count(dir / "x.po"), 2u);
}

TEST(CliOutputs, AnExistingFileIsReplacedOnlyWithForce) {
  const std::string de = (SourceDir() / "examples" / "translations" / "de.ini").string();
  const std::vector<std::vector<std::string>> commands = {
      {"template", "-o", "out"},
      {"convert", "--from", "WINDOWS-1252", "--to", "UTF-8", de, "-o", "out"},
      {"form", "--from-ini", de, "-o", "out"},
      {"update", de, "-o", "out"},
      {"export", de, "-o", "out"},
      {"export", "--template", "--format", "xliff", "-o", "out"},
      {"pretranslate", "--from", de, "fr.ini", "-o", "out"},
  };
  // The PO header's dates, the same in every run.
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    const TScratchDir dir;
    WriteBytes(dir / "out", "mine\n");
    const TToolRun refused = RunTool(args, dir.Path());
    EXPECT_EQ(refused.Exit, 2);
    ExpectOneLine(refused, "\"out\": the file exists (");
    EXPECT_THAT(refused.Err, HasSubstr("--force replaces it)"));
    EXPECT_EQ(ReadBytes(dir / "out"), "mine\n");

    std::vector<std::string> forced = args;
    forced.push_back("--force");
    const TToolRun replaced = RunTool(forced, dir.Path());
    EXPECT_EQ(replaced.Exit, 0) << replaced.Err;
    EXPECT_NE(ReadBytes(dir / "out"), "mine\n");

    // "-o -" is standard output, and then no file is looked at.
    std::vector<std::string> toOut = args;
    *std::find(toOut.begin(), toOut.end(), "out") = "-";
    const TToolRun shown = RunTool(toOut, dir.Path());
    EXPECT_EQ(shown.Exit, 0) << shown.Err;
    EXPECT_EQ(shown.Out, ReadBytes(dir / "out"));
  }
  ::unsetenv("SOURCE_DATE_EPOCH");
}

TEST(CliOutputs, AnImportUpdatesTheFileItWasGivenWithoutForce) {
  const TScratchDir dir;
  WriteBytes(dir / "in.po",
             "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\nmsgctxt "
             "\"sdxBtnOK\"\nmsgid \"OK\"\nmsgstr \"Gut\"\n");
  WriteBytes(dir / "t.ini", "; mine\r\n[ExpPrintingSystem3]\r\nsdxBtnCancel=Abbrechen\r\n");
  const TToolRun run = RunTool({"import", "in.po", "-o", "t.ini"}, dir.Path());
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(ReadBytes(dir / "t.ini"), "; mine\r\n[ExpPrintingSystem3]\r\nsdxBtnCancel=Abbrechen\r\nsdxBtnOK=Gut\r\n");
  // The help says so.
  const TToolRun help = RunTool({"import", "--help"}, dir.Path());
  EXPECT_THAT(help.Out, HasSubstr("updated in place without --force"));
}

TEST(CliUpdate, DryRunAndOutputLeaveTheFileAsItWas) {
  const TScratchDir dir;
  const std::string before = ReadBytes(CliData() / "update-foreign.ini");
  WriteBytes(dir / "t.ini", before);
  const TToolRun dry = RunTool({"update", "t.ini", "--dry-run"}, dir.Path());
  EXPECT_EQ(dry.Exit, 0) << dry.Err;
  EXPECT_EQ(dry.Out, "t.ini: 1093 missing keys would be added, 3 kept (nothing written)\n");
  EXPECT_EQ(ReadBytes(dir / "t.ini"), before);

  const TToolRun elsewhere = RunTool({"update", "t.ini", "-o", "new.ini"}, dir.Path());
  EXPECT_EQ(elsewhere.Exit, 0) << elsewhere.Err;
  EXPECT_EQ(elsewhere.Out, "new.ini: 1093 missing keys added, 3 kept\n");
  EXPECT_EQ(ReadBytes(dir / "t.ini"), before);

  // The same bytes as updating the file in place.
  ASSERT_EQ(RunTool({"update", "t.ini"}, dir.Path()).Exit, 0);
  EXPECT_EQ(ReadBytes(dir / "new.ini"), ReadBytes(dir / "t.ini"));

  // To standard output, the summary moves to standard error.
  TRunOptions piped;
  piped.Input = before;
  const TToolRun streamed = RunTool({"update", "-", "-o", "-"}, dir.Path(), piped);
  EXPECT_EQ(streamed.Exit, 0);
  EXPECT_EQ(streamed.Out, ReadBytes(dir / "t.ini"));
  EXPECT_EQ(streamed.Err, "-: 1093 missing keys added, 3 kept\n");
}

TEST(CliOutputs, ExchangeResultsOnStandardOutputCarryNoReportLines) {
  const TScratchDir dir;
  WriteBytes(dir / "de.ini", German());
  ASSERT_EQ(RunTool({"export", "de.ini", "-o", "de.po"}, dir.Path()).Exit, 0);

  const TToolRun imported = RunTool({"import", "de.po", "-o", "-"}, dir.Path());
  EXPECT_EQ(imported.Exit, 0);
  EXPECT_EQ(imported.Out, German());
  EXPECT_NE(imported.Err.find("997 texts imported in WINDOWS-1252; 99 untranslated written as the library's text"),
            std::string::npos)
      << imported.Err;

  const TToolRun filled = RunTool({"pretranslate", "--from", "de.ini", "de-CH.ini", "-o", "-"}, dir.Path());
  EXPECT_EQ(filled.Exit, 0);
  EXPECT_EQ(filled.Out.find("pre-translated"), std::string::npos) << "a report line in the PO";
  EXPECT_EQ(filled.Out.rfind("msgid \"\"\n", 0), 0u) << filled.Out.substr(0, 80);
  EXPECT_NE(filled.Err.find("pre-translated from de.ini"), std::string::npos) << filled.Err;
}

TEST(CliApply, AFileOfWhichNothingIsReadIsRefusedWithExit1) {
  const TScratchDir dir;
  WriteBytes(dir / "missing-section.ini", ReadBytes(CliData() / "missing-section.ini"));
  WriteBytes(dir / "unknown-keys.ini", "[ExpPrintingSystem3]\r\nsdxBtnOkay=Gut\r\n");
  for (const char* fixture : {"missing-section.ini", "unknown-keys.ini"}) {
    SCOPED_TRACE(fixture);
    const TToolRun run = RunTool({"apply", fixture}, dir.Path());
    EXPECT_EQ(run.Exit, 1);
    ExpectOneLine(run, std::string("cannot apply \"") + fixture + "\": the component would read none of its texts");
    EXPECT_EQ(run.Out, "");
  }
}

// A file in another encoding than the 8-bit code page it is read in is warned about by every command
// that loads it, in one line, and read in its own, the command is quiet.
struct TWarnedCase {
  std::string File;
  const char* Says;      // in the warning
  const char* Ending;    // of the warning
  const char* CodePage;  // that quiets it
  bool Exports;          // export takes it (it refuses bytes the code page leaves undefined)
};

void PrintTo(const TWarnedCase& c, std::ostream* os) { *os << c.File; }

class CliEncodingWarning : public ::testing::TestWithParam<TWarnedCase> {};

TEST_P(CliEncodingWarning, IsGivenByEveryCommandThatLoadsTheFile) {
  const TWarnedCase& c = GetParam();
  const TScratchDir dir;
  // Under a name that names no language, the file is read in windows-1252 (ja.ini itself in CP932).
  const std::string file = (dir.Path() / ("windows-" + fs::path(c.File).filename().string())).string();
  fs::copy_file(c.File, file);
  std::vector<std::vector<std::string>> commands = {
      {"apply", file, "--dialog", "print"},
      {"update", file, "--dry-run"},
      {"form", "--from-ini", file},
  };
  if (c.Exports) commands.push_back({"export", file});
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    const TToolRun warned = RunTool(args, dir.Path());
    EXPECT_EQ(warned.Exit, 0) << warned.Err;
    EXPECT_THAT(warned.Err, StartsWith("lumaro-ps3: warning: "));
    EXPECT_THAT(warned.Err, HasSubstr(c.Says));
    EXPECT_THAT(warned.Err, EndsWith(c.Ending));
    EXPECT_EQ(std::count(warned.Err.begin(), warned.Err.end(), '\n'), 1);

    std::vector<std::string> own = args;
    own.insert(own.end(), {"--codepage", c.CodePage});
    const TToolRun quiet = RunTool(own, dir.Path());
    EXPECT_EQ(quiet.Exit, 0) << quiet.Err;
    EXPECT_EQ(quiet.Err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, CliEncodingWarning,
    ::testing::Values(TWarnedCase{(CliData() / "utf8-in-cp1252.ini").string(), "looks like UTF-8",
                                  "(or, if the file is meant to be UTF-8, give --codepage UTF-8)\n", "UTF-8", true},
                      // Never the advice to convert a double-byte file from UTF-8.
                      TWarnedCase{(SourceDir() / "examples" / "translations" / "ja.ini").string(),
                                  "ja.ini:4: looks like a double-byte code page: ",
                                  ": give the file's code page, e.g. --codepage CP932 or --codepage CP936\n", "CP932",
                                  false}));

// convert lists every character the target lacks, with its place, and writes nothing; a character
// whose bytes would read back as another counts as lacking.
struct TLackingCase {
  const char* To;
  const char* Input;  // UTF-8
  const char* Err;
};

void PrintTo(const TLackingCase& c, std::ostream* os) { *os << c.To; }

class CliConvertLacking : public ::testing::TestWithParam<TLackingCase> {};

TEST_P(CliConvertLacking, ListsEveryCharacterTheTargetLacksAndWritesNothing) {
  const TLackingCase& c = GetParam();
  const TScratchDir dir;
  WriteBytes(dir / "in.ini", c.Input);
  const TToolRun run = RunTool({"convert", "--from", "UTF-8", "--to", c.To, "in.ini", "-o", "out.ini"}, dir.Path());
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err, c.Err);
  EXPECT_FALSE(fs::exists(dir / "out.ini"));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, CliConvertLacking,
    ::testing::Values(
        TLackingCase{"WINDOWS-1252",
                     "[ExpPrintingSystem3]\r\nsdxBtnClose=Zamkni\xC4\x99\r\nsdxBtnOK=\xC5\xBC"
                     "e \xC5\xBC\r\n",
                     "lumaro-ps3: in.ini: line 2, column 19, key sdxBtnClose: \"\xC4\x99\" (U+0119) has no equivalent "
                     "in WINDOWS-1252\n"
                     "lumaro-ps3: in.ini: line 3, column 10, key sdxBtnOK: \"\xC5\xBC\" (U+017C) has no equivalent in "
                     "WINDOWS-1252\n"
                     "lumaro-ps3: in.ini: line 3, column 13, key sdxBtnOK: \"\xC5\xBC\" (U+017C) has no equivalent in "
                     "WINDOWS-1252\n"
                     "lumaro-ps3: cannot convert \"in.ini\" from UTF-8 to WINDOWS-1252: 3 characters have no "
                     "equivalent in WINDOWS-1252; nothing written\n"},
        // U+301C and U+00A5: CP932 has bytes for them, which it reads back as U+FF5E and '\'.
        TLackingCase{"CP932",
                     "[ExpPrintingSystem3]\r\nsdxBtnClose=\xE9\x96\x89\xE3\x81\x98\xE3\x82\x8B\xE3\x80\x9C\r\n"
                     "sdxBtnOK=OK \xC2\xA5"
                     "1\r\n",
                     "lumaro-ps3: in.ini: line 2, column 16, key sdxBtnClose: \"\xE3\x80\x9C\" (U+301C) has no "
                     "equivalent in CP932\n"
                     "lumaro-ps3: in.ini: line 3, column 13, key sdxBtnOK: \"\xC2\xA5\" (U+00A5) has no equivalent in "
                     "CP932\n"
                     "lumaro-ps3: cannot convert \"in.ini\" from UTF-8 to CP932: 2 characters have no equivalent in "
                     "CP932; nothing written\n"}));

TEST(CliEncoding, EveryCommandRefusesACodePageThatWouldLoseTextsInOneLine) {
  const TScratchDir dir;
  const std::string de = (SourceDir() / "examples" / "translations" / "de.ini").string();
  WriteBytes(dir / "in.po",
             "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\nX-Lumaro-Codepage: "
             "UTF-16\\n\"\n\nmsgctxt \"sdxBtnOK\"\nmsgid \"OK\"\nmsgstr \"Gut\"\n");
  WriteBytes(dir / "plain.po",
             "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\nmsgctxt "
             "\"sdxBtnOK\"\nmsgid \"OK\"\nmsgstr \"Gut\"\n");
  const char* const wide = "cannot be a translation file's: it does not write ASCII as ASCII";
  const char* const options = "iconv's conversion options (//TRANSLIT, //IGNORE) would change or drop texts";
  const struct {
    std::vector<std::string> Args;
    const char* Err;
  } cases[] = {
      {{"check", de, "--codepage", "UTF-16"}, wide},
      {{"check", de, "--codepage", "UCS-2"}, wide},
      {{"apply", de, "--codepage", "UTF-32"}, wide},
      {{"preview", de, "--codepage", "UTF-16LE", "-o", "out"}, wide},
      {{"update", de, "--codepage", "UTF-16", "-o", "out"}, wide},
      {{"form", "--from-ini", de, "--codepage", "UTF-16", "-o", "out"}, wide},
      {{"export", de, "--codepage", "UTF-16", "-o", "out"}, wide},
      {{"pretranslate", "--from", de, "x.ini", "--codepage", "UTF-16", "-o", "out"}, wide},
      {{"import", "plain.po", "--codepage", "UTF-16", "-o", "out"}, wide},
      {{"import", "in.po", "-o", "out"}, wide},
      {{"convert", "--from", "WINDOWS-1252", "--to", "UTF-16", de, "-o", "out"}, wide},
      {{"import", "plain.po", "--codepage", "WINDOWS-1252//TRANSLIT", "-o", "out"}, options},
      {{"convert", "--from", "UTF-8", "--to", "WINDOWS-1252//IGNORE", de, "-o", "out"}, options},
      {{"convert", "--from", "WINDOWS-1252//IGNORE", "--to", "UTF-8", de, "-o", "out"}, options},
      {{"check", de, "--codepage", "WINDOWS-1252//TRANSLIT"}, options},
      {{"export", de, "--codepage", "ISO-8859-1//IGNORE", "-o", "out"}, options},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[0] + " " + c.Args[c.Args.size() - (c.Args[c.Args.size() - 2] == "-o" ? 3 : 1)]);
    const TToolRun run = RunTool(c.Args, dir.Path());
    EXPECT_EQ(run.Exit, 2);
    ExpectOneLine(run, c.Err);
    EXPECT_EQ(run.Out, "");
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

// Into a code page, a character that comes back as another is refused as one the code page lacks:
// glibc's CP932 writes U+301C WAVE DASH as the bytes it reads back as U+FF5E, U+00A5 as '\'.
struct TEncodeCase {
  const char* To;
  std::string Text;            // UTF-8
  std::size_t FailOffset;      // the byte of `Text` where its first refused character starts; npos: none
  const char* Back = nullptr;  // what the accepted start reads back as, when not itself
};

void PrintTo(const TEncodeCase& c, std::ostream* os) { *os << c.To << " " << c.Text; }

class EncodeTest : public ::testing::TestWithParam<TEncodeCase> {};

TEST_P(EncodeTest, RefusesWhatWouldComeBackChangedAndKeepsWhatComesBefore) {
  const TEncodeCase& c = GetParam();
  Engine::CodePage::TConverter encode("UTF-8", c.To);
  std::string out = "kept";
  const Engine::CodePage::TConverter::TResult r = encode.Run(c.Text, out);
  const bool refused = c.FailOffset != std::string::npos;
  EXPECT_EQ(r.Ok, !refused);
  EXPECT_FALSE(r.Incomplete);
  const std::size_t done = refused ? c.FailOffset : c.Text.size();
  if (refused) {
    EXPECT_EQ(r.FailOffset, c.FailOffset);
  }
  // What was written is the conversion of the accepted start, and reads back as exactly that.
  Engine::CodePage::TConverter decode(c.To, "UTF-8");
  std::string back;
  ASSERT_TRUE(decode.Run(std::string_view(out).substr(4), back).Ok);
  EXPECT_EQ(back, c.Back ? std::string(c.Back) : c.Text.substr(0, done));
  EXPECT_TRUE(out.starts_with("kept"));
}

const TEncodeCase EncodeCases[] = {
    {"CP932", "OK\xE3\x80\x9C", 2},  // U+301C WAVE DASH, read back as U+FF5E
    {"CP932",
     "1\xE2\x88\x92"
     "2",
     1},                           // U+2212 MINUS SIGN, as U+FF0D
    {"CP932", "\xE2\x80\x94", 0},  // U+2014 EM DASH, as U+2015
    {"CP932", "\xE2\x80\x96", 0},  // U+2016, as U+2225
    {"CP932",
     "\xC2\xA5"
     "100",
     0},                               // U+00A5 YEN SIGN, as a backslash
    {"CP932", "a\xE2\x80\xBE", 1},     // U+203E OVERLINE, as a tilde
    {"CP932", "\xC2\xA2\xC2\xAC", 0},  // U+00A2, U+00AC: as U+FFE0, U+FFE2
    {"CP932", "\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xB3\xE3\x82\xBB\xE3\x83\xAB", std::string::npos},  // キャンセル
    {"CP932", "\xEF\xBD\x9E\xEF\xBC\x8D\xE2\x80\x95", std::string::npos},  // U+FF5E, U+FF0D, U+2015 themselves
    {"CP932", "\xE5\x8D\xB0\xE5\x88\xB7\xE2\x82\xAC", 6},  // 印刷€: € is no CP932 character at all
    {"CP936", "\xE7\xA1\xAE\xE5\xAE\x9A\xE3\x80\x81", std::string::npos},  // 确定、
    {"WINDOWS-1250",
     "Zamkni\xC4\x99te \xE2\x80\x9E"
     "a\xE2\x80\x9D",
     std::string::npos},
    {"WINDOWS-1251",
     "\xD0\x9F\xD0\xB5\xD1\x87\xD0\xB0\xD1\x82\xD1\x8C \xC2\xAB"
     "x\xC2\xBB",
     std::string::npos},
    {"WINDOWS-1252", "Zamkni\xC4\x99te", 6},
    // CP1258 writes e U+0301 as e and its combining mark, and reads them back composed: the same text.
    {"CP1258", "Vi\xC3\xAA\xCC\xA3t e\xCC\x81", std::string::npos, "Vi\xE1\xBB\x87t \xC3\xA9"},
    {"CP1258", "e\xCC\x81\xE2\x80\xBE", 3, "\xC3\xA9"},  // U+203E has no equivalent at all  // lacking, as before
};

INSTANTIATE_TEST_SUITE_P(CodePages, EncodeTest, ::testing::ValuesIn(EncodeCases));

TEST(CliImport, ACharacterThatWouldComeBackChangedIsRefusedWithItsKeyAndNothingIsWritten) {
  const TScratchDir dir;
  const std::string japanese = (SourceDir() / "examples" / "translations" / "ja.ini").string();
  ASSERT_EQ(RunTool({"export", japanese, "--codepage", "CP932", "-o", "ja.po"}, dir.Path()).Exit, 0);
  std::string po = ReadBytes(dir / "ja.po");
  const std::string cancel = "msgstr \"\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xB3\xE3\x82\xBB\xE3\x83\xAB\"";  // キャンセル
  const std::size_t at = po.find(cancel);
  ASSERT_NE(at, std::string::npos);
  const TToolRun clean = RunTool({"import", "ja.po", "--codepage", "CP932", "-o", "same.ini"}, dir.Path());
  ASSERT_EQ(clean.Exit, 0) << clean.Err;
  EXPECT_EQ(ReadBytes(dir / "same.ini"), ReadBytes(japanese));

  po.insert(at + cancel.size() - 1, "\xE3\x80\x9C");  // キャンセル〜
  WriteBytes(dir / "ja.po", po);
  const TToolRun run = RunTool({"import", "ja.po", "--codepage", "CP932", "-o", "ja.ini"}, dir.Path());
  EXPECT_EQ(run.Exit, 1);
  EXPECT_THAT(run.Err, StartsWith("lumaro-ps3: cannot import \"ja.po\": line "));
  EXPECT_THAT(run.Err, EndsWith(", key sdxBtnCancel: \"\xE3\x80\x9C\" (U+301C) (character 6 of the text) has no "
                                "equivalent in CP932; nothing written\n"));
  EXPECT_FALSE(fs::exists(dir / "ja.ini"));
}

// What no command would read back is not written: one byte over the input limit is refused,
// the file as it was; the limit itself is written.
TEST(CliOutputs, MoreThanTheInputLimitIsRefusedAndNothingWritten) {
  const TScratchDir dir;
  const std::string path = (dir / "big.ini").string();
  WriteBytes(path, "old");
  std::string bytes(Engine::Input::MaxInputBytes + 1, 'x');
  try {
    Cli::WriteOutput(path, bytes);
    ADD_FAILURE() << "nothing refused";
  } catch (const Engine::Errors::EToolError& e) {
    EXPECT_EQ(e.ExitCode(), 1);
    EXPECT_EQ(std::string(e.what()), "cannot write \"" + path +
                                         "\": it would hold 268435457 bytes, more than the 256 "
                                         "MiB any lumaro-ps3 command reads; nothing was written");
  }
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"big.ini"});
  bytes.pop_back();
  Cli::WriteOutput(path, bytes);
  EXPECT_EQ(Engine::Input::ReadInput(path).Bytes.size(), Engine::Input::MaxInputBytes);
}

TEST(CliMessages, NamesWithControlCharactersAndUndecodableBytesStayOnOneLine) {
  const TScratchDir dir;
  const TToolRun missing = RunTool({"check", "a\nb\x1B[31m\xFF.ini"}, dir.Path());
  EXPECT_EQ(missing.Exit, 2);
  ExpectOneLine(missing, "cannot open file \"a\\nb\\x1B[31m\\xFF.ini\": No such file or directory");

  const TToolRun badArgument = RunTool({"check", "--codepage", "\x1B]0;x\a", "clean.ini"}, CliData());
  EXPECT_EQ(badArgument.Exit, 2);
  ExpectOneLine(badArgument, "\\x1B]0;x\\x07");
  EXPECT_THAT(badArgument.Err, Not(HasSubstr("\x1B")));

  const TToolRun unknownCommand = RunTool({"fr\xC2\x9B"
                                           "1m"},
                                          dir.Path());
  EXPECT_EQ(unknownCommand.Exit, 2);
  ExpectOneLine(unknownCommand, "unknown command \"fr\\u009B1m\"");

  // The library's own save errors name the file the same way.
  const TToolRun save = RunTool({"template", "-o", "no\ndir/x\x1B[2J\xFF.ini"}, dir.Path());
  EXPECT_EQ(save.Exit, 1);
  ExpectOneLine(save,
                "Cannot write file \"no\\ndir/x\\x1B[2J\\xFF.ini\": cannot create a temporary file in "
                "\"no\\ndir\": No such file or directory; no file was made");
  EXPECT_TRUE(ValidUtf8(save.Err));
}

TEST(CliMessages, CheckJsonOfAFileWithANonUtf8NameIsValidJson) {
  const TScratchDir dir;
  WriteBytes(dir / "de\xFF\n.ini", ReadBytes(CliData() / "clean.ini"));
  const TToolRun run = RunTool({"check", "--json", "de\xFF\n.ini"}, dir.Path());
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_TRUE(ValidUtf8(run.Out));
  EXPECT_THAT(run.Out, HasSubstr("\n  \"file\": \"de\\\\xFF\\\\n.ini\",\n"));
  const TToolRun text = RunTool({"check", "de\xFF\n.ini"}, dir.Path());
  EXPECT_THAT(text.Out, StartsWith("de\\xFF\\n.ini: 1096 texts: "));
  EXPECT_TRUE(ValidUtf8(text.Out));
  // A code page name glibc's iconv takes though it holds a byte of no UTF-8 (it reads no further
  // than a '/').
  const TToolRun named = RunTool({"check", "--json", "--codepage", "windows-1252/\xFF", "de\xFF\n.ini"}, dir.Path());
  EXPECT_EQ(named.Exit, 0) << named.Err;
  EXPECT_TRUE(ValidUtf8(named.Out));
  EXPECT_THAT(named.Out, HasSubstr("\n  \"codepage\": \"WINDOWS-1252/\\\\xFF\",\n"));
}

}  // namespace
