/*
 * Checks how TLumaroPrintSys3 loads and saves its texts, through strings, real files and device
 * nodes. Most tests fill components through the member pointers of CatalogueEntries, send them
 * through a save and a load, and compare the full list that Texts returns, so that a change in a
 * text no one expected to move shows up too. Failure tests look at three things: the exception,
 * the message with the path, and that the component holds no document afterwards. Files are
 * written in a scratch folder of each test; fixtures are loaded in place or copied there before a
 * save.
 */
#include "Classes.h"
#include "ComponentInternals.h"
#include "Dxpsres.h"
#include "FileIO.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "PlatformRecorder.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Lumaroprintsys3;
namespace fs = std::filesystem;

namespace {

using LumaroTest::ReadBytes;
using LumaroTest::WriteBytes;

// The data root comes from the macro LUMARO_TEST_DATA, which the build has to define. The result
// points into the shared data folder, so a test that saves must work on a copy.
fs::path Fixture(const char* name) { return fs::path(LUMARO_TEST_DATA) / "translation" / name; }

// Reads every text through its member pointer in catalogue order. Two equal lists therefore mean
// equal texts at every position, and a failed comparison points to the index of the entry that
// differs.
std::vector<std::string> Texts(const TLumaroPrintSys3& c) {
  std::vector<std::string> out;
  for (const TCatalogueEntry& e : CatalogueEntries()) out.push_back((c.*e.Text).str());
  return out;
}

class TranslationTest : public ::testing::Test {
 protected:
  LumaroTest::TScratchDir Scratch;
  // Initialised from Scratch, so it has to stay declared after it: members are built in the order
  // of their declaration.
  const fs::path Dir = Scratch.Path();
  // A member of the fixture, so it exists before the component of a test does and outlives it.
  LumaroTest::TPlatformRecorder Recorder;
};

TEST_F(TranslationTest, SaveToStringOfANewComponentIsTheSectionWithEveryDefaultInOrder) {
  TLumaroPrintSys3 c(nullptr);
  const std::string text = c.SaveToString().str();
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  // getline cuts at the line feed and leaves the carriage return in place, so each expected line
  // ends in "\r". This also pins the line ends that are written.
  EXPECT_EQ(line, "[ExpPrintingSystem3]\r");
  for (const TCatalogueEntry& e : CatalogueEntries()) {
    ASSERT_TRUE(std::getline(lines, line)) << e.Property;
    const std::string& value = (c.*e.Text).str();
    // Only a text without line breaks and without blanks at its ends can be expected after the
    // equals sign as it stands. For the others just the start of the line is compared. The test
    // for empty comes before front() and back(), which need at least one character.
    const bool plain = value.find_first_of("\r\n") == std::string::npos && !value.empty() && value.front() != ' ' &&
                       value.back() != ' ';
    if (plain)
      EXPECT_EQ(line, std::string(e.IniKey) + "=" + value + "\r");
    else
      EXPECT_EQ(line.rfind(std::string(e.IniKey) + "=", 0), 0u) << line;
  }
  // No line may be left after the last entry. A value written over two lines would shift the lines
  // that follow and fail here or in the loop.
  EXPECT_FALSE(std::getline(lines, line));
  // The loop takes its keys from the catalogue itself, so a wrong key there would go unseen. This
  // one is spelled out by hand.
  EXPECT_NE(text.find("\r\nsdxDataToPrintDoesnotExist="), std::string::npos);
  EXPECT_FALSE(LumaroTest::HoldsDocument(c));
}

TEST_F(TranslationTest, EveryTextComesBackFromASaveAndALoadByteForByte) {
  TLumaroPrintSys3 a(nullptr);
  const auto entries = CatalogueEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string t;
    // Six kinds of text take turns over the catalogue, each with something an INI line could lose:
    // control and high bytes, outer blanks, line breaks, quotes, and characters with a meaning in
    // INI files.
    switch (i % 6) {
      case 0:
        // Entry 0 gives NUL, "x", NUL; entry 6 gives the bytes 6, "x", 42. Bytes at both ends are
        // the ones that trimming or a C string would drop.
        t = std::string(1, static_cast<char>(i % 256)) + "x" + static_cast<char>((i * 7) % 256);
        break;
      case 1:
        t = "Copy of ";
        break;
      case 2:
        t = "  both ends  ";
        break;
      case 3:
        // Written as it stands, this text would open another section and add a key to it, and the
        // rest of the catalogue would land under [Other].
        t = "x\r\n[Other]\r\ny=1";
        break;
      case 4:
        t = "\"quoted\"";
        break;
      default:
        t = "back\\slash \\n not a break; = ; #";
        break;
    }
    a.*entries[i].Text = t;
  }
  a.BtnOK = "";
  // The length is passed because the literal begins with NUL: without it the string would end
  // before its first byte.
  a.GigaBytes = std::string("\0\xff\r", 3);
  // Appends all 256 byte values in order to the text the loop gave BtnCancel, so one value holds
  // every byte there is.
  for (int byte = 0; byte < 256; ++byte) a.BtnCancel += std::string(1, static_cast<char>(byte));

