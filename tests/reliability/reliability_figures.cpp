// The figures of docs/reliability.md: time and peak memory of each input built to hurt, read
// through the library and, with --cli, through each lumaro-ps3 command. Every measurement runs
// in a process of its own, so that its peak resident size (wait4's ru_maxrss) is its own.
//
//   reliability_figures [--cli PATH/lumaro-ps3] [--only NAME] [--limit SECONDS]
// A command still running after --limit seconds (default 600) is killed and reported so.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AdversarialInputs.h"
#include "ReliabilitySupport.h"

// Prints two Markdown tables on standard output, one row per measurement. For each input,
// MeasureLibrary forks a child that makes and checks it and sends its time and verdict back
// through a pipe. If a tool path was given, MeasureCli then writes each input to a scratch folder
// and passes six command lines one by one to Run, which spawns, polls and times them. Peak memory
// comes from the usage that wait4 returns for the child. LimitSeconds, set while the arguments are
// parsed, bounds the spawned commands only, not the library runs.
extern char** environ;

namespace {

using Reliability::TAdversarialInput;

int LimitSeconds = 600;  // a command still running then is killed and reported so

// Status is the raw wait status, to be read with the WIFEXITED family, or -1 when the command
// could not be spawned.
struct TMeasure {
  double Seconds = 0;
  double PeakMb = 0;
  int Status = 0;
  bool KilledAtLimit = false;
};

// Linux gives ru_maxrss in kilobytes, so 204800 becomes 200 MB.
double Mb(const rusage& u) { return static_cast<double>(u.ru_maxrss) / 1024.0; }

// The library: make the input, then read and check it, in a child process.
void MeasureLibrary(const TAdversarialInput& input) {
  int pipeFd[2];
  if (::pipe(pipeFd) != 0) return;
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFd[0]);
    // Making the input is outside the timed span but inside the measured process, so the peak
    // includes it while the seconds cover Verify alone.
    const std::string bytes = input.Make();
    const auto start = std::chrono::steady_clock::now();
    const std::string problem = input.Verify(bytes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The first line is the time and the rest the verdict, such as "0.123456" followed by "ok";
    // the parent splits at the first newline.
    const std::string report = std::to_string(seconds) + "\n" + (problem.empty() ? "ok" : problem);
    if (::write(pipeFd[1], report.data(), report.size()) < 0) std::_Exit(2);
    std::_Exit(problem.empty() ? 0 : 1);
  }
  ::close(pipeFd[1]);
  std::string report;
  char buffer[4096];
  // Reads to end of file before waiting, so a long report cannot fill the pipe and block the
  // child. The end comes only because the parent has closed its own write end.
  for (ssize_t n; (n = ::read(pipeFd[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFd[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  // A child that died before reporting leaves no newline: the time prints as -1.00 s, and nl + 1
  // wraps to 0, so the whole, possibly empty, report follows "WRONG: ".
  const std::size_t nl = report.find('\n');
  std::printf("| %s | %s | %.2f s | %.0f MB | %s |\n", input.Name, input.What,
              nl == std::string::npos ? -1.0 : std::stod(report.substr(0, nl)), Mb(usage),
              WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "correct" : ("WRONG: " + report.substr(nl + 1)).c_str());
}

TMeasure Run(const std::vector<std::string>& args, const std::string& outDir, std::string& firstErrLine) {
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which must stay unchanged until the spawn.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output goes to files rather than pipes, so the command never waits for a reader. Each run
  // truncates both files, so the error text has to be read before the next run.
  const std::string out = outDir + "/stdout", err = outDir + "/stderr";
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  TMeasure m;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // No PATH search is made: argv[0] must be a path to the program.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    m.Status = -1;
    return m;
  }
  rusage usage{};
  // Polls about every 10 ms so that the limit can be enforced; the measured time can therefore
  // exceed the real one by about that much.
  while (::wait4(pid, &m.Status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(LimitSeconds)) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &m.Status, 0, &usage);
      m.KilledAtLimit = true;
      break;
    }
    ::usleep(10000);
  }
  m.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.PeakMb = Mb(usage);
  posix_spawn_file_actions_destroy(&actions);
  const std::string errText = Reliability::ReadBytes(err);
  firstErrLine = errText.substr(0, errText.find('\n'));
  // 87 characters plus the three dots make exactly 90.
  if (firstErrLine.size() > 90) firstErrLine = firstErrLine.substr(0, 87) + "...";
  return m;
}

void MeasureCli(const std::string& tool, const TAdversarialInput& input, const Reliability::TScratchDir& dir) {
  const std::string file = dir.File(input.Name);
  // Made in a child: a spawned process starts with its parent's peak resident size, so the
  // parent must never hold an input.
  std::fflush(stdout);
  const pid_t maker = ::fork();
  if (maker == 0) {
    Reliability::WriteBytes(file, input.Make());
    std::_Exit(0);
  }
  ::waitpid(maker, nullptr, 0);
  const std::string copy = dir.File(std::string("copy-") + input.Name);
  const std::vector<std::pair<const char*, std::vector<std::string>>> commands{
      {"check", {tool, "check", file}},
      {"update", {tool, "update", copy}},
      {"apply", {tool, "apply", file}},
      {"convert", {tool, "convert", "--from", "UTF-8", "--to", "WINDOWS-1252", file, "-o", dir.File("converted")}},
      {"form", {tool, "form", file}},
      {"form --from-ini", {tool, "form", "--from-ini", file, "-o", dir.File("form.dfm")}},
  };
  for (const auto& [name, args] : commands) {
    // The update command gets a fresh copy, so the file the other commands read stays as it was
    // made.
    if (std::string(name) == "update")
      std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    std::string errLine;
    const TMeasure m = Run(args, dir.Path().string(), errLine);
    // The limit is tested first, since the kill would otherwise show as "SIGNAL 9". A failed
    // spawn's -1 counts as neither exited nor signaled and shows as "?".
    std::string outcome = m.KilledAtLimit         ? "still running at " + std::to_string(LimitSeconds) + " s, killed"
                          : WIFEXITED(m.Status)   ? "exit " + std::to_string(WEXITSTATUS(m.Status))
                          : WIFSIGNALED(m.Status) ? "SIGNAL " + std::to_string(WTERMSIG(m.Status))
                                                  : "?";
    // A vertical bar in the message would split the table cell.
    for (char& c : errLine)
      if (c == '|') c = '/';
    std::printf("| %s | %s | %s | %.2f s | %.0f MB | %s |\n", input.Name, name, outcome.c_str(), m.Seconds, m.PeakMb,
                errLine.c_str());
    std::fflush(stdout);
  }
  std::remove(file.c_str());
  std::remove(copy.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string tool, only;
  for (int i = 1; i < argc; ++i) {
    // An option given last without its value fails the i + 1 test and ends in the usage message.
    if (!std::strcmp(argv[i], "--cli") && i + 1 < argc)
      tool = argv[++i];
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
      only = argv[++i];
    else if (!std::strcmp(argv[i], "--limit") && i + 1 < argc)
      LimitSeconds = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "usage: %s [--cli PATH/lumaro-ps3] [--only NAME] [--limit SECONDS]\n", argv[0]);
      return 2;
    }
  }
  std::printf("Huge line: %zu bytes%s\n\n", Reliability::HugeLineBytes(),
              Reliability::SanitizerBuild() ? " (sanitizer build)" : "");
  std::printf("| input | what | library: time | peak memory | result |\n|---|---|---|---|---|\n");
  for (const TAdversarialInput& input : Reliability::AdversarialInputs())
    if (only.empty() || only == input.Name) MeasureLibrary(input);
  if (tool.empty()) return 0;

  std::printf(
      "\n| input | command | outcome | time | peak memory | standard error, first line |\n"
      "|---|---|---|---|---|---|\n");
  Reliability::TScratchDir dir;
  for (const TAdversarialInput& input : Reliability::AdversarialInputs())
    if (only.empty() || only == input.Name) MeasureCli(tool, input, dir);
  return 0;
}
