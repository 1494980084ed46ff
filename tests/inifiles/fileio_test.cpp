/*
 * Checks whole-file reading and saving against real files in a scratch folder that each test makes
 * for itself. System calls pass through a replaceable operations object: a test sets up which call
 * is to fail, be cut short or be interrupted, puts the object in force with a scope, and then
 * calls the reader or the writer. A save can end as a new file, as a replacement by rename or as a
 * write in place, and the tests tell these apart by the returned report, the inode and the
 * attributes. After a save they compare the bytes and, in most cases, the folder's listing, where
 * a forgotten temporary file would show. Failures are judged by the exception's class and by the
 * path, reason and file state its message names.
 */
#include "FileIO.h"

#include "FaultyOps.h"
#include "ScratchDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

using Fileio::ReadWholeFile;
using Fileio::WriteWholeFile;
using LumaroTest::ReadBytes;
using LumaroTest::TScratchDir;
using LumaroTest::WriteBytes;
using testing::HasSubstr;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Holds NUL, CR, LF and the bytes above 0x7F, so a copy that stops at a NUL or translates line
// ends shows at once. The counter is an int because a char could not reach 256 to end the loop.
std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

// The mask 07777 keeps setuid, setgid and sticky beside the nine permission bits, which the 02775
// case below needs. stat follows links, so for a link this is the mode of its target.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Use the result for comparison only: the iterator holds a descriptor of its own on the folder
// while it counts, so the number includes it. Two counts taken the same way include it both times,
// and a difference is a real leak.
std::size_t OpenDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Expected reasons come from the same run-time library function and not from fixed wording, so the
// tests do not depend on how the system phrases an error.
std::string Reason(int err) { return Sysutils::SysErrorMessage(err).str(); }

// Returns the text of the E that f throws. An exception of another class is not caught here and
// fails the test in GoogleTest; no exception at all records a failure and gives an empty text, so
// the caller's checks for path and reason fail as well. E has to be named by the caller, while F
// is deduced.
template <class E, class F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message().str();
  }
  ADD_FAILURE() << "no exception of the expected class";
  return {};
}

// The umask belongs to the whole process, so it must be put back even when an ASSERT leaves the
// test early; the destructor does that. umask sets the new mask and returns the previous one in
// the same call, which is what FOld keeps.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : FOld(::umask(mask)) {}
  ~UmaskScope() { ::umask(FOld); }

 private:
  mode_t FOld;
};

TEST(ReadWholeFile, ReturnsEveryByteAndTellsAbsenceApart) {
  TScratchDir dir;
  const std::string path = dir.File("all.bin");
  const std::string bytes = AllBytes() + AllBytes();
  WriteBytes(path, bytes);
  const auto read = ReadWholeFile(path.c_str());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->str(), bytes);

  // An empty file is still a file: the result has a value of no bytes, whereas the absent file
  // below gives no value.
  WriteBytes(path, "");
  ASSERT_TRUE(ReadWholeFile(path.c_str()).has_value());
  EXPECT_EQ(ReadWholeFile(path.c_str())->str(), "");

  EXPECT_FALSE(ReadWholeFile(dir.File("absent.ini").c_str()).has_value());
}

TEST(ReadWholeFile, ResumesShortAndInterruptedReads) {
  TScratchDir dir;
  const std::string path = dir.File("f.bin");
  WriteBytes(path, AllBytes());
  TFaultyOps ops;
  ops.MaxTransfer = 3;
  ops.InterruptFirst = true;
  Fileio::TFileSystemOpsScope scope(ops);
  const auto read = ReadWholeFile(path.c_str());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->str(), AllBytes());
  // 256 bytes at 3 a call take 85 full reads and one of a single byte, and the interrupted call is
  // counted too. A reader that took a short read for the end of the file would stay far below 80.
  EXPECT_GT(ops.Calls[TCall::Read], 80);
}

TEST(ReadWholeFile, DirectoryIsAnOpenErrorNamingThePath) {
  TScratchDir dir;
  const std::string path = dir.File("folder.ini");
  fs::create_directory(path);
  // On Linux a folder can be opened read-only without error, so a successful open does not yet
  // tell it from a file. The caller must still get the open error and not an empty text.
  const std::string msg = MessageOf<Classes::EFOpenError>([&] { (void)ReadWholeFile(path.c_str()); });
  EXPECT_THAT(msg, HasSubstr(path));
  EXPECT_THAT(msg, HasSubstr(Reason(EISDIR)));
}

TEST(ReadWholeFile, ReadErrorIsAnOpenErrorWithTheReason) {
  TScratchDir dir;
  const std::string path = dir.File("f.ini");
  WriteBytes(path, "[a]\r\nb=c\r\n");
  TFaultyOps ops;
  ops.FailKind = TCall::Read;
  ops.FailAt = 1;
  ops.FailErrno = EIO;
  Fileio::TFileSystemOpsScope scope(ops);
  const std::string msg = MessageOf<Classes::EFOpenError>([&] { (void)ReadWholeFile(path.c_str()); });
  EXPECT_THAT(msg, HasSubstr(path));
  EXPECT_THAT(msg, HasSubstr(Reason(EIO)));
}