  const fs::path file = Dir / "all.ini";
  a.SaveToFile(file.string());
  TLumaroPrintSys3 viaFile(nullptr), viaString(nullptr);
  viaFile.LoadFromFile(file.string());
  viaString.LoadFromString(a.SaveToString());
  EXPECT_EQ(Texts(viaFile), Texts(a));
  EXPECT_EQ(Texts(viaString), Texts(a));
}

// A load writes each text over the one before, whatever its length or quoting was.
TEST_F(TranslationTest, LoadOverEarlierTextsLeavesNothingOfThem) {
  TLumaroPrintSys3 longer(nullptr), shorter(nullptr);
  const auto entries = CatalogueEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Lengths run from 20 to 79, and every second text ends in a line break. In `shorter` every
    // third text is in quotes, so the two sets differ in length and form in changing combinations.
    longer.*entries[i].Text = std::string(20 + i % 60, 'L') + (i % 2 ? "\r\n" : "");  // quoted when it holds a break
    shorter.*entries[i].Text = i % 3 ? "s" : "\"q\"";
  }
  const fs::path longFile = Dir / "long.ini", shortFile = Dir / "short.ini";
  longer.SaveToFile(longFile.string());
  shorter.SaveToFile(shortFile.string());
  TLumaroPrintSys3 c(nullptr);
  // The first round goes from the defaults to long and then short texts; the second also loads the
  // long texts over the short ones.
  for (int round = 0; round < 2; ++round) {
    c.LoadFromFile(longFile.string());
    EXPECT_EQ(Texts(c), Texts(longer)) << round;
    c.LoadFromFile(shortFile.string());
    EXPECT_EQ(Texts(c), Texts(shorter)) << round;
  }
}

TEST_F(TranslationTest, LoadingChangesOnlyTheTextsOfKeysPresent) {
  struct TCase {
    const char* Fixture;
    std::vector<std::pair<AnsiString TLumaroPrintSys3::*, std::string>> Changed;
  };
  const TCase cases[] = {
      {"empty-btnok.ini", {{&TLumaroPrintSys3::BtnOK, ""}}},
      {"other-section.ini", {}},
      {"foreign.ini", {{&TLumaroPrintSys3::BtnOK, "Jawohl"}, {&TLumaroPrintSys3::BtnCancel, "Abbrechen"}}},
  };
  for (const TCase& k : cases) {
    TLumaroPrintSys3 fresh(nullptr), c(nullptr);
    c.LoadFromFile(Fixture(k.Fixture).string());
    for (const auto& [field, value] : k.Changed) {
      EXPECT_EQ(c.*field, value) << k.Fixture;
      // The expected change is made on `fresh` as well. The comparison of all texts below then
      // proves that every text not listed still has its default.
      fresh.*field = value;
    }
    EXPECT_EQ(Texts(c), Texts(fresh)) << k.Fixture;
  }
}

TEST_F(TranslationTest, NothingToReadChangesNoTextAndRaisesNothing) {
  TLumaroPrintSys3 fresh(nullptr), c(nullptr);
  c.LoadFromString("");
  c.LoadFromString("garbage\r\n\x01\x02 no section at all\r\n=\r\n[\r\n");
  c.LoadFromFile((Dir / "no-such-file.ini").string());
  WriteBytes(Dir / "empty.ini", "");
  c.LoadFromFile((Dir / "empty.ini").string());
  EXPECT_EQ(Texts(c), Texts(fresh));
  // Loading a file that does not exist must not create it either.
  EXPECT_FALSE(fs::exists(Dir / "no-such-file.ini"));
}

