#include "FileIO.h"

#include "FaultyOps.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using Fileio::ReadWholeFile;
using Fileio::ReplaceFileAtomically;
using testing::HasSubstr;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::size_t OpenDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

std::string Reason(int err) { return Sysutils::SysErrorMessage(err).str(); }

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

class UmaskScope {
public:
  explicit UmaskScope(mode_t mask) : FOld(::umask(mask)) {}
  ~UmaskScope() { ::umask(FOld); }

private:
  mode_t FOld;
};

TEST(ReadWholeFile, ReturnsEveryByteAndTellsAbsenceApart) {
  TTempDir dir;
  const std::string path = dir.File("all.bin");
  const std::string bytes = AllBytes() + AllBytes();
  WriteBytes(path, bytes);
  const auto read = ReadWholeFile(path.c_str());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->str(), bytes);

  WriteBytes(path, "");
  ASSERT_TRUE(ReadWholeFile(path.c_str()).has_value());
  EXPECT_EQ(ReadWholeFile(path.c_str())->str(), "");

  EXPECT_FALSE(ReadWholeFile(dir.File("absent.ini").c_str()).has_value());
}

TEST(ReadWholeFile, ResumesShortAndInterruptedReads) {
  TTempDir dir;
  const std::string path = dir.File("f.bin");
  WriteBytes(path, AllBytes());
  TFaultyOps ops;
  ops.MaxTransfer = 3;
  ops.InterruptFirst = true;
  Fileio::TFileSystemOpsScope scope(ops);
  const auto read = ReadWholeFile(path.c_str());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->str(), AllBytes());
  EXPECT_GT(ops.Calls[TCall::Read], 80);
}

TEST(ReadWholeFile, DirectoryIsAnOpenErrorNamingThePath) {
  TTempDir dir;
  const std::string path = dir.File("folder.ini");
  fs::create_directory(path);
  const std::string msg = MessageOf<Classes::EFOpenError>([&] { (void)ReadWholeFile(path.c_str()); });
  EXPECT_THAT(msg, HasSubstr(path));
  EXPECT_THAT(msg, HasSubstr(Reason(EISDIR)));
}

TEST(ReadWholeFile, ReadErrorIsAnOpenErrorWithTheReason) {
  TTempDir dir;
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
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  TTempDir dir;
  const std::string path = dir.File("secret.ini");
  WriteBytes(path, "x");
  fs::permissions(path, fs::perms::none);
  const std::string msg = MessageOf<Classes::EFOpenError>([&] { (void)ReadWholeFile(path.c_str()); });
  EXPECT_THAT(msg, HasSubstr(path));
  EXPECT_THAT(msg, HasSubstr(Reason(EACCES)));
}

TEST(ReplaceFileAtomically, WritesNewFileWithUmaskedModeAndLeavesNothingElse) {
  TTempDir dir;
  UmaskScope mask(027);
  const std::string path = dir.File("new.ini");
  ReplaceFileAtomically(path.c_str(), AllBytes());
  EXPECT_EQ(ReadBytes(path), AllBytes());
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"new.ini"});

  ReplaceFileAtomically(path.c_str(), "");
  EXPECT_EQ(ReadBytes(path), "");
}

class KeepsPermissionBits : public testing::TestWithParam<mode_t> {};

TEST_P(KeepsPermissionBits, OfTheReplacedFile) {
  TTempDir dir;
  UmaskScope mask(077);  // must not leak into the replacement
  const std::string path = dir.File("f.ini");
  WriteBytes(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), GetParam()), 0);
  ReplaceFileAtomically(path.c_str(), "new");
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(ModeOf(path), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modes, KeepsPermissionBits, testing::Values(0600, 0644, 0751, 0604, 02775));

TEST(ReplaceFileAtomically, KeepsTheOwnerWhereItMay) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  TTempDir dir;
  const std::string path = dir.File("f.ini");
  WriteBytes(path, "old");
  ASSERT_EQ(::chown(path.c_str(), 4242, 4343), 0);
  ReplaceFileAtomically(path.c_str(), "new");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
}