TEST(ReadWholeFile, UnreadableFileIsAnOpenError) {
  TScratchDir dir;
  const std::string path = dir.File("secret.ini");
  WriteBytes(path, "x");
  TFaultyOps ops;  // the open refused as a mode of 0000 refuses an ordinary user
  ops.FailKind = TCall::Open;
  ops.FailAt = 1;
  ops.FailErrno = EACCES;
  Fileio::TFileSystemOpsScope scope(ops);
  for (auto read : {&ReadWholeFile, &Fileio::ReadFileIfPresent}) {
    // The count starts again for the second reader. Otherwise its first open would be call 2 or
    // later, and the fault set for call 1 would not strike it.
    ops.Calls.clear();
    const std::string msg = MessageOf<Classes::EFOpenError>([&] { (void)read(path.c_str()); });
    EXPECT_THAT(msg, HasSubstr(path));
    EXPECT_THAT(msg, HasSubstr(Reason(EACCES)));
  }
}

// A path at which no file can be reached. ReadFileIfPresent takes all these reasons for absence,
// unlike the refused permission above, which is an error for both readers.
struct TNoFileCase {
  const char* Name;
  std::string Path;  // relative to the test's folder
  int Errno;         // what ReadWholeFile reports
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const TNoFileCase& c, std::ostream* os) { *os << c.Name; }

class PathNamingNoFile : public testing::TestWithParam<TNoFileCase> {};

TEST_P(PathNamingNoFile, IsAbsentForReadFileIfPresentAndAnOpenErrorWithItsReasonOtherwise) {
  TScratchDir dir;
  fs::create_directory(dir.Path() / "folder");
  WriteBytes(dir.File("folder/inside.ini"), "[S]\r\nk=v\r\n");
  WriteBytes(dir.File("plain"), "plain");
  // Each link names the other, so resolving either of them never reaches a file and ends in ELOOP.
  fs::create_symlink("loop2", dir.Path() / "loop1");
  fs::create_symlink("loop1", dir.Path() / "loop2");
  const std::string path = dir.File(GetParam().Path);
  EXPECT_FALSE(Fileio::ReadFileIfPresent(path.c_str()).has_value());
  const std::string msg = MessageOf<Classes::EFOpenError>([&] { (void)ReadWholeFile(path.c_str()); });
  EXPECT_THAT(msg, HasSubstr(path));
  EXPECT_THAT(msg, HasSubstr(Reason(GetParam().Errno)));
}

// The third case has a name of 304 bytes, above the 255 that common Linux file systems allow. The
// lambda turns Name into part of the test's name, so Name may hold only letters, digits and
// underscores and must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, PathNamingNoFile,
                         testing::Values(TNoFileCase{"Folder", "folder", EISDIR},
                                         TNoFileCase{"ThroughAFile", "plain/x.ini", ENOTDIR},
                                         TNoFileCase{"NameTooLong", std::string(300, 'n') + ".ini", ENAMETOOLONG},
                                         TNoFileCase{"LinkLoop", "loop1", ELOOP}),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(WriteWholeFile, WritesNewFileWithUmaskedModeAndLeavesNothingElse) {
  TScratchDir dir;
  // With this mask a new file asked for with 0666 gets 0640: the group loses write and others lose
  // everything.
  UmaskScope mask(027);
  const std::string path = dir.File("new.ini");
  WriteWholeFile(path.c_str(), AllBytes());
  EXPECT_EQ(ReadBytes(path), AllBytes());
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"new.ini"});

  // Saving no bytes over a file with content must leave an empty file, not skip the write and keep
  // the old bytes.
  WriteWholeFile(path.c_str(), "");
  EXPECT_EQ(ReadBytes(path), "");
}

class KeepsPermissionBits : public testing::TestWithParam<mode_t> {};

TEST_P(KeepsPermissionBits, OfTheReplacedFile) {
  TScratchDir dir;
  UmaskScope mask(077);  // must not leak into the replacement
  const std::string path = dir.File("f.ini");
  WriteBytes(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), GetParam()), 0);
  WriteWholeFile(path.c_str(), "new");
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(ModeOf(path), GetParam());
}

// The umask of 077 would turn 0644 and 0604 into 0600, 0751 into 0700 and 02775 into 02700, so
// these four show whether the mode is set explicitly after the file is made. 02775 also asks for
// the setgid bit, which lies outside the nine permission bits.
INSTANTIATE_TEST_SUITE_P(Modes, KeepsPermissionBits, testing::Values(0600, 0644, 0751, 0604, 02775));

TEST(WriteWholeFile, KeepsTheOwnerWhereItMay) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  TScratchDir dir;
  const std::string path = dir.File("f.ini");
  WriteBytes(path, "old");
  // Plain numbers serve as owner and group; the system needs no account of that number to give a
  // file to it.
  ASSERT_EQ(::chown(path.c_str(), 4242, 4343), 0);
  WriteWholeFile(path.c_str(), "new");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
}

TEST(WriteWholeFile, ReplacesTheEndOfALinkChainAndKeepsTheLinks) {
  TScratchDir dir;
  fs::create_directory(dir.Path() / "real");
  fs::create_directory(dir.Path() / "links");
  const std::string target = dir.File("real/settings.ini");
  WriteBytes(target, "old");
  ::chmod(target.c_str(), 0640);
  // links/b -> a (relative, same folder); a -> ../real/settings.ini (relative, other folder);
  // abs -> links/b by absolute path.
  fs::create_symlink("../real/settings.ini", dir.Path() / "links/a");
  fs::create_symlink("a", dir.Path() / "links/b");
  fs::create_symlink(dir.Path() / "links/b", dir.Path() / "abs");

  // The path leads over abs to links/b, from there to links/a and on to real/settings.ini. A
  // relative link counts from the folder that holds it, so resolving "../real/settings.ini" from
  // the scratch folder or the working directory would miss the target.
  WriteWholeFile(dir.File("abs").c_str(), "new");
  EXPECT_EQ(ReadBytes(target), "new");
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(fs::read_symlink(dir.Path() / "links/a"), "../real/settings.ini");
  EXPECT_EQ(fs::read_symlink(dir.Path() / "links/b"), "a");
  EXPECT_EQ(fs::read_symlink(dir.Path() / "abs"), dir.Path() / "links/b");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"abs", "links", "real"}));
  // Both folders are listed because a temporary file could have been left beside the target or
  // beside the links.
  EXPECT_EQ(TScratchDir::EntriesOf(dir.Path() / "real"), std::vector<std::string>{"settings.ini"});
  EXPECT_EQ(TScratchDir::EntriesOf(dir.Path() / "links"), (std::vector<std::string>{"a", "b"}));
}

