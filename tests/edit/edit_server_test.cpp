// The editor's server in process: a stop that comes at once, or before the server runs, ends it.
#include "ScratchDir.h"
#include "ToolRunner.h"
#include "engine/edit/Server.h"
#include "engine/edit/Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

// Runs `server` to its end on a thread of its own; a run that does not end within 20 s fails the
// whole test program at once (a hung server would otherwise hold it until ctest gives up).
void RunsToItsEnd(Engine::Edit::TEditServer& server, bool stopFirst) {
  if (stopFirst) server.Stop();
  std::promise<void> ended;
  std::future<void> end = ended.get_future();
  std::thread serving([&] {
    server.Run();
    ended.set_value();
  });
  if (!stopFirst) server.Stop();
  if (end.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the server did not stop";
    std::_Exit(1);
  }
  serving.join();
}

TEST(EditServerStop, EndsTheRunWhenItComesAtOnceOrBeforeTheRun) {
  const LumaroTest::TScratchDir dir;
  LumaroTest::WriteBytes(dir / "de.ini",
                         LumaroTest::ReadBytes(LumaroTest::SourceDir() / "examples/translations/de.ini"));
  Engine::Edit::TEditSession session((dir / "de.ini").string(), "windows-1252");
  // The race lay between a listener's start and the stop: many short runs meet it.
  for (int i = 0; i < 40; ++i) {
    Engine::Edit::TEditServer server(session, Engine::Edit::NewToken());
    server.Bind(0);
    RunsToItsEnd(server, i % 2 == 1);
  }
}

}  // namespace