TEST(ReplaceFileAtomically, ReplacesTheEndOfALinkChainAndKeepsTheLinks) {
  TTempDir dir;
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

  ReplaceFileAtomically(dir.File("abs").c_str(), "new");
  EXPECT_EQ(ReadBytes(target), "new");
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(fs::read_symlink(dir.Path() / "links/a"), "../real/settings.ini");
  EXPECT_EQ(fs::read_symlink(dir.Path() / "links/b"), "a");
  EXPECT_EQ(fs::read_symlink(dir.Path() / "abs"), dir.Path() / "links/b");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"abs", "links", "real"}));
  EXPECT_EQ(TTempDir::EntriesOf(dir.Path() / "real"), std::vector<std::string>{"settings.ini"});
  EXPECT_EQ(TTempDir::EntriesOf(dir.Path() / "links"), (std::vector<std::string>{"a", "b"}));
}

TEST(ReplaceFileAtomically, PathWithoutFolderUsesTheWorkingDirectory) {
  TTempDir dir;
  const fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  WriteBytes(dir.File("here.ini"), "old");
  fs::create_symlink("here.ini", dir.Path() / "link");
  ReplaceFileAtomically("here.ini", "new");
  ReplaceFileAtomically("link", "newer");
  fs::current_path(previous);
  EXPECT_EQ(ReadBytes(dir.File("here.ini")), "newer");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"here.ini", "link"}));
}

TEST(ReplaceFileAtomically, DanglingLinkCreatesTheFileItNames) {
  TTempDir dir;
  fs::create_symlink("made.ini", dir.Path() / "link.ini");
  ReplaceFileAtomically(dir.File("link.ini").c_str(), "made");
  EXPECT_EQ(ReadBytes(dir.File("made.ini")), "made");
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.ini"));
}

TEST(ReplaceFileAtomically, LinkLoopIsACreateError) {
  TTempDir dir;
  fs::create_symlink("b", dir.Path() / "a");
  fs::create_symlink("a", dir.Path() / "b");
  const std::string path = dir.File("a");
  const std::string msg = MessageOf<Classes::EFCreateError>([&] { ReplaceFileAtomically(path.c_str(), "x"); });
  EXPECT_THAT(msg, HasSubstr(path));
  EXPECT_THAT(msg, HasSubstr(Reason(ELOOP)));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a", "b"}));
}

