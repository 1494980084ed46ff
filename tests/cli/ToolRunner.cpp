/*
 * Starts a program with posix_spawn, feeds it optional input, waits for it and returns its exit
 * status and captured output. RunTool puts the tool's path in front of the arguments and hands
 * over to RunProgram, which does the rest. Output goes to files rather than pipes, so a program
 * that writes much cannot block while its input is still being written. The files are read after
 * waitpid, when the program has ended.
 */
#include "ToolRunner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

extern char** environ;

namespace LumaroTest {

std::filesystem::path SourceDir() { return LUMARO_SOURCE_DIR; }
std::filesystem::path CliData() { return SourceDir() / "tests" / "data" / "cli"; }

TToolRun RunTool(const std::vector<std::string>& args, const std::filesystem::path& cwd, const TRunOptions& options) {
  std::vector<std::string> command{LUMARO_PS3_TOOL};
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram(command, cwd, options);
}

TToolRun RunProgram(const std::vector<std::string>& command, const std::filesystem::path& cwd,
                    const TRunOptions& options) {
  const TScratchDir capture;
  const std::string outPath = options.DiscardOutput ? std::string("/dev/null") : (capture / "stdout").string();
  const std::string errPath = (capture / "stderr").string();

  int pipeFds[2] = {-1, -1};
  // O_CLOEXEC keeps both pipe ends out of the child, except for the copy that adddup2 makes on its
  // standard input. If the child kept the write end too, it would never see end of file.
  if (options.Input && ::pipe2(pipeFds, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.Input)
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  else if (!options.InputPath.empty())
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, options.InputPath.c_str(), O_RDONLY, 0);
  else
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Actions run in the order added, so a relative InputPath is opened from the test's own folder,
  // before the change to cwd.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  std::vector<std::string> argvStrings = command;
  std::vector<char*> argv;
  for (std::string& a : argvStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  // A tool that stops reading breaks the pipe: that must not end the test, while the tool keeps
  // the default disposition.
  if (options.Input) std::signal(SIGPIPE, SIG_IGN);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argvStrings.front().c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The read end is closed first, so that a write fails with EPIPE once the child has gone.
  // Closing the write end last gives the child its end of file.
  if (options.Input) {
    ::close(pipeFds[0]);
    if (rc == 0) {
      // The tool may stop reading early (and the pipe then breaks): write what it takes.
      const std::string& bytes = *options.Input;
      for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(pipeFds[1], bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
    }
    ::close(pipeFds[1]);
  }
  // posix_spawnp returns the error number instead of setting errno. The throw waits until the pipe
  // ends are closed.
  if (rc != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(rc));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));

  TToolRun run;
  run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!options.DiscardOutput) run.Out = ReadBytes(outPath);
  run.Err = ReadBytes(errPath);
  return run;
}

}  // namespace LumaroTest
