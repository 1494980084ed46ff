// Saving and loading a translation file as the user who meets each case: an ordinary user (the
// test forks and the child drops to "nobody" before it saves; CI runs as root, whom permission
// bits do not stop) before files and folders set up by root with the modes, owners, links, ACLs
// and extended attributes of the case. Each case checks what a write of the file in place would
// allow: a refusal leaves the file exactly as it was; a save leaves the new content complete and
// the file's mode, owner, group, ACL and attributes as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FileIO.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "ReliabilitySupport.h"

namespace {

namespace fs = std::filesystem;
using Lumaroprintsys3::TLumaroPrintSys3;
using Reliability::ReadBytes;
using Reliability::TScratchDir;
using Reliability::WriteBytes;
using testing::HasSubstr;
using testing::StartsWith;

// One pair of ids serves two purposes: Own gives files to it, and AsUser makes a child process run
// under it. Root appears here as an owner of folders; the cases below save as Nobody.
struct TUser {
  uid_t Uid;
  gid_t Gid;
};
constexpr TUser Nobody{65534, 65534};  // "nobody", "nogroup"
constexpr TUser Other{65533, 65533};   // another ordinary user, for files that are not nobody's
constexpr TUser Root{0, 0};

// Runs `work` in a child process as `user` (no supplementary groups) and returns what it
// returned, or "exception: <what>" for an exception that was not caught inside.
std::string AsUser(TUser user, const std::function<std::string()>& work) {
  // The child sends its result through this pipe, because after the fork it has its own copy of
  // memory and nothing it sets is seen by the parent.
  int out[2];
  if (::pipe(out) != 0) return "pipe failed";
  const pid_t child = ::fork();
  // The child must not return from this block: it would go on running the tests as a second copy
  // of the program. For the same reason a gtest failure recorded inside `work` is lost, so `work`
  // has to report through the string it returns.
  if (child == 0) {
    ::close(out[0]);
    // The order of the three calls matters: the groups go first and the user id last, since a
    // process that has given up uid 0 may no longer change its groups. Setting the real, effective
    // and saved ids together leaves no way back to root.
    std::string result;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(user.Gid, user.Gid, user.Gid) != 0 ||
        ::setresuid(user.Uid, user.Uid, user.Uid) != 0) {
      result = "cannot become the user";
    } else {
      try {
        // An exception must be turned into text here; otherwise it would travel up the stack
        // copied from the parent into gtest's own handling.
        result = work();
      } catch (const std::exception& e) {
        result = std::string("exception: ") + e.what();
      }
    }
    // A write to a pipe may take fewer bytes than asked, hence the loop. If it fails, the exit
    // code 3 reaches the parent as the raw wait status 3 * 256 = 768, which is the number shown in
    // the result.
    for (std::size_t done = 0; done < result.size();) {
      const ssize_t n = ::write(out[1], result.data() + done, result.size() - done);
      if (n <= 0) std::_Exit(3);
      done += static_cast<std::size_t>(n);
    }
    // _Exit runs no destructors and no exit handlers, so the child neither removes the scratch
    // folder the parent still uses nor prints buffered output a second time.
    std::_Exit(0);
  }
  ::close(out[1]);
  std::string result;
  char buffer[4096];
  // This loop ends at end of file, which comes once every write end is closed; that is why the
  // parent closes its own copy first. Reading comes before waitpid because a child with more to
  // say than the pipe holds would block in write and never exit.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that was killed or left with an error still yields its partial text, with the status
  // added, so a comparison with an exact expected string fails and shows why.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    result += " [child ended with status " + std::to_string(status) + "]";
  return result;
}

// ASSERT_EQ returns from this helper and not from its caller: a failed command marks the test as
// failed, but the set-up that called it carries on. The command goes through the shell, so callers
// quote the paths they put in it.
void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// The owner is set before the mode because Linux clears the set-user-id and set-group-id bits of
// an executable file when its owner changes, even for root. In the other order a case asking for
// 06755 would start with 0755.
void Own(const fs::path& p, TUser user, mode_t mode) {
  ASSERT_EQ(::lchown(p.c_str(), user.Uid, user.Gid), 0) << p;
  ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p;
}