TEST(WriteWholeFile, PathWithoutFolderUsesTheWorkingDirectory) {
  TScratchDir dir;
  const fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  WriteBytes(dir.File("here.ini"), "old");
  fs::create_symlink("here.ini", dir.Path() / "link");
  // Neither this name nor the target of the link holds a slash, so in both saves the folder has to
  // be taken as the working directory. The second save goes through the link, which is why
  // here.ini ends up with "newer".
  WriteWholeFile("here.ini", "new");
  WriteWholeFile("link", "newer");
  fs::current_path(previous);
  EXPECT_EQ(ReadBytes(dir.File("here.ini")), "newer");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"here.ini", "link"}));
}

TEST(WriteWholeFile, DanglingLinkCreatesTheFileItNames) {
  TScratchDir dir;
  // The target does not exist yet. The save has to create made.ini and leave the link as it is; a
  // rename onto the link's own name would turn link.ini into a plain file.
  fs::create_symlink("made.ini", dir.Path() / "link.ini");
  WriteWholeFile(dir.File("link.ini").c_str(), "made");
  EXPECT_EQ(ReadBytes(dir.File("made.ini")), "made");
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.ini"));
}

TEST(WriteWholeFile, LinkLoopIsACreateError) {
  TScratchDir dir;
  fs::create_symlink("b", dir.Path() / "a");
  fs::create_symlink("a", dir.Path() / "b");
  const std::string path = dir.File("a");
  const std::string msg = MessageOf<Classes::EFCreateError>([&] { WriteWholeFile(path.c_str(), "x"); });
  EXPECT_THAT(msg, HasSubstr(path));
  EXPECT_THAT(msg, HasSubstr(Reason(ELOOP)));
  // The loop must be found before anything is created, so the two links are still all the folder
  // holds.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a", "b"}));
}

TEST(WriteWholeFile, RefusesToReplaceAPipe) {
  TScratchDir dir;
  const std::string path = dir.File("pipe");
  // Opening a pipe for writing blocks while nobody reads it, and a rename would silently put a
  // plain file in its place. The type has to be known before either is tried.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const std::string msg = MessageOf<Classes::EFCreateError>([&] { WriteWholeFile(path.c_str(), "x"); });
  EXPECT_THAT(msg, HasSubstr(path));
  EXPECT_THAT(msg, HasSubstr("not a regular file"));
  EXPECT_TRUE(fs::is_fifo(path));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"pipe"});
}

struct TBadPathCase {
  const char* Name;
  std::string Path;  // relative to the test's folder
  int Errno;
};

void PrintTo(const TBadPathCase& c, std::ostream* os) { *os << c.Name; }

class BadPath : public testing::TestWithParam<TBadPathCase> {};

// The folder and the plain file are in place for all cases, and both are checked afterwards: a
// failed save may not add a file at either level nor alter the file that the path wrongly uses as
// a folder.
TEST_P(BadPath, IsACreateErrorNamingPathAndReasonAndTouchesNothing) {
  TScratchDir dir;
  fs::create_directory(dir.Path() / "folder");
  WriteBytes(dir.File("folder/inside.txt"), "keep");
  WriteBytes(dir.File("plain"), "plain");
  const std::string path = dir.File(GetParam().Path);
  const std::string msg = MessageOf<Classes::EFCreateError>([&] { WriteWholeFile(path.c_str(), "x"); });
  EXPECT_THAT(msg, HasSubstr(path));
  EXPECT_THAT(msg, HasSubstr(Reason(GetParam().Errno)));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder", "plain"}));
  EXPECT_EQ(TScratchDir::EntriesOf(dir.Path() / "folder"), std::vector<std::string>{"inside.txt"});
  EXPECT_EQ(ReadBytes(dir.File("plain")), "plain");
}

