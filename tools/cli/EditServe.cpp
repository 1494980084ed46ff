// lumaro-ps3-edit: `edit` served in this process.
#include "EditCommand.h"
#include "Output.h"

#include "engine/edit/Server.h"
#include "engine/edit/Session.h"
#include "engine/support/Errors.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <thread>
#include <vector>

#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. It passes on the environment, where xdg-open finds
// the user's display and browser settings.
extern char** environ;

namespace Commands {

using Engine::Edit::NewToken;
using Engine::Edit::PreferredPort;
using Engine::Edit::TEditServer;
using Engine::Edit::TEditSession;
using Engine::Errors::Shown;

namespace {

void OpenInBrowser(const std::string& address) {
  pid_t pid = 0;
  // The address is one argument and no shell reads it. The casts only satisfy the parameter type,
  // and the null pointer ends the list.
  std::vector<char*> argv{const_cast<char*>("xdg-open"), const_cast<char*>(address.c_str()), nullptr};
  // posix_spawnp returns the error number itself, so strerror gets that value and not errno.
  const int failed = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ);
  if (failed) {
    Cli::Warn(std::string("cannot start xdg-open: ") + std::strerror(failed) + "; open the address yourself");
    return;
  }
  // Waiting for the child keeps it from staying a zombie; the detached thread does it so that a
  // slow xdg-open does not hold up the server.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace

int RunEdit(const std::string& path, const std::string& codePage, bool open) {
  TEditSession session(path, codePage);
  session.OnSave([](const std::string& line) { std::cout << line << std::endl; });
  TEditServer server(session, NewToken());
  // Done before the waiter thread exists, so an exception from here unwinds past no joinable
  // thread, which would end the process.
  server.Bind(PreferredPort(path));

  // SIGINT and SIGTERM stop the server from a thread of their own: the server's threads, started
  // after this, inherit the blocked signals.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::thread waiter([&] {
    int signal = 0;
    sigwait(&stops, &signal);
    server.Stop();
  });

  std::cout << "Editing " << Shown(path) << " at " << server.Address() << " (Ctrl+C stops)" << std::endl;
  if (open) OpenInBrowser(server.Address());
  server.Run();
  // The waiter uses stops and server by reference, so it must have ended before these locals are
  // destroyed.
  waiter.join();
  pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
  std::cout << Shown(path) << ": stopped" << std::endl;
  return Engine::Errors::ExitClean;
}

}  // namespace Commands