// What of a file a save must keep, and the file itself (its inode).
struct TFileState {
  std::string Content;
  // The permission bits with set-id and sticky, without the file type.
  mode_t Mode = 0;
  uid_t Uid = 0;
  gid_t Gid = 0;
  // Compared after a save in place; a replacement starts with a link count of its own.
  nlink_t Links = 0;
  ino_t Inode = 0;
  std::map<std::string, std::string> Xattrs;  // POSIX ACLs included
};

// Called in the parent, which is root in the tests that compare states, so it can also read files
// whose mode shuts out their owner. It uses EXPECT since it returns a value: after a failure it
// goes on with what it has, and the test is marked as failed.
TFileState StateOf(const std::string& path) {
  TFileState s;
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  s.Content = ReadBytes(path);
  // Masks out the file type: a regular file's 0100644 becomes 0644.
  s.Mode = st.st_mode & 07777;
  s.Uid = st.st_uid;
  s.Gid = st.st_gid;
  s.Links = st.st_nlink;
  s.Inode = st.st_ino;
  // 65536 bytes is the kernel's limit both for the list of names and for one value, so neither
  // call below needs a first round to ask for the size.
  std::string names(65536, '\0');
  const ssize_t size = ::listxattr(path.c_str(), names.data(), names.size());
  EXPECT_GE(size, 0);
  names.resize(static_cast<std::size_t>(size > 0 ? size : 0));
  // listxattr returns the names one after another, each ended by a zero byte. c_str() + at reads
  // up to the next zero, and the step is the name's length plus one: "user.origin" has 11
  // characters, so the next name starts 12 bytes on.
  for (std::size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    std::string value(65536, '\0');
    // The length returned is what counts, as a value may hold zero bytes. An attribute that cannot
    // be read stays in the map with an empty value.
    const ssize_t n = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    value.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    s.Xattrs[name] = value;
    at += name.size() + 1;
  }
  return s;
}

// A section with a translated key, and a foreign section that a save has to carry over. NewContent
// starts from the same bytes, so changing this text changes the expected result with it.
const std::string OldContent = "[ExpPrintingSystem3]\r\nsdxBtnOK=Alt\r\n[Mine]\r\nkept=1\r\n";

// The bytes Reliability::TranslatedComponent().SaveToFile writes into a file holding OldContent (or no file).
std::string NewContent(bool overOld) {
  // The expected bytes come from an ordinary save in a folder without special permissions.
  // Comparing with them shows that a case's owners and modes do not alter the result; it does not
  // prove the merged text itself right.
  TScratchDir ref;
  const std::string path = ref.File("ref.ini");
  if (overOld) WriteBytes(path, OldContent);
  Reliability::TranslatedComponent().SaveToFile(path);
  return ReadBytes(path);
}

// "saved <way> <other links>", or "<exception class>: <message>".
std::string SaveAs(TUser user, const std::string& path) {
  // The result is dropped on purpose: the component's own reading then happens in the parent, with
  // the parent's rights, and the child inherits it through the fork.
  Reliability::TranslatedComponent();
  return AsUser(user, [&] {
    try {
      // The watch is set up inside the child and before the save, because the reports are made in
      // the process that saves.
      Fileio::TSaveWatch watch;
      Reliability::TranslatedComponent().SaveToFile(path);
      if (watch.Reports().size() != 1)
        return std::string("saved, but reported ") + std::to_string(watch.Reports().size());
      const Fileio::TSaveReport& r = watch.Reports()[0];
      const char* way = r.Way == Fileio::TSaveWay::Created    ? "Created"
                        : r.Way == Fileio::TSaveWay::Replaced ? "Replaced"
                                                              : "InPlace";
      // OtherLinks counts the names besides the one saved to: a file with one extra hard link that
      // is replaced gives "saved Replaced 1".
      return "saved " + std::string(way) + " " + std::to_string(r.OtherLinks);
    } catch (const Classes::EFCreateError& e) {
      return "EFCreateError: " + e.Message().str();
    } catch (const Classes::EFOpenError& e) {
      return "EFOpenError: " + e.Message().str();
    }
  });
}