// A folder is refused with and without the closing slash, and a missing folder is reported, not
// created.
INSTANTIATE_TEST_SUITE_P(Cases, BadPath,
                         testing::Values(TBadPathCase{"Directory", "folder", EISDIR},
                                         TBadPathCase{"DirectoryWithSlash", "folder/", EISDIR},
                                         TBadPathCase{"MissingFolder", "nowhere/x.ini", ENOENT},
                                         TBadPathCase{"FileAsFolder", "plain/x.ini", ENOTDIR}),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(WriteWholeFile, ResumesShortAndInterruptedWrites) {
  TScratchDir dir;
  const std::string path = dir.File("f.ini");
  WriteBytes(path, "old");
  TFaultyOps ops;
  ops.MaxTransfer = 5;
  ops.InterruptFirst = true;
  Fileio::TFileSystemOpsScope scope(ops);
  WriteWholeFile(path.c_str(), AllBytes());
  EXPECT_EQ(ReadBytes(path), AllBytes());
  // 256 bytes at 5 a call need 52 writes, and the interrupted one is counted as well, so 256 / 5 =
  // 51 is a lower bound that a correct save clears.
  EXPECT_GE(ops.Calls[TCall::Write], 256 / 5);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f.ini"});
}

// Real gather writes, each cut to at most Cap bytes (a cut that may end inside any piece), the
// first one interrupted.
class TCappedGatherOps : public Fileio::TFileSystemOps {
 public:
  explicit TCappedGatherOps(std::size_t cap) : FCap(cap) {}
  // The number of pieces handed over in each call, the interrupted one included; the test holds
  // these numbers against the limit of writev.
  std::vector<int> PiecesPerCall;
  ssize_t WriteV(int fd, const struct iovec* pieces, int count) override {
    PiecesPerCall.push_back(count);
    // The call was noted just above, so a size of 1 means this is the first one. Nothing has been
    // written, and the writer must offer the same pieces again.
    if (PiecesPerCall.size() == 1) {
      errno = EINTR;
      return -1;
    }
    // A shortened copy of the list is written, so the caller's pieces stay as they were. With a
    // cap of 4 and the pieces "abc", "" and "defghij", the copy takes 3, 0 and 1 bytes and room
    // falls to 0; the next call then has to go on at "efghij", in the middle of a piece.
    std::vector<struct iovec> cut;
    std::size_t room = FCap;
    for (int i = 0; i < count && room > 0; ++i) {
      cut.push_back({pieces[i].iov_base, std::min(pieces[i].iov_len, room)});
      room -= cut.back().iov_len;
    }
    // The system's own writev does the work and returns the bytes written. It refuses a list
    // longer than its limit with EINVAL, so with no cap too long a list fails the save by itself.
    return ::writev(fd, cut.data(), static_cast<int>(cut.size()));
  }

 private:
  std::size_t FCap;
};

struct TPiecesCase {
  const char* Name;
  std::vector<std::string> Pieces;
  // The most bytes one call may write; SIZE_MAX leaves the calls whole.
  std::size_t Cap;
};

class WritesPieces : public testing::TestWithParam<TPiecesCase> {};

TEST_P(WritesPieces, AsTheirBytesOneAfterAnother) {
  const TPiecesCase& c = GetParam();
  TScratchDir dir;
  const std::string path = dir.File("f.ini");
  WriteBytes(path, "old");
  // The views point into the strings of the test parameter, which live longer than the save; a
  // temporary copy of the pieces would leave them dangling.
  std::vector<std::string_view> views(c.Pieces.begin(), c.Pieces.end());
  std::string joined;
  for (const std::string& piece : c.Pieces) joined += piece;
  TCappedGatherOps ops(c.Cap);
  {
    Fileio::TFileSystemOpsScope scope(ops);
    Fileio::WriteWholeFile(path.c_str(), std::span<const std::string_view>(views));
  }
  EXPECT_EQ(ReadBytes(path), joined);
  for (const int count : ops.PiecesPerCall) EXPECT_LE(count, 1024) << "more pieces than writev takes";
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f.ini"});
}

// Lengths run 0, 1, 2, 3 and start again while the letter moves on through the alphabet: "", "b",
// "cc", "ddd", "", "f". Neighbours differ, so a piece that is dropped, repeated or swapped changes
// the joined text, and every fourth piece is empty.
std::vector<std::string> ManyPieces(std::size_t n) {
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < n; ++i) pieces.push_back(std::string(i % 4, static_cast<char>('a' + i % 26)));
  return pieces;
}