TEST(ReplaceFileAtomically, RefusesToReplaceAPipe) {
  TTempDir dir;
  const std::string path = dir.File("pipe");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const std::string msg = MessageOf<Classes::EFCreateError>([&] { ReplaceFileAtomically(path.c_str(), "x"); });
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

class BadPath : public testing::TestWithParam<TBadPathCase> {};

TEST_P(BadPath, IsACreateErrorNamingPathAndReasonAndTouchesNothing) {
  TTempDir dir;
  fs::create_directory(dir.Path() / "folder");
  WriteBytes(dir.File("folder/inside.txt"), "keep");
  WriteBytes(dir.File("plain"), "plain");
  const std::string path = dir.File(GetParam().Path);
  const std::string msg = MessageOf<Classes::EFCreateError>([&] { ReplaceFileAtomically(path.c_str(), "x"); });
  EXPECT_THAT(msg, HasSubstr(path));
  EXPECT_THAT(msg, HasSubstr(Reason(GetParam().Errno)));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder", "plain"}));
  EXPECT_EQ(TTempDir::EntriesOf(dir.Path() / "folder"), std::vector<std::string>{"inside.txt"});
  EXPECT_EQ(ReadBytes(dir.File("plain")), "plain");
}

INSTANTIATE_TEST_SUITE_P(Cases, BadPath,
                         testing::Values(TBadPathCase{"Directory", "folder", EISDIR},
                                         TBadPathCase{"DirectoryWithSlash", "folder/", EISDIR},
                                         TBadPathCase{"MissingFolder", "nowhere/x.ini", ENOENT},
                                         TBadPathCase{"FileAsFolder", "plain/x.ini", ENOTDIR}),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(ReplaceFileAtomically, ResumesShortAndInterruptedWrites) {
  TTempDir dir;
  const std::string path = dir.File("f.ini");
  WriteBytes(path, "old");
  TFaultyOps ops;
  ops.MaxTransfer = 5;
  ops.InterruptFirst = true;
  Fileio::TFileSystemOpsScope scope(ops);
  ReplaceFileAtomically(path.c_str(), AllBytes());
  EXPECT_EQ(ReadBytes(path), AllBytes());
  EXPECT_GE(ops.Calls[TCall::Write], 256 / 5);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f.ini"});
}

TEST(ReplaceFileAtomically, FolderThatCannotSyncCountsAsSynced) {
  TTempDir dir;
  const std::string path = dir.File("f.ini");
  TFaultyOps ops;
  ops.FailKind = TCall::FsyncDir;
  ops.FailAt = 1;
  ops.FailErrno = EINVAL;
  Fileio::TFileSystemOpsScope scope(ops);
  ReplaceFileAtomically(path.c_str(), "new");
  EXPECT_EQ(ReadBytes(path), "new");
}

// Every call the replacement makes, failed in turn: before the rename has happened the old file
// must be untouched; after it (folder open or fsync) the new content is in place; both times an
// EFCreateError names the path and the reason, and no temporary file or descriptor is left.
TEST(ReplaceFileAtomically, EveryFailingCallLeavesOldOrNewContentAndNoTemporary) {
  TTempDir dir;
  WriteBytes(dir.File("neighbour.txt"), "n");
  const std::string path = dir.File("f.ini");
  const std::string oldBytes = "[old]\r\nkey=old value \xE4\r\n"s;
  const std::string newBytes = "[new]\r\nkey=new value \xFC\0\r\nmore=1\r\n"s;
  const std::vector<std::string> entries{"f.ini", "neighbour.txt"};

  TFaultyOps counting;
  counting.MaxTransfer = 7;  // several write calls to fail one by one
  WriteBytes(path, oldBytes);
  {
    Fileio::TFileSystemOpsScope scope(counting);
    ReplaceFileAtomically(path.c_str(), newBytes);
  }
  ASSERT_EQ(ReadBytes(path), newBytes);
  ASSERT_GE(counting.Calls[TCall::Write], 5);
  ASSERT_EQ(counting.Calls[TCall::Rename], 1);
  ASSERT_EQ(counting.Calls[TCall::FsyncDir], 1);
  // Durability order: the data is synced and closed before the rename, the folder after it.
  const auto& seq = counting.Sequence;
  auto last = [&](TCall c) { return std::find(seq.rbegin(), seq.rend(), c).base() - seq.begin(); };
  EXPECT_EQ(seq.front(), TCall::Open);
  EXPECT_LT(last(TCall::Write), last(TCall::Fsync));
  EXPECT_LT(last(TCall::Fsync), last(TCall::Close));
  EXPECT_LT(last(TCall::Close), last(TCall::Rename));
  EXPECT_LT(last(TCall::Rename), last(TCall::FsyncDir));

  for (TCall kind : {TCall::Open, TCall::Write, TCall::Fsync, TCall::Close, TCall::Rename, TCall::FsyncDir}) {
    ASSERT_GE(counting.Calls[kind], 1) << CallName(kind);
    for (int n = 1; n <= counting.Calls[kind]; ++n) {
      SCOPED_TRACE(std::string(CallName(kind)) + " call " + std::to_string(n) + " of " +
                   std::to_string(counting.Calls[kind]));
      WriteBytes(path, oldBytes);
      TFaultyOps ops;
      ops.MaxTransfer = counting.MaxTransfer;
      ops.FailKind = kind;
      ops.FailAt = n;
      ops.FailErrno = kind == TCall::Write ? ENOSPC : EIO;
      std::string msg;
      const std::size_t descriptors = OpenDescriptors();
      {
        Fileio::TFileSystemOpsScope scope(ops);
        msg = MessageOf<Classes::EFCreateError>([&] { ReplaceFileAtomically(path.c_str(), newBytes); });
      }
      EXPECT_THAT(msg, HasSubstr(path));
      EXPECT_THAT(msg, HasSubstr(Reason(ops.FailErrno)));
      EXPECT_EQ(ReadBytes(path), ops.RenameDone ? newBytes : oldBytes);
      EXPECT_EQ(dir.Entries(), entries);
      EXPECT_EQ(OpenDescriptors(), descriptors) << "a descriptor was left open";
    }
  }
}

}  // namespace