struct TSaveCase {
  // Becomes part of the gtest test name, so it must be unique in the suite and made of letters and
  // digits.
  const char* Name;
  // Sets up, as root, the folder `dir` (made for the case, owned by root, 0755) and returns the
  // file the user saves to.
  std::function<std::string(const fs::path& dir)> Setup;
  TUser User;
  // Matched as a prefix, and also read by the test: "EFCreateError" asks for the phrase about the
  // unchanged file, and "InPlace" decides whether the inode must stay the same.
  const char* Result;  // "saved <way> <other links>", or the start of the exception's line
  // Also chooses the branch of checks: any value but 0 means the file must exist beforehand and
  // stay exactly as it was.
  int Errno;           // the OS reason a refusal gives; 0 for a save
  // Checks beyond the common ones, after the save.
  std::function<void(const fs::path& dir, const std::string& path)> After = nullptr;
};

// gtest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const TSaveCase& c, std::ostream* os) { *os << c.Name; }

std::string FileIn(const fs::path& dir, TUser owner, mode_t mode, const char* name = "de.ini") {
  const fs::path p = dir / name;
  WriteBytes(p.string(), OldContent);
  Own(p, owner, mode);
  return p.string();
}

// The tests below that make files of other users and drop to one need root; run by anyone else,
// they say so and step aside (as root, CI, they always run).
constexpr const char* NeedsRoot = "needs root: it gives files to other users and saves as the user nobody";

class SaveAsTheUser : public testing::TestWithParam<TSaveCase> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running at all, so no file is given away without
    // root.
    if (::geteuid() != 0) GTEST_SKIP() << NeedsRoot;
  }
};

// Root sets up the folder and records the file's state, a child saves as the case's user, and root
// then compares. All checks run in the parent, so they are neither stopped by the permissions
// under test nor lost with the child.
TEST_P(SaveAsTheUser, DoesWhatWritingTheFileInPlaceWouldAllow) {
  const TSaveCase& c = GetParam();
  TScratchDir scratch;
  Own(scratch.Path(), Root, 0755);  // the scratch folder is 0700, closed to the user
  const fs::path dir = scratch.Path() / "case";
  fs::create_directory(dir);
  const std::string path = c.Setup(dir);
  const bool existed = fs::exists(path);
  // Taken after Setup, so that ACLs, attributes and links added there are part of what must be
  // kept.
  const TFileState before = existed ? StateOf(path) : TFileState{};
  const std::vector<std::string> entries = TScratchDir::EntriesOf(dir);
  const std::string expectedNew = NewContent(existed);

  const std::string result = SaveAs(c.User, path);

  EXPECT_THAT(result, StartsWith(c.Result));
  // An existing file must leave the listing as it was, whether the save succeeds or is refused.
  // For a new file the one extra name is added and the list sorted again, to match the order
  // EntriesOf gives.
  EXPECT_EQ(TScratchDir::EntriesOf(dir), existed ? entries : [&] {
    auto e = entries;
    e.push_back(fs::path(path).filename().string());
    std::sort(e.begin(), e.end());
    return e;
  }()) << "a temporary file was left, or a file made where none should be";
  if (c.Errno != 0) {
    EXPECT_THAT(result, HasSubstr(path));
    EXPECT_THAT(result, HasSubstr(Sysutils::SysErrorMessage(c.Errno).str()));
    // An EFOpenError comes from reading, before the save has begun to write, and carries no such
    // phrase.
    if (std::string(c.Result) == "EFCreateError") {
      EXPECT_THAT(result, HasSubstr("the file was not changed"));
    }
    const TFileState after = StateOf(path);
    EXPECT_EQ(after.Content, before.Content);
    // The same inode shows that the file was not swapped for a copy with equal content.
    EXPECT_EQ(after.Inode, before.Inode);
    EXPECT_EQ(after.Mode, before.Mode);
    EXPECT_EQ(after.Uid, before.Uid);
    EXPECT_EQ(after.Gid, before.Gid);
    EXPECT_EQ(after.Xattrs, before.Xattrs);
  } else if (existed) {
    const TFileState after = StateOf(path);
    EXPECT_EQ(after.Content, expectedNew);
    // For 02775, 04755 and 06755 this includes the set-id bits. Writing as an ordinary user clears
    // them, so the save has to set the mode again after its last write.
    EXPECT_EQ(after.Mode, before.Mode);
    EXPECT_EQ(after.Uid, before.Uid);
    EXPECT_EQ(after.Gid, before.Gid);
    EXPECT_EQ(after.Xattrs, before.Xattrs);
    const bool inPlace = std::string(c.Result).find("InPlace") != std::string::npos;
    // Two truth values are compared, so both directions are checked. A replacement cannot have the
    // old inode number, since the new file is complete before the rename removes the old one.
    EXPECT_EQ(after.Inode == before.Inode, inPlace) << "in place keeps the file, a replacement is a new one";
    if (inPlace) {
      EXPECT_EQ(after.Links, before.Links);
    }
  } else {
    const TFileState after = StateOf(path);
    EXPECT_EQ(after.Content, expectedNew);
    EXPECT_EQ(after.Uid, c.User.Uid);
  }
  if (c.After) c.After(dir, path);
}