// 2500 pieces do not fit the 1024 of one call and need at least three. They hold 625 * 6 = 3750
// bytes, so the cap of 7 forces 536 calls or more, with cuts falling inside pieces and between
// them.
INSTANTIATE_TEST_SUITE_P(
    Cases, WritesPieces,
    testing::Values(TPiecesCase{"EmptyPiecesBetween", {"", "[s]\r\n", "", "k=v\r\n", ""}, SIZE_MAX},
                    TPiecesCase{"CutsInsideAndAcrossPieces", {"abc", "", "defghij", "k", "lmnopqrstu"}, 4},
                    TPiecesCase{"MorePiecesThanOneCallTakes", ManyPieces(2500), SIZE_MAX},
                    TPiecesCase{"ManyPiecesCut", ManyPieces(2500), 7},
                    TPiecesCase{"OnlyEmptyPieces", {"", "", ""}, SIZE_MAX}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST(WriteWholeFile, FolderThatCannotSyncCountsAsSynced) {
  TScratchDir dir;
  const std::string path = dir.File("f.ini");
  TFaultyOps ops;
  ops.FailKind = TCall::FsyncDir;
  ops.FailAt = 1;
  // EINVAL is what fsync gives for a descriptor that does not support syncing, so there is nothing
  // to wait for. An EIO from the same call is a real failure and is reported, as the test of every
  // failing call shows.
  ops.FailErrno = EINVAL;
  Fileio::TFileSystemOpsScope scope(ops);
  WriteWholeFile(path.c_str(), "new");
  EXPECT_EQ(ReadBytes(path), "new");
}

// A folder the caller may write but not read cannot be opened for its sync; the file system's
// sync makes the rename durable instead, and the save succeeds.
TEST(WriteWholeFile, FolderThatCannotBeOpenedIsSyncedThroughItsFileSystem) {
  TScratchDir dir;
  const std::string path = dir.File("f.ini");
  TFaultyOps ops;
  ops.FailKind = TCall::Open;
  ops.FailAt = 2;  // the folder to lock, then the folder to make the file in and to sync
  ops.FailErrno = EACCES;
  Fileio::TFileSystemOpsScope scope(ops);
  EXPECT_EQ(WriteWholeFile(path.c_str(), "new").Way, Fileio::TSaveWay::Created);
  EXPECT_EQ(ReadBytes(path), "new");
  // Without a descriptor for the folder its own fsync cannot be tried; one sync of the file system
  // stands in for it.
  EXPECT_EQ(ops.Calls[TCall::SyncFs], 1);
  EXPECT_EQ(ops.Calls[TCall::FsyncDir], 0);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f.ini"});
}

// Every call of a save by rename, failed in turn: before the rename the old file is untouched;
// after it (the folder's sync) the new content is in place and the error says it is not known to
// be durable; a close after the data's fsync loses nothing and is no error, nor is a folder that
// cannot be opened. Never a temporary
// file or a descriptor left.
TEST(WriteWholeFile, EveryFailingCallOfAReplacementEndsAsDocumented) {
  TScratchDir dir;
  WriteBytes(dir.File("neighbour.txt"), "n");
  const std::string path = dir.File("f.ini");
  // \xE4 and \xFC are single bytes that are not valid UTF-8, and the new text holds a NUL. The s
  // suffix keeps the full length, where a plain literal would end at that NUL.
  const std::string oldBytes = "[old]\r\nkey=old value \xE4\r\n"s;
  const std::string newBytes = "[new]\r\nkey=new value \xFC\0\r\nmore=1\r\n"s;
  const std::vector<std::string> entries{"f.ini", "neighbour.txt"};

  // A first save without faults counts how often each kind of call occurs; the loops below then
  // fail each of those calls once. The numbers fit only while both use the same content and the
  // same MaxTransfer.
  TFaultyOps counting;
  counting.MaxTransfer = 7;  // several write calls to fail one by one
  WriteBytes(path, oldBytes);
  {
    Fileio::TFileSystemOpsScope scope(counting);
    WriteWholeFile(path.c_str(), newBytes);
  }
  ASSERT_EQ(ReadBytes(path), newBytes);
  // The new content has 33 bytes, which at 7 a call makes four full writes and one of 5 bytes.
  ASSERT_GE(counting.Calls[TCall::Write], 5);
  ASSERT_EQ(counting.Calls[TCall::Rename], 1);
  ASSERT_EQ(counting.Calls[TCall::FsyncDir], 1);
  // Durability order: the data is synced before the rename, the folder after it.
  const auto& seq = counting.Sequence;
  // Gives the position just after the last call of a kind: base() of a reverse iterator points one
  // past the element found. For Open, Write, Fsync the result for Write is 2. A kind that does not
  // occur gives 0, and since all results are shifted by the same one, they can be compared
  // directly.
  auto last = [&](TCall c) { return std::find(seq.rbegin(), seq.rend(), c).base() - seq.begin(); };
  EXPECT_EQ(seq.front(), TCall::Open);
  EXPECT_LT(last(TCall::Write), last(TCall::Fsync));
  EXPECT_LT(last(TCall::Fsync), last(TCall::Rename));
  EXPECT_LT(last(TCall::Rename), last(TCall::FsyncDir));

  for (TCall kind : {TCall::Open, TCall::Write, TCall::Fsync, TCall::Close, TCall::Rename, TCall::FsyncDir}) {
    ASSERT_GE(counting.Calls[kind], 1) << CallName(kind);
    for (int n = 1; n <= counting.Calls[kind]; ++n) {
      SCOPED_TRACE(std::string(CallName(kind)) + " call " + std::to_string(n) + " of " +
                   std::to_string(counting.Calls[kind]));
      // A round that fails after the rename leaves the new content behind, so each round has to
      // start from the old bytes again.
      WriteBytes(path, oldBytes);
      TFaultyOps ops;
      ops.MaxTransfer = counting.MaxTransfer;
      ops.FailKind = kind;
      ops.FailAt = n;
      ops.FailErrno = kind == TCall::Write ? ENOSPC : EIO;
      // Stays empty when no exception comes, which is exactly what the harmless cases require.
      std::string msg;
      const std::size_t descriptors = OpenDescriptors();
      {
        Fileio::TFileSystemOpsScope scope(ops);
        try {
          WriteWholeFile(path.c_str(), newBytes);
        } catch (const Classes::EFCreateError& e) {
          msg = e.Message().str();
        }
      }
      // The flag is set only when the real rename has succeeded, so a rename that is itself made
      // to fail counts as before it, and the old bytes are expected.
      const bool afterRename = ops.RenameDone;
      // A folder that cannot be opened is synced through its file system instead.
      const bool harmless = kind == TCall::Close || (kind == TCall::Open && afterRename);
      if (harmless) {
        EXPECT_EQ(msg, "");
      } else {
        EXPECT_THAT(msg, HasSubstr(path));
        EXPECT_THAT(msg, HasSubstr(Reason(ops.FailErrno)));
        EXPECT_THAT(msg, HasSubstr(afterRename ? "the new content is in place but not known to be durable"
                                               : "the file was not changed"));
      }
      EXPECT_EQ(ReadBytes(path), afterRename ? newBytes : oldBytes);
      EXPECT_EQ(dir.Entries(), entries);
      EXPECT_EQ(OpenDescriptors(), descriptors) << "a descriptor was left open";
    }
  }
}

using TXattrs = std::map<std::string, std::string>;

// Every extended attribute of the file at `path` (POSIX ACLs included), as root sees them.
TXattrs XattrsOf(const std::string& path) {
  TXattrs all;
  // 65536 bytes is the most Linux returns for a list of names and for one value, so a single call
  // with this buffer is enough.
  std::string names(65536, '\0');
  const ssize_t size = ::listxattr(path.c_str(), names.data(), names.size());
  EXPECT_GE(size, 0) << path;
  // A failed call returns -1, which as an unsigned size would be enormous. It is taken as 0: the
  // expectation above has already recorded the failure and the loop finds no names.
  names.resize(static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
  // The names lie one after another, each ended by a NUL. For "user.a" and "user.b" the loop
  // stands at 0 and 7 and ends at 14, the size of the list.
  for (std::size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    std::string value(65536, '\0');
    const ssize_t n = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    EXPECT_GE(n, 0) << name;
    value.resize(static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    all[name] = value;
    at += name.size() + 1;
  }
  return all;
}

// ASSERT needs a function that returns void, and it leaves only this function: the caller runs on
// after a failed command, with the test marked as failed. The command goes through the shell, so
// callers put paths in single quotes.
void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// The output goes through a file beside the one examined, which is removed again so that later
// folder listings do not see it. The header would name the file and its owner; without it the text
// holds nothing but the entries.
std::string AclOf(const std::string& path) {
  const std::string out = path + ".acl";
  Shell("getfacl --omit-header --absolute-names '" + path + "' > '" + out + "'");
  std::string acl = ReadBytes(out);
  fs::remove(out);
  return acl;
}

// The return type needs the word struct, because stat is also the name of a function.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(WriteWholeFile, ReplacementKeepsAclAndExtendedAttributes) {
  TScratchDir dir;
  const std::string path = dir.File("f.ini");
  WriteBytes(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  Shell("setfacl -m u:65533:rw,g:65532:r '" + path + "'");
  // The value is 12 bytes long with a NUL after the tenth, so a copy that treats values as C
  // strings would lose its end.
  ASSERT_EQ(::setxattr(path.c_str(), "user.origin", "translator\0x", 12, 0), 0);
  const TXattrs before = XattrsOf(path);
  // If the file system dropped the ACL, the comparisons after the save would hold without proving
  // anything, so the test stops here.
  ASSERT_TRUE(before.count("system.posix_acl_access")) << "the file system keeps no ACLs here";
  const std::string acl = AclOf(path);
  // The replacement is made while the old file still exists, so the two cannot share an inode
  // number; an unchanged number would mean a write in place.
  const ino_t inode = StatOf(path).st_ino;
  const mode_t mode = ModeOf(path);  // the ACL's mask is the group bits

  EXPECT_EQ(WriteWholeFile(path.c_str(), "new").Way, Fileio::TSaveWay::Replaced);
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_NE(StatOf(path).st_ino, inode) << "not replaced, so this proves nothing of the replacement";
  EXPECT_EQ(XattrsOf(path), before);
  EXPECT_EQ(AclOf(path), acl);
  EXPECT_EQ(ModeOf(path), mode);
}

// The folder's default ACL reaches the temporary file; the file it replaces had none, so the
// replacement must not have one either.
TEST(WriteWholeFile, ReplacementDropsWhatTheFolderWouldAdd) {
  TScratchDir dir;
  const std::string path = dir.File("f.ini");
  WriteBytes(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  // A default ACL is passed on to files created after it is set. f.ini already exists and stays
  // without it, whereas a temporary file made in this folder starts out with the entry.
  Shell("setfacl -d -m u:65533:rwx '" + dir.Path().string() + "'");
  const TXattrs before = XattrsOf(path);
  WriteWholeFile(path.c_str(), "new");
  EXPECT_EQ(XattrsOf(path), before);
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f.ini"});
}

TEST(WriteWholeFile, FileWithOtherLinksIsSplitFromThemAndTheReportSaysSo) {
  TScratchDir dir;
  const std::string path = dir.File("f.ini");
  WriteBytes(path, "old");
  fs::create_hard_link(path, dir.Path() / "second.ini");
  fs::create_hard_link(path, dir.Path() / "third.ini");
  Fileio::TSaveWatch watch;
  // The file has three names, so two others remain beside the one saved. The rename moves only
  // this name to the new content; the other two go on sharing the old file, whose link count falls
  // from 3 to 2.
  const Fileio::TSaveReport report = WriteWholeFile(path.c_str(), "new");
  EXPECT_EQ(report.Way, Fileio::TSaveWay::Replaced);
  EXPECT_EQ(report.OtherLinks, 2u);
  ASSERT_EQ(watch.Reports().size(), 1u);
  EXPECT_EQ(watch.Reports()[0].OtherLinks, 2u);
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(ReadBytes(dir.File("second.ini")), "old");
  EXPECT_EQ(StatOf(dir.File("second.ini")).st_nlink, 2u);
  EXPECT_EQ(StatOf(path).st_nlink, 1u);
}

TEST(WriteWholeFile, WatchesNestAndOnlyTheInnermostCollects) {
  TScratchDir dir;
  Fileio::TSaveWatch outer;
  {
    Fileio::TSaveWatch inner;
    WriteWholeFile(dir.File("a").c_str(), "a");
    EXPECT_EQ(inner.Reports().size(), 1u);
  }
  WriteWholeFile(dir.File("a").c_str(), "b");
  ASSERT_EQ(outer.Reports().size(), 1u);
  // The first save created the file and went to the inner watch. That the single report here says
  // Replaced shows it belongs to the second save.
  EXPECT_EQ(outer.Reports()[0].Way, Fileio::TSaveWay::Replaced);
}

// Where the replacement cannot take on the old file's identity (an attribute the caller may not
// set, another owner), the file is written in place: same file, same links, same attributes.
TEST(WriteWholeFile, IdentityThatCannotBeCopiedMeansInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  for (TCall refused : {TCall::SetXattr, TCall::SetOwner}) {
    SCOPED_TRACE(CallName(refused));
    TScratchDir dir;
    const std::string path = dir.File("f.ini");
    // The old text has 27 bytes and the new one 3, so a write in place that forgot to cut the file
    // would leave the old tail behind.
    WriteBytes(path, "old and longer than the new");
    fs::create_hard_link(path, dir.Path() / "link.ini");
    // The attribute and the foreign owner give the save something to copy, so that it reaches the
    // call that is refused.
    ASSERT_EQ(::setxattr(path.c_str(), "user.origin", "x", 1, 0), 0);
    ASSERT_EQ(::chown(path.c_str(), 65533, 65533), 0);
    const TXattrs attrs = XattrsOf(path);
    const ino_t inode = StatOf(path).st_ino;
    TFaultyOps ops;
    ops.FailKind = refused;
    ops.FailAt = 1;
    ops.FailErrno = EPERM;
    {
      Fileio::TFileSystemOpsScope scope(ops);
      EXPECT_EQ(WriteWholeFile(path.c_str(), "new").Way, Fileio::TSaveWay::InPlace);
    }
    // One refusal is enough: the save turns to writing in place and does not try the call again.
    EXPECT_EQ(ops.Calls[refused], 1);
    // The content is read through the other name, which shows it only if the shared file itself
    // was written.
    EXPECT_EQ(ReadBytes(dir.File("link.ini")), "new");
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(StatOf(path).st_uid, 65533u);
    EXPECT_EQ(XattrsOf(path), attrs);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"f.ini", "link.ini"}));
  }
}

// A file bind-mounted over the name (as containers mount one file) refuses the rename with
// EBUSY, though it may be written: the save goes in place. Here the rename refused as a mount
// point refuses it; with root, below, a real bind mount.
TEST(WriteWholeFile, RenameRefusedAsAtAMountPointMeansInPlace) {
  TScratchDir dir;
  const std::string path = dir.File("f.ini");
  WriteBytes(path, "old and longer than the new");
  const ino_t inode = StatOf(path).st_ino;
  TFaultyOps ops;
  // The rename comes after the new content has been written to the temporary file, so turning to a
  // write in place here also means removing that file.
  ops.FailKind = TCall::Rename;
  ops.FailAt = 1;
  ops.FailErrno = EBUSY;
  {
    Fileio::TFileSystemOpsScope scope(ops);
    EXPECT_EQ(WriteWholeFile(path.c_str(), "new").Way, Fileio::TSaveWay::InPlace);
  }
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f.ini"}) << "the temporary file was left";
}

TEST(WriteWholeFile, BindMountedFileIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may bind-mount a file";
  TScratchDir dir;
  const std::string source = dir.File("source.ini"), path = dir.File("mounted.ini");
  WriteBytes(source, "[ExpPrintingSystem3]\r\nsdxBtnOK=Alt\r\n");
  WriteBytes(path, "covered");
  // From here until the unmount the path shows the inode of source.ini, and the file with
  // "covered" lies hidden beneath it.
  ASSERT_EQ(::mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
  std::string error;
  // Starts as a value the check below rejects, so a save that throws cannot pass for one made in
  // place.
  Fileio::TSaveWay way = Fileio::TSaveWay::Created;
  // The exception's text is kept for later because the mount has to go first: a test left early
  // would leave the path mounted, and a mount point cannot simply be deleted with its folder.
  try {
    way = WriteWholeFile(path.c_str(), "[ExpPrintingSystem3]\r\nsdxBtnOK=Neu\r\n").Way;
  } catch (const Classes::EFCreateError& e) {
    error = e.Message().str();
  }
  // Must be read before the unmount; afterwards the same path gives "covered" again.
  const std::string seen = ReadBytes(path);
  ASSERT_EQ(::umount2(path.c_str(), MNT_DETACH), 0) << std::strerror(errno);
  EXPECT_EQ(error, "");
  EXPECT_EQ(way, Fileio::TSaveWay::InPlace);
  EXPECT_EQ(seen, "[ExpPrintingSystem3]\r\nsdxBtnOK=Neu\r\n");
  EXPECT_EQ(ReadBytes(source), seen) << "the mounted file is the one written";
  EXPECT_EQ(ReadBytes(path), "covered");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"mounted.ini", "source.ini"})) << "a temporary file was left";
}

