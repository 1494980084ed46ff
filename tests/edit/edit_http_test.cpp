// `lumaro-ps3 edit` at the HTTP level, as another program on the machine (or a web page in the
// user's browser) would meet it: what it listens on, what it refuses, and that a refused request
// changes nothing on disk.
#include "ToolRunner.h"

#include <httplib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. The constructor below walks the array up to its
// null entry to build the tool's environment.
extern char** environ;

namespace {

using LumaroTest::ReadBytes;
using LumaroTest::TScratchDir;
using LumaroTest::WriteBytes;
using ::testing::HasSubstr;

// The tests compare the file with this text byte for byte, CRLF included. They also rely on what
// it holds and lacks: "Abbrechen" must not turn up in a refusal, sdxUnknown must survive a save,
// and sdxBtnHelp is absent so that a save has to add it.
constexpr const char* Fixture =
    "; a comment\r\n"
    "[Other]\r\n"
    "foo=bar\r\n"
    "[ExpPrintingSystem3]\r\n"
    "sdxBtnOK=OK\r\n"
    "sdxBtnCancel=Abbrechen\r\n"
    "sdxUnknown=kept\r\n";

// The tool serving one file for as long as the object lives.
class TEditProcess {
 public:
  // `extra` after the file's name; `path`, when given, as the PATH the tool runs with.
  explicit TEditProcess(const std::filesystem::path& file, const std::vector<std::string>& extra = {},
                        const std::string& path = "") {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they were added, so out[1] has to become its
    // standard output before both pipe ends are closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<std::string> args{LUMARO_PS3_TOOL, "edit", file.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    // argv points into the strings of args, so args must be complete here: a later insertion could
    // move them and leave the pointers dangling.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // With `path` given, the inherited PATH is left out before the new one is added, as two
    // entries of one name would leave it open which of them counts.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (path.empty() || std::string_view(*e).substr(0, 5) != "PATH=") env.emplace_back(*e);
    if (!path.empty()) env.push_back("PATH=" + path);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string tool = args[0];
    // posix_spawn returns the error number itself, 0 for success, and looks the tool up by its
    // path alone, so the PATH built above matters only to the tool and what it starts.
    const int failed = ::posix_spawn(&FPid, tool.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent gives up its copy of the write end right after this. While it held one, a tool
    // that ended early would never show as end of file, and the loop below would sit out its
    // timeout.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (failed) throw std::runtime_error("cannot start " + tool);
    FOut = out[0];
    std::string line;
    // A pipe may deliver the line in pieces, so they are gathered up to the first newline. Each
    // piece may take 20 s; a timeout, an error or end of file ends the loop, and the pattern below
    // then judges what has arrived.
    while (line.find('\n') == std::string::npos) {
      pollfd p{FOut, POLLIN, 0};
      if (::poll(&p, 1, 20000) <= 0) break;
      char buffer[512];
      const ssize_t n = ::read(FOut, buffer, sizeof buffer);
      if (n <= 0) break;
      line.append(buffer, static_cast<std::size_t>(n));
    }
    // The matches are iterators into `line`, which therefore stays unchanged until port and token
    // have been copied out.
    std::smatch m;
    if (!std::regex_search(line, m, std::regex("http://127\\.0\\.0\\.1:([0-9]+)/\\?token=([0-9a-f]{64})")))
      throw std::runtime_error("no address in the first line: " + line);
    Port = std::stoi(m[1]);
    Token = m[2];
  }
  // The wait after the signal reaps the child, so the session is really over when the object is
  // gone. The pipe is closed last, so that whatever the tool prints while ending still has a
  // reader.
  ~TEditProcess() {
    ::kill(FPid, SIGTERM);
    int status = 0;
    ::waitpid(FPid, &status, 0);
    ::close(FOut);
  }
  // A copy would signal and wait for the same process a second time and close the same descriptor
  // twice.
  TEditProcess(const TEditProcess&) = delete;
  TEditProcess& operator=(const TEditProcess&) = delete;

  std::string Host() const { return "127.0.0.1:" + std::to_string(Port); }
  std::string Origin() const { return "http://" + Host(); }
  std::string Cookie() const { return "lumaro-ps3-" + std::to_string(Port) + "=" + Token; }
  // A new client for each call, so no request depends on a connection or header left by an earlier
  // one. The timeouts are in seconds.
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", Port);
    c.set_connection_timeout(10);
    c.set_read_timeout(20);
    return c;
  }
  // The page's own POST: its cookie and origin.
  httplib::Headers Own() const { return {{"Cookie", Cookie()}, {"Origin", Origin()}}; }
  // Asks the running server rather than working the revision out from the file. An empty string
  // means that no answer came or that it held no revision.
  std::string Revision() const {
    auto r = Client().Get("/api/ping", {{"Cookie", Cookie()}});
    std::smatch m;
    const std::string body = r ? r->body : "";
    return std::regex_search(body, m, std::regex("\"revision\": \"([^\"]+)\"")) ? m[1].str() : "";
  }