// Any temporary name formed by adding to this one would be too long, so these cases fail if the
// save builds its temporary name that way.
const std::string LongName = std::string(251, 'n') + ".ini";  // 255 bytes, ext4's limit

INSTANTIATE_TEST_SUITE_P(SavePaths, SaveAsTheUser,
                         testing::Values(TSaveCase{"OwnFileMode0444",
                                                   [](const fs::path& d) {
                                                     // The folder would let the user rename a new file
                                                     // over this one; the file's own mode is what must
                                                     // cause the refusal.
                                                     Own(d, Nobody, 0755);
                                                     return FileIn(d, Nobody, 0444);
                                                   },
                                                   Nobody, "EFCreateError", EACCES},
                                         TSaveCase{"OtherUsersFileInOwnFolder",
                                                   [](const fs::path& d) {
                                                     // Owning the folder is enough to replace a file in
                                                     // it, but 0644 gives others no right to write this
                                                     // one, so the save must refuse.
                                                     Own(d, Nobody, 0755);
                                                     return FileIn(d, Other, 0644);
                                                   },
                                                   Nobody, "EFCreateError", EACCES},
                                         TSaveCase{"OwnFileInReadOnlyFolder",
                                                   [](const fs::path& d) {
                                                     const std::string p = FileIn(d, Nobody, 0644);
                                                     // Without write permission on the folder no
                                                     // temporary file can be made, while the file itself
                                                     // may be written: what remains is the way in place.
                                                     Own(d, Nobody, 0555);
                                                     return p;
                                                   },
                                                   Nobody, "saved InPlace 0", 0},
                                         TSaveCase{"OtherUsersWritableFileInStickyFolder",
                                                   [](const fs::path& d) {
                                                     // In a sticky folder anyone may make a file, but
                                                     // renaming over another user's file is denied, so a
                                                     // temporary file could be written and never take its
                                                     // place.
                                                     Own(d, Root, 01777);
                                                     return FileIn(d, Other, 0666);
                                                   },
                                                   Nobody, "saved InPlace 0", 0},
                                         TSaveCase{"FileTheAclLetsUsWrite",
                                                   [](const fs::path& d) {
                                                     Own(d, Nobody, 0755);
                                                     // A replacement would belong to nobody, and an
                                                     // ordinary user cannot give a file away; writing in
                                                     // place is how the owner stays the same.
                                                     const std::string p = FileIn(d, Other, 0640);
                                                     // The name nobody must stand for uid 65534 on the
                                                     // machine, the one in Nobody, or the entry grants
                                                     // the right to someone else.
                                                     Shell("setfacl -m u:nobody:rw '" + p + "'");
                                                     return p;
                                                   },
                                                   Nobody, "saved InPlace 0", 0},
                                         TSaveCase{
                                             "OwnFileWithAclAndAttributes",
                                             [](const fs::path& d) {
                                               Own(d, Nobody, 0755);
                                               const std::string p = FileIn(d, Nobody, 0640);
                                               // The ACL has to come after FileIn: on a file with
                                               // an ACL the group bits of the mode hold the mask,
                                               // so a later chmod would change the entry's effect.
                                               // Here setfacl widens the mask to rw, and the mode
                                               // of 0640 reads as 0660 from then on.
                                               Shell("setfacl -m u:65533:rw '" + p + "'");
                                               // The size 10 is that of "translator" without its
                                               // ending zero.
                                               EXPECT_EQ(::setxattr(p.c_str(), "user.origin", "translator", 10, 0), 0);
                                               return p;
                                             },
                                             Nobody, "saved Replaced 0", 0,
                                             [](const fs::path&, const std::string& p) {
                                               // The user the ACL lets write the file still may.
                                               EXPECT_EQ(AsUser(Other,
                                                                [&] {
                                                                  const int fd = ::open(p.c_str(), O_WRONLY);
                                                                  if (fd >= 0) ::close(fd);
                                                                  return std::string(fd >= 0 ? "writable" : "refused");
                                                                }),
                                                         "writable");
                                             }},
                                         TSaveCase{"FileWithAnotherName",
                                                   [](const fs::path& d) {
                                                     Own(d, Nobody, 0755);
                                                     const std::string p = FileIn(d, Nobody, 0644);
                                                     // Both names now lead to one inode with a link count
                                                     // of 2. The rename moves just the saved name to a
                                                     // new file, which is why After finds the old content
                                                     // under the other name.
                                                     fs::create_hard_link(p, d / "other-name.ini");
                                                     return p;
                                                   },
                                                   Nobody, "saved Replaced 1", 0,
                                                   [](const fs::path& d, const std::string&) {
                                                     EXPECT_EQ(ReadBytes((d / "other-name.ini").string()), OldContent);
                                                   }},
                                         TSaveCase{"FolderWritableButNotReadable",
                                                   [](const fs::path& d) {
                                                     const std::string p = FileIn(d, Nobody, 0644);
                                                     // 0300 lets the user make and rename files but not
                                                     // open the folder for reading, as its sync would
                                                     // need. The save must still succeed.
                                                     Own(d, Nobody, 0300);
                                                     return p;
                                                   },
                                                   Nobody, "saved Replaced 0", 0},
                                         TSaveCase{"NewFileWithTheLongestName",
                                                   [](const fs::path& d) {
                                                     Own(d, Nobody, 0755);
                                                     // Returns a path without making the file, which
                                                     // leads the test into its branch for new files.
                                                     return (d / LongName).string();
                                                   },
                                                   Nobody, "saved Created 0", 0},
                                         TSaveCase{"FileWithTheLongestName",
                                                   [](const fs::path& d) {
                                                     Own(d, Nobody, 0755);
                                                     return FileIn(d, Nobody, 0644, LongName.c_str());
                                                   },
                                                   Nobody, "saved Replaced 0", 0},
                                         // The kernel clears set-id bits when an ordinary user writes.
                                         TSaveCase{"OwnSetGroupIdFile",
                                                   [](const fs::path& d) {
                                                     Own(d, Nobody, 0755);
                                                     return FileIn(d, Nobody, 02775);
                                                   },
                                                   Nobody, "saved Replaced 0", 0},
                                         TSaveCase{"OwnSetUserIdFile",
                                                   [](const fs::path& d) {
                                                     Own(d, Nobody, 0755);
                                                     return FileIn(d, Nobody, 04755);
                                                   },
                                                   Nobody, "saved Replaced 0", 0},
                                         TSaveCase{"OwnSetIdFileInReadOnlyFolder",
                                                   [](const fs::path& d) {
                                                     const std::string p = FileIn(d, Nobody, 06755);
                                                     Own(d, Nobody, 0555);
                                                     return p;
                                                   },
                                                   Nobody, "saved InPlace 0", 0},
                                         TSaveCase{"OwnUnreadableFile",  // merging into it would lose its content
                                                   [](const fs::path& d) {
                                                     Own(d, Nobody, 0755);
                                                     // 0200 allows writing but not reading. The save
                                                     // reads the old content first in order to merge into
                                                     // it, so the refusal is an open error.
                                                     return FileIn(d, Nobody, 0200);
                                                   },
                                                   Nobody, "EFOpenError", EACCES}),
                         [](const testing::TestParamInfo<TSaveCase>& param) { return std::string(param.param.Name); });