// Content and State are checked together: what the message claims about the file has to agree with
// the bytes found in it.
struct TInPlaceFault {
  const char* Name;
  TCall Kind;
  int At;
  bool Onward;  // every call of the kind from At on fails: the writing back too
  int Errno;
  const char* Content;  // "old" or "mixed": what the file must hold afterwards
  const char* State;    // what the message must say of it
};

void PrintTo(const TInPlaceFault& c, std::ostream* os) { *os << c.Name; }

class InPlaceFault : public testing::TestWithParam<TInPlaceFault> {};

TEST_P(InPlaceFault, EndsInTheStateItsMessageNames) {
  const TInPlaceFault& c = GetParam();
  TScratchDir dir;
  const std::string path = dir.File("f.ini");
  // At 1000 bytes a transfer the new content takes three writes, and the file must then shrink
  // from 5000 to 3000 bytes. A fault at the third write therefore strikes when 2000 bytes have
  // already been overwritten.
  const std::string oldBytes(5000, 'o'), newBytes(3000, 'n');
  WriteBytes(path, oldBytes);
  TFaultyOps ops;
  // No temporary file can be made, so the save has to go in place, where the old content is at
  // risk while the new one is written.
  ops.DenyCreate = true;  // a folder the caller may not add files to
  ops.MaxTransfer = 1000;
  ops.FailKind = c.Kind;
  ops.FailAt = c.At;
  ops.FailOnward = c.Onward;
  ops.FailErrno = c.Errno;
  const std::size_t descriptors = OpenDescriptors();
  std::string msg;
  {
    Fileio::TFileSystemOpsScope scope(ops);
    msg = MessageOf<Classes::EFCreateError>([&] { WriteWholeFile(path.c_str(), newBytes); });
  }
  EXPECT_THAT(msg, HasSubstr(path));
  EXPECT_THAT(msg, HasSubstr(Reason(c.Errno)));
  EXPECT_THAT(msg, HasSubstr(c.State));
  const std::string now = ReadBytes(path);
  if (std::string(c.Content) == "old")
    EXPECT_EQ(now, oldBytes);
  else
    EXPECT_TRUE(now != oldBytes && now != newBytes) << "the message says the file holds neither";
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f.ini"});
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// Writing back uses writes too. A fault that strikes once lets it through, and the file ends as it
// was; with Onward set from write 2, the first 1000 bytes are new, the restoring write fails as
// well, and old bytes follow the new ones. A fault before or at the first write has altered
// nothing, so its message speaks of an unchanged file.
INSTANTIATE_TEST_SUITE_P(
    Cases, InPlaceFault,
    testing::Values(
        TInPlaceFault{"FullDiskFoundByTheReservation", TCall::Reserve, 1, false, ENOSPC, "old",
                      "the file was not changed"},
        TInPlaceFault{"OldContentUnreadable", TCall::Read, 1, false, EIO, "old", "the file was not changed"},
        TInPlaceFault{"FirstWrite", TCall::Write, 1, false, ENOSPC, "old", "the file was not changed"},
        TInPlaceFault{"ThirdWrite", TCall::Write, 3, false, ENOSPC, "old", "the old content was written back"},
        TInPlaceFault{"Truncate", TCall::Truncate, 1, false, EIO, "old", "the old content was written back"},
        TInPlaceFault{"Fsync", TCall::Fsync, 1, false, EIO, "old", "the old content was written back"},
        TInPlaceFault{"WritingBackFailsToo", TCall::Write, 2, true, EIO, "mixed",
                      "the file holds neither its old nor its new content"}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST(WriteWholeFile, ReservationTheFileSystemCannotMakeIsNoError) {
  TScratchDir dir;
  const std::string path = dir.File("f.ini");
  // The new text has 11 bytes against 3, so the file grows and there is space to reserve.
  WriteBytes(path, "old");
  TFaultyOps ops;
  ops.DenyCreate = true;
  ops.FailKind = TCall::Reserve;
  ops.FailAt = 1;
  // This error says that the file system does not offer reservations, not that space is lacking.
  // The save goes on without one, whereas ENOSPC from the same call stops it before the first
  // write.
  ops.FailErrno = EOPNOTSUPP;
  Fileio::TFileSystemOpsScope scope(ops);
  EXPECT_EQ(WriteWholeFile(path.c_str(), "new content").Way, Fileio::TSaveWay::InPlace);
  EXPECT_EQ(ReadBytes(path), "new content");
}

// A name as long as the file system allows: the temporary name must not be longer.
// A path a few bytes short of PATH_MAX with a short name, where the temporary file's path would
// be too long: made and replaced relative to its folder.
TEST(WriteWholeFile, PathNearPathMaxSaves) {
  TScratchDir dir;
  std::string folder = dir.Path().string();
  while (folder.size() < PATH_MAX - 200) folder += "/" + std::string(180, 'd');
  // The six bytes of "/x.ini" and the slash before this name are taken off the 4090. The loop adds
  // 181 bytes at a time and stops between 3896 and 4076, given a PATH_MAX of 4096 and a short
  // scratch path, so this name gets 7 to 187 letters: at least one, and within the usual limit for
  // a name.
  folder += "/" + std::string(4090 - 6 - folder.size() - 1, 'e');  // the path: 4090 bytes
  fs::create_directories(folder);
  const std::string path = folder + "/x.ini";
  ASSERT_EQ(path.size(), 4090u);
  EXPECT_EQ(WriteWholeFile(path.c_str(), "first").Way, Fileio::TSaveWay::Created);
  EXPECT_EQ(WriteWholeFile(path.c_str(), "second").Way, Fileio::TSaveWay::Replaced);
  EXPECT_EQ(ReadWholeFile(path.c_str()), std::optional<System::AnsiString>("second"));
  EXPECT_EQ(TScratchDir::EntriesOf(folder), std::vector<std::string>{"x.ini"});
}

TEST(WriteWholeFile, NameAtTheFileSystemsLimitSaves) {
  TScratchDir dir;
  const long limit = ::pathconf(dir.Path().c_str(), _PC_NAME_MAX);
  // pathconf gives -1 for an error or for no fixed limit. This check stops the test before such a
  // value is turned into a huge unsigned length.
  ASSERT_GT(limit, 20);
  const std::string name(static_cast<std::size_t>(limit), 'n');
  const std::string path = dir.File(name);
  EXPECT_EQ(WriteWholeFile(path.c_str(), "one").Way, Fileio::TSaveWay::Created);
  EXPECT_EQ(WriteWholeFile(path.c_str(), "two").Way, Fileio::TSaveWay::Replaced);
  EXPECT_EQ(ReadBytes(path), "two");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{name});
}

}  // namespace