TEST_F(TranslationTest, LoadingNeverConnectsNorTouchesConnectedOrVersion) {
  TLumaroPrintSys3 c(nullptr);
  c.SetConnected(true);
  const AnsiString shown = Dxpsres::ShownText(Dxpsres::sdxBtnOK);
  // Connecting has already made its own entries in the recorder. They are dropped here, so that
  // whatever Sets holds later comes from the two loads.
  Recorder.Clear();
  c.LoadFromFile(Fixture("foreign.ini").string());
  c.LoadFromString("[ExpPrintingSystem3]\r\nsdxBtnHelp=Hilfe\r\n");
  EXPECT_TRUE(Recorder.Sets.empty());
  EXPECT_TRUE(c.Connected());
  EXPECT_EQ(c.Version(), "3.0");
  EXPECT_EQ(Dxpsres::ShownText(Dxpsres::sdxBtnOK), shown);
  // The component is connected already, yet a further Connect is what carries the loaded texts
  // into the library.
  c.Connect();
  EXPECT_EQ(Dxpsres::ShownText(Dxpsres::sdxBtnOK), "Jawohl");
  EXPECT_EQ(Dxpsres::ShownText(Dxpsres::sdxBtnHelp), "Hilfe");
}

TEST_F(TranslationTest, SaveToANewFileWritesTheWholeTranslation) {
  TLumaroPrintSys3 c(nullptr);
  c.BtnOK = "Jawohl";
  const fs::path file = Dir / "new.ini";
  c.SaveToFile(file.string());
  EXPECT_EQ(ReadBytes(file), c.SaveToString().str());
}

TEST_F(TranslationTest, SaveIntoAnExistingFileKeepsEveryForeignByte) {
  const fs::path file = Dir / "foreign.ini";
  fs::copy_file(Fixture("foreign.ini"), file);
  const std::string before = ReadBytes(file);
  TLumaroPrintSys3 c(nullptr);
  c.LoadFromFile(file.string());
  c.BtnOK = "OK!";
  c.SaveToFile(file.string());
  const std::string after = ReadBytes(file);

  // Every line but the changed one is still there, byte for byte and in its order.
  std::size_t at = 0;
  // The line of sdxBtnOK is in none of these blocks, as it is the one that changes. Each search
  // starts where the last match began, so blocks that changed places would not be found.
  for (const char* kept : {"; Translation for the order entry application\r\n[Application]\r\nTitle=Order "
                           "entry\r\nVersion=2\r\n\r\n[ExpPrintingSystem3]\r\n; kept as the translator wrote it\r\n",
                           "sdxNotACatalogueKey=keep me\r\n  sdxBtnCancel  =  Abbrechen\r\n",
                           "[Other]\r\nsdxBtnHelp=not read from here\r\nbinary=\xe4\xdf\x01\xff\r\n"}) {
    const std::size_t found = after.find(kept, at);
    ASSERT_NE(found, std::string::npos) << kept;
    at = found;
  }
  EXPECT_NE(after.find("\r\nsdxBtnOK=OK!\r\n"), std::string::npos);
  TLumaroPrintSys3 back(nullptr);
  back.LoadFromFile(file.string());
  EXPECT_EQ(Texts(back), Texts(c));
  EXPECT_EQ(back.BtnHelp, c.BtnHelp);  // the key under [Other] is still not read

  // The section now holds all 1096 keys; saving the same texts again changes no byte.
  c.SaveToFile(file.string());
  EXPECT_EQ(ReadBytes(file), after);
  EXPECT_GT(after.size(), before.size());
}