// Paths that name no file: loading changes no text and raises nothing; saving raises
// EFCreateError with the path and the OS reason, and makes nothing.
struct TNoFileCase {
  const char* Name;
  // May contain a slash; it is joined to the scratch folder as it stands.
  std::string Path;  // in the case's folder, which holds a folder "folder" and a file "plain"
  int Errno;
};

void PrintTo(const TNoFileCase& c, std::ostream* os) { *os << c.Name; }

class PathNamingNoFile : public testing::TestWithParam<TNoFileCase> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << NeedsRoot;
  }
};

TEST_P(PathNamingNoFile, LoadsNothingAndFailsToSaveWithTheReason) {
  const TNoFileCase& c = GetParam();
  TScratchDir scratch;
  // The user owns the folder and what is in it, so permissions cannot be the cause of a failure
  // and the reason given must come from the path itself.
  Own(scratch.Path(), Nobody, 0755);
  fs::create_directory(scratch.Path() / "folder");
  WriteBytes(scratch.File("folder/inside.ini"), OldContent);
  WriteBytes(scratch.File("plain"), OldContent);
  Own(scratch.Path() / "folder", Nobody, 0755);
  Own(scratch.Path() / "plain", Nobody, 0644);
  const std::string path = scratch.File(c.Path);

  const std::string loaded = AsUser(Nobody, [&] {
    // `fresh` is never loaded and serves as the measure: each text of `c1` must still equal its
    // default.
    TLumaroPrintSys3 fresh(nullptr), c1(nullptr);
    c1.LoadFromFile(path);  // an exception here reaches AsUser
    for (const auto& e : Lumaroprintsys3::CatalogueEntries())
      if (c1.*e.Text != fresh.*e.Text) return std::string("a text changed");
    return std::string("nothing changed");
  });
  EXPECT_EQ(loaded, "nothing changed");

  const std::string saved = SaveAs(Nobody, path);
  EXPECT_THAT(saved, StartsWith("EFCreateError: "));
  EXPECT_THAT(saved, HasSubstr(path));
  EXPECT_THAT(saved, HasSubstr(Sysutils::SysErrorMessage(c.Errno).str()));
  // EntriesOf is asked for each level separately, since a stray file could be left beside the
  // folder or inside it.
  EXPECT_EQ(TScratchDir::EntriesOf(scratch.Path()), (std::vector<std::string>{"folder", "plain"}));
  EXPECT_EQ(TScratchDir::EntriesOf(scratch.Path() / "folder"), std::vector<std::string>{"inside.ini"});
  EXPECT_EQ(ReadBytes(scratch.File("plain")), OldContent);
}

