// The HTTP server of an edit session: the session's page and its check and save requests, on
// the loopback interface, to the holder of the session's secret only. It is the one part of the
// engine that needs an HTTP library, so it is a library of its own that only the editor links.
#pragma once

#include "engine/edit/Session.h"

#include <memory>
#include <string>

namespace Engine::Edit {

// The HTTP server for one session, on 127.0.0.1 and (where the host has it) ::1.
class TEditServer {
 public:
  TEditServer(TEditSession& session, std::string token);
  ~TEditServer();
  TEditServer(const TEditServer&) = delete;
  TEditServer& operator=(const TEditServer&) = delete;

  // Binds `port`, or any free port when `port` is 0 or taken; the port bound. EToolError (exit 1)
  // when nothing can be bound.
  int Bind(int port);
  // The address to open: http://127.0.0.1:PORT/?token=TOKEN.
  std::string Address() const;
  // Serves until Stop, also when Stop came first.
  void Run();
  // From any thread, at any time: before Run, during it or after.
  void Stop();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace Engine::Edit