  int Port = 0;
  std::string Token;

 private:
  pid_t FPid = -1;
  int FOut = -1;
};

// Takes a list of pairs and not a map, so that a test can send the same field twice and in a
// chosen order. The empty file name and content type make each item a plain field.
httplib::MultipartFormDataItems Form(const std::vector<std::pair<std::string, std::string>>& fields) {
  httplib::MultipartFormDataItems items;
  for (const auto& [name, value] : fields) items.push_back({name, value, "", ""});
  return items;
}

class EditServer : public ::testing::Test {
 protected:
  // The file has to be there before the tool starts, as its path is what the tool is given to
  // serve.
  void SetUp() override {
    WriteBytes(Dir / "de.ini", Fixture);
    Server = std::make_unique<TEditProcess>(Dir / "de.ini");
  }
  // Ends the tool while its folder still exists; Dir is removed only when the fixture itself is
  // destroyed.
  void TearDown() override { Server.reset(); }
  std::string Disk() const { return ReadBytes(Dir / "de.ini"); }
  TScratchDir Dir;
  std::unique_ptr<TEditProcess> Server;
};

TEST_F(EditServer, ListensOnTheLoopbackAddressesOnly) {
  // Every listening socket of that port, from the kernel's own tables.
  std::size_t listening = 0;
  // An IPv6 listener appears in tcp6 alone, so reading one table would miss a socket open to the
  // network through the other protocol.
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    // The first line holds the column titles.
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      const std::size_t colon = local.rfind(':');
      // State 0A is a listening socket, and the port is in hexadecimal: 1F90 stands for 8080.
      // Connections and the sockets of other ports are passed over.
      if (state != "0A" || std::stoi(local.substr(colon + 1), nullptr, 16) != Server->Port) continue;
      ++listening;
      const std::string address = local.substr(0, colon);
      EXPECT_TRUE(address == "0100007F" || address == "00000000000000000000000001000000") << table << " " << address;
    }
  }
  // Without this the test would also pass if no row had matched and no address had been looked at.
  EXPECT_GE(listening, 1u);
}

// Two sessions of one file: the second cannot share the first's port (where the kernel would hand
// each of them part of the other's requests) and listens on another.
TEST_F(EditServer, ASecondSessionOfTheSameFileListensOnItsOwnPort) {
  const TEditProcess second(Dir / "de.ini");
  EXPECT_NE(second.Port, Server->Port);
  // Pointers, since the sessions cannot be copied into a list. Had the two shared a port, some of
  // these requests would reach the session with the other token and be answered 403; eight to each
  // make it unlikely that chance hides that.
  for (const TEditProcess* session : std::initializer_list<const TEditProcess*>{Server.get(), &second})
    for (int i = 0; i < 8; ++i) {
      auto r = session->Client().Get("/api/ping", {{"Cookie", session->Cookie()}});
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 200) << "port " << session->Port << ", request " << i;
    }
}