// Each path fails for another reason: it is a folder, it uses the file "plain" as a folder, or its
// last part has 300 + 4 = 304 bytes where 255 are allowed.
INSTANTIATE_TEST_SUITE_P(SavePaths, PathNamingNoFile,
                         testing::Values(TNoFileCase{"Folder", "folder", EISDIR},
                                         TNoFileCase{"ThroughAFile", "plain/x.ini", ENOTDIR},
                                         TNoFileCase{"NameTooLong", std::string(300, 'n') + ".ini", ENAMETOOLONG}),
                         [](const testing::TestParamInfo<TNoFileCase>& param) {
                           return std::string(param.param.Name);
                         });

TEST(LoadAsTheUser, UnreadableFileIsAnOpenErrorAndChangesNoText) {
  if (::geteuid() != 0) GTEST_SKIP() << NeedsRoot;
  TScratchDir scratch;
  Own(scratch.Path(), Nobody, 0755);
  // Mode 0000 shuts out even the owner. The file exists, so unlike the paths above that name no
  // file, loading it must raise an error.
  const std::string path = FileIn(scratch.Path(), Nobody, 0000);
  const std::string result = AsUser(Nobody, [&] {
    TLumaroPrintSys3 fresh(nullptr), c(nullptr);
    try {
      c.LoadFromFile(path);
      return std::string("loaded");
    } catch (const Classes::EFOpenError& e) {
      // The texts are compared after the exception, to show that the failed load did not leave the
      // component half changed.
      for (const auto& entry : Lumaroprintsys3::CatalogueEntries())
        if (c.*entry.Text != fresh.*entry.Text) return std::string("a text changed");
      return "EFOpenError: " + e.Message().str();
    }
  });
  EXPECT_THAT(result, StartsWith("EFOpenError: "));
  EXPECT_THAT(result, HasSubstr(path));
  EXPECT_THAT(result, HasSubstr(Sysutils::SysErrorMessage(EACCES).str()));
}