TEST_F(TranslationTest, UnreadableFileRaisesBeforeAnyTextChanges) {
  TLumaroPrintSys3 fresh(nullptr), c(nullptr);
  const fs::path file = Dir / "secret.ini";
  WriteBytes(file, "[ExpPrintingSystem3]\r\nsdxBtnOK=Secret\r\n");
  // The file's open refused as its mode would refuse an ordinary user (the tests run as root too).
  struct TDenyingOps : Fileio::TFileSystemOps {
    // Reports failure as open(2) does, with -1 and errno. It refuses every path, so the load
    // cannot reach the file by a second try.
    int Open(int, const char*, int, mode_t) override {
      errno = EACCES;
      return -1;
    }
  } denying;
  try {
    // Declared inside the try block, so the scope ends while the exception unwinds, before the
    // handler and the checks after it run.
    Fileio::TFileSystemOpsScope scope(denying);
    c.LoadFromFile(file.string());
    FAIL() << "no exception";
  } catch (const Classes::EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
  EXPECT_FALSE(LumaroTest::HoldsDocument(c));
  EXPECT_EQ(Texts(c), Texts(fresh));
}

TEST_F(TranslationTest, FailedSaveRaisesWithThePathAndReleasesTheDocument) {
  TLumaroPrintSys3 c(nullptr);
  const fs::path inMissingFolder = Dir / "missing" / "x.ini";
  EXPECT_THROW(c.SaveToFile(inMissingFolder.string()), Classes::EStreamError);
  EXPECT_FALSE(LumaroTest::HoldsDocument(c));
  EXPECT_FALSE(fs::exists(inMissingFolder));

  // The second cause of failure: the target exists but is a folder, which has to survive the
  // attempt.
  const fs::path folder = Dir / "folder.ini";
  fs::create_directory(folder);
  EXPECT_THROW(c.SaveToFile(folder.string()), Classes::EStreamError);
  EXPECT_FALSE(LumaroTest::HoldsDocument(c));
  EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace

namespace {

// Anything there that is no regular file is refused before a byte of it is read: a device would
// be read without end (/dev/zero, /dev/full) and a FIFO with no writer would block for ever.
struct TNotAFile {
  const char* Name;
  // Creates the node in `dir` where one is needed and returns its path; the cases for devices
  // ignore `dir`. A plain function pointer is enough, as the lambdas capture nothing.
  fs::path (*Make)(const fs::path& dir);
};

// GoogleTest finds this by its name and argument types and prints the case by name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const TNotAFile& c, std::ostream* os) { *os << c.Name; }

class NotRegularFile : public ::testing::TestWithParam<TNotAFile> {};

TEST_P(NotRegularFile, IsRefusedByLoadAndSaveBeforeItIsRead) {
  LumaroTest::TScratchDir scratch;
  const fs::path path = GetParam().Make(scratch.Path());
  TLumaroPrintSys3 fresh(nullptr), c(nullptr);
  // Differs from the default, so a load that reset the text would be noticed as well as one that
  // replaced it.
  c.BtnOK = "Jawohl";
  try {
    c.LoadFromFile(path.string());
    ADD_FAILURE() << "the load did not refuse it";
  } catch (const Classes::EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("\"" + path.string() + "\": it is not a regular file"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(c.BtnOK, "Jawohl");
  EXPECT_FALSE(LumaroTest::HoldsDocument(c));
  try {
    c.SaveToFile(path.string());
    ADD_FAILURE() << "the save did not refuse it";
  } catch (const Classes::EFCreateError& e) {
    // The path and the reason are searched for apart, which leaves the words between them open.
    EXPECT_NE(std::string(e.what()).find("\"" + path.string() + "\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(": it is not a regular file; the file was not changed"), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(LumaroTest::HoldsDocument(c));
}

INSTANTIATE_TEST_SUITE_P(Cases, NotRegularFile,
                         ::testing::Values(TNotAFile{"DevZero", [](const fs::path&) { return fs::path("/dev/zero"); }},
                                           TNotAFile{"DevFull", [](const fs::path&) { return fs::path("/dev/full"); }},
                                           TNotAFile{"DevNull", [](const fs::path&) { return fs::path("/dev/null"); }},
                                           TNotAFile{"FifoWithoutWriter",
                                                     [](const fs::path& dir) {
                                                       const fs::path p = dir / "fifo.ini";
                                                       // EXPECT and not ASSERT, because an ASSERT returns
                                                       // without a value and cannot be used in a function
                                                       // that has to return a path.
                                                       EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
                                                       return p;
                                                     }},
                                           TNotAFile{"LinkToADevice",
                                                     [](const fs::path& dir) {
                                                       const fs::path p = dir / "zero.ini";
                                                       // The link lies in an ordinary folder and has an
                                                       // ordinary name, so only a check of its target can
                                                       // tell that it is a device.
                                                       fs::create_symlink("/dev/zero", p);
                                                       return p;
                                                     }}),
                         [](const ::testing::TestParamInfo<TNotAFile>& p) { return std::string(p.param.Name); });

}  // namespace