TEST_F(EditServer, TheTokenInTheAddressBecomesACookieOfThisOriginOnly) {
  // The client follows no redirects unless told to, so the 303 itself is seen here. The redirect
  // to "/" takes the token out of the address the browser shows.
  auto r = Server->Client().Get("/?token=" + Server->Token);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 303);
  EXPECT_EQ(r->get_header_value("Location"), "/");
  // Compared as a whole, so a lost attribute fails too: HttpOnly keeps the token from scripts,
  // SameSite=Strict keeps it out of requests that other sites start.
  EXPECT_EQ(r->get_header_value("Set-Cookie"), Server->Cookie() + "; HttpOnly; SameSite=Strict; Path=/");
  // A new client with nothing but the cookie, which shows that the page opens without the token in
  // its address.
  auto page = Server->Client().Get("/", {{"Cookie", Server->Cookie()}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_THAT(page->body, HasSubstr("id=\"editor-data\""));
  EXPECT_THAT(page->get_header_value("Content-Security-Policy"), HasSubstr("default-src 'none'"));
  EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY");
}

TEST_F(EditServer, EveryRefusedRequestGetsItsStatusAndChangesNothing) {
  const std::string rev = Server->Revision();
  // With an empty revision the cases below would be refused for that and not for the fault they
  // are named after.
  ASSERT_FALSE(rev.empty());
  const std::string port = std::to_string(Server->Port);
  // The same length and alphabet as a real token, so it is its value that gets refused and not its
  // form.
  const std::string wrongToken(64, 'a');
  const httplib::Headers own = Server->Own();
  // Headers are a multimap: emplace alone would send the old value and the new one. `h` is a copy,
  // so `own` stays as it is for the next case.
  auto with = [&](httplib::Headers h, const std::string& name, const std::string& value) {
    h.erase(name);
    h.emplace(name, value);
    return h;
  };
  // A save the server would accept; where a case sends it, the refusal comes from the headers or
  // the address.
  const auto good = Form({{"revision", rev}, {"t.sdxBtnOK", "Gut"}});
  struct TCase {
    const char* Name;
    std::string Method, Path;
    httplib::Headers Headers;
    httplib::MultipartFormDataItems Form;
    int Status;
  };
  // Each case departs from a good request in one point. A wrong Host gives 421 even with the right
  // cookie; a missing or wrong token or origin gives 403, and for a save the token in the address
  // does not replace the cookie. Faults in the form's fields give 400, a stale revision 409, and a
  // character the file's code page lacks 422.
  const std::vector<TCase> cases = {
      {"no token", "GET", "/", {}, {}, 403},
      {"wrong token", "GET", "/?token=" + wrongToken, {}, {}, 403},
      {"wrong cookie", "GET", "/api/ping", {{"Cookie", "lumaro-ps3-" + port + "=" + wrongToken}}, {}, 403},
      {"foreign host", "GET", "/api/ping", with(own, "Host", "evil.example:" + port), {}, 421},
      {"localhost by name", "GET", "/api/ping", with(own, "Host", "localhost:" + port), {}, 421},
      {"another port", "GET", "/api/ping", with(own, "Host", "127.0.0.1:1"), {}, 421},
      {"foreign host on a save", "POST", "/api/save", with(own, "Host", "rebound.example:" + port), good, 421},
      {"cross-origin save", "POST", "/api/save", with(own, "Origin", "http://evil.example"), good, 403},
      {"opaque origin", "POST", "/api/save", with(own, "Origin", "null"), good, 403},
      {"no origin", "POST", "/api/save", {{"Cookie", Server->Cookie()}}, good, 403},
      {"no cookie", "POST", "/api/save", {{"Origin", Server->Origin()}}, good, 403},
      {"token in the address of a save",
       "POST",
       "/api/save?token=" + Server->Token,
       {{"Origin", Server->Origin()}},
       good,
       403},
      {"unknown key", "POST", "/api/save", own, Form({{"revision", rev}, {"t.sdxNoSuchKey", "x"}}), 400},
      {"a path for a key", "POST", "/api/save", own, Form({{"revision", rev}, {"t./etc/passwd", "x"}}), 400},
      {"a path field", "POST", "/api/save", own, Form({{"revision", rev}, {"path", "/tmp/x.ini"}}), 400},
      {"a key twice", "POST", "/api/save", own, Form({{"revision", rev}, {"t.sdxBtnOK", "a"}, {"t.sdxBtnOK", "b"}}),
       400},
      {"no UTF-8", "POST", "/api/save", own, Form({{"revision", rev}, {"t.sdxBtnOK", "G\xFFt"}}), 400},
      {"no revision", "POST", "/api/save", own, Form({{"t.sdxBtnOK", "Gut"}}), 400},
      {"nothing to save", "POST", "/api/save", own, Form({{"revision", rev}}), 400},
      {"an old revision", "POST", "/api/save", own, Form({{"revision", "0-0"}, {"t.sdxBtnOK", "Gut"}}), 409},
      {"outside the code page", "POST", "/api/save", own, Form({{"revision", rev}, {"t.sdxBtnOK", "Gut \xE2\x86\x92"}}),
       422},
      {"unknown address", "GET", "/etc/passwd", own, {}, 404},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    httplib::Client client = Server->Client();
    httplib::Result r = c.Method == "GET" ? client.Get(c.Path, c.Headers) : client.Post(c.Path, c.Headers, c.Form);
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, c.Status) << r->body;
    // Without this header a browser does not let a page of another origin read the answer.
    EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));
    EXPECT_FALSE(r->has_header("Set-Cookie"));
    EXPECT_THAT(r->body, ::testing::Not(HasSubstr("Abbrechen"))) << "nothing of the file";
    // Compared after each case, so the trace names the request that wrote and not merely the test.
    EXPECT_EQ(Disk(), Fixture);
  }
  {
    SCOPED_TRACE("form data that is no form");
    // Revision and key are good here; the content type alone is wrong.
    auto r = Server->Client().Post("/api/save", own, "revision=" + rev + "&t.sdxBtnOK=Gut",
                                   "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 415);
  }
  {
    SCOPED_TRACE("a request larger than any page sends");
    // 5u << 20 is 5,242,880 bytes. The body has no boundary in it either, but the answer has to be
    // about its size.
    auto r = Server->Client().Post("/api/save", own, std::string(5u << 20, 'x'), "multipart/form-data; boundary=b");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
  }
  {
    SCOPED_TRACE("a line that is no HTTP");
    // A plain socket, because the HTTP client cannot send a malformed request line. The blank line
    // at the end of the text completes the header, so the server has no reason to wait for more.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(Server->Port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    const std::string garbage = "\x01\x02 not http\r\n\r\n";
    ASSERT_EQ(::write(s, garbage.data(), garbage.size()), static_cast<ssize_t>(garbage.size()));
    // Zeroed and read one byte short of its size, so the answer is always a terminated string.
    char answer[64] = {};
    ASSERT_GT(::read(s, answer, sizeof answer - 1), 0);
    ::close(s);
    EXPECT_THAT(std::string(answer), ::testing::StartsWith("HTTP/1.1 400"));
  }
  EXPECT_EQ(Disk(), Fixture);
  // The server's own view of the file must be unchanged as well: a page opened before the refusals
  // could still save.
  EXPECT_EQ(Server->Revision(), rev);
}