#ifdef LUMARO_PS3_TOOL
// lumaro-ps3 says in one line when a save split the file from its other names.
TEST(ToolSave, SaysInOneLineThatTheFileLeftItsOtherNames) {
  TScratchDir scratch;
  const std::string path = scratch.File("de.ini");
  // A key short, so that the update has one to add.
  std::string old = ReadBytes(Reliability::GermanTranslationPath());
  // The search includes the line break before the key, so it matches at the start of a line and
  // not inside another key's name.
  const std::size_t line = old.find("\r\nsdxBtnOK=");
  ASSERT_NE(line, std::string::npos);
  // Removes from the break before the key up to the break after it; line + 2 steps over the first
  // one. "A\r\nsdxBtnOK=X\r\nB" becomes "A\r\nB", with no empty line left behind.
  old.erase(line, old.find("\r\n", line + 2) - line);
  WriteBytes(path, old);
  fs::create_hard_link(path, scratch.Path() / "backup.ini");
  const std::string out = scratch.File("out.txt"), err = scratch.File("err.txt");
  const int status =
      std::system(("'" LUMARO_PS3_TOOL "' update '" + path + "' >'" + out + "' 2>'" + err + "'").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The whole error output is compared, so any further line would fail the test as well.
  EXPECT_EQ(ReadBytes(err), "lumaro-ps3: \"" + path +
                                "\" is now a file of its own: its 1 other name (hard link) keeps the old content\n");
  EXPECT_EQ(ReadBytes(scratch.File("backup.ini")), old);

  // Without other names the save says nothing of it.
  fs::remove(scratch.Path() / "backup.ini");
  // The shell empties both output files before it starts the tool, so the message from the first
  // run cannot be mistaken for a new one.
  ASSERT_EQ(std::system(("'" LUMARO_PS3_TOOL "' update '" + path + "' >'" + out + "' 2>'" + err + "'").c_str()), 0);
  EXPECT_EQ(ReadBytes(err), "");
}
#endif

}  // namespace