TEST_F(EditServer, ASaveChangesExactlyTheLinesOfItsTexts) {
  // One key the file has and one it lacks, so a single save covers both the changed line and the
  // added one.
  auto r = Server->Client().Post(
      "/api/save", Server->Own(),
      Form({{"revision", Server->Revision()}, {"t.sdxBtnCancel", "Abbruch"}, {"t.sdxBtnHelp", "&Hilfe"}}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_THAT(r->body, HasSubstr("\"saved\": 2"));
  // A key the file lacked goes after the section's last key, as the component's save puts it.
  EXPECT_EQ(Disk(),
            "; a comment\r\n[Other]\r\nfoo=bar\r\n[ExpPrintingSystem3]\r\nsdxBtnOK=OK\r\nsdxBtnCancel=Abbruch\r\n"
            "sdxUnknown=kept\r\nsdxBtnHelp=&Hilfe\r\n");
  // The answer carries the revision the file has after the save, so a page can save again without
  // loading anew.
  EXPECT_THAT(r->body, HasSubstr("\"revision\": \"" + Server->Revision() + "\""));
}

TEST_F(EditServer, CheckAnswersWithChecksFindingsForTheEditedTextAndWritesNothing) {
  // The first text breaks the placeholder rule; the second has an arrow, U+2192, that Windows-1252
  // cannot hold. Both are findings in a 200 answer, while a save of such an arrow is refused with
  // 422.
  auto r = Server->Client().Post(
      "/api/check", Server->Own(),
      Form({{"revision", Server->Revision()}, {"t.sdxBtnCancel", "Abbrechen %s"}, {"t.sdxBtnOK", "Gut \xE2\x86\x92"}}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_THAT(r->body, HasSubstr("sdxBtnCancel: placeholders differ: the default has none, the translation %s"));
  EXPECT_THAT(r->body, HasSubstr("\"reason\": \"\\\"\xE2\x86\x92\\\" (U+2192) has no equivalent in WINDOWS-1252"));
  // What is kept ends just before the arrow, with the space still there.
  EXPECT_THAT(r->body, HasSubstr("\"kept\": \"Gut \""));
  EXPECT_EQ(Disk(), Fixture);
}

// The README's command, as printed, in a folder holding its de.ini: the address reaches the browser.
TEST(EditCommand, TheReadmeCommandHandsTheAddressToXdgOpen) {
  const std::string readme = ReadBytes(std::filesystem::path(LUMARO_SOURCE_DIR) / "README.md");
  // The code fence is part of the search text, so the command is found where it opens a shell
  // block and not where a sentence mentions it. What follows on that line becomes the arguments.
  const std::string start = "```sh\n./build/release/tools/cli/lumaro-ps3 edit ";
  const std::size_t at = readme.find(start);
  ASSERT_NE(at, std::string::npos);
  std::istringstream words(readme.substr(at + start.size(), readme.find('\n', at + start.size()) - at - start.size()));
  std::vector<std::string> args{std::istream_iterator<std::string>(words), {}};
  // Stops here if the README's command changes, before unknown arguments reach the tool.
  ASSERT_EQ(args, (std::vector<std::string>{"de.ini", "--open"}));

  const TScratchDir dir;
  WriteBytes(dir / "de.ini", ReadBytes(std::filesystem::path(LUMARO_SOURCE_DIR) / "examples/translations/de.ini"));
  std::filesystem::create_directory(dir / "bin");
  WriteBytes(dir / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n");
  std::filesystem::permissions(dir / "bin" / "xdg-open", std::filesystem::perms::owner_all);
  // The folder with the script comes first and wins over an installed xdg-open; the system folders
  // stay because the script calls dirname.
  const TEditProcess server(dir / args[0], {args.begin() + 1, args.end()}, (dir / "bin").string() + ":/usr/bin:/bin");
  const std::filesystem::path opened = dir / "bin" / "opened";
  // The script runs on its own time, so the test polls for up to 200 times 25 ms, 5 s. The shell
  // creates the file before printf fills it, hence the wait for content as well.
  for (int i = 0; i < 200 && (!std::filesystem::exists(opened) || ReadBytes(opened).empty()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(ReadBytes(opened), "http://127.0.0.1:" + std::to_string(server.Port) + "/?token=" + server.Token);
}

}  // namespace
