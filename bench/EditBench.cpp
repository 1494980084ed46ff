// lumaro-ps3 edit: one edited text saved through the server, as the page saves it (an HTTP request
// on the loopback interface, the save, check's answer for the saved file), beside the component's
// own SaveToFile of the same file with one text changed.
#include "BenchFiles.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "engine/edit/Server.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <regex>
#include <stdexcept>
#include <thread>

namespace {

// Gives each benchmark its own copy, since the saves change the file and de.ini must stay as it
// was written.
std::string CopyOfGerman(const std::string& name) {
  const std::string path = Lumarobench::BenchFiles().Folder + "/" + name;
  Lumarobench::WriteFileBytes(path, Lumarobench::ReadFileBytes(Lumarobench::BenchFiles().German));
  return path;
}

void BM_SaveThroughServer(benchmark::State& state) {
  const std::string path = CopyOfGerman("edit-server.ini");
  Engine::Edit::TEditSession session(path, "windows-1252");
  const std::string token = Engine::Edit::NewToken();
  Engine::Edit::TEditServer server(session, token);
  // Bound before the thread starts, so the port is known for the client, the cookie name and the
  // Origin header.
  const int port = server.Bind(0);
  std::thread serving([&] { server.Run(); });
  const std::string host = "127.0.0.1:" + std::to_string(port);
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);  // as browsers do
  const httplib::Headers headers{{"Cookie", "lumaro-ps3-" + std::to_string(port) + "=" + token},
                                 {"Origin", "http://" + host}};
  // Each request carries the revision taken from the reply before it; the first comes from the
  // session.
  std::string revision = session.Revision();
  const std::regex revisionField("\"revision\": \"([^\"]+)\"");
  std::size_t n = 0;
  for (auto _ : state) {
    // Odd saves send Abbruch and even ones Abbrechen, so no two successive saves carry the same
    // text.
    const httplib::MultipartFormDataItems form{{"revision", revision, "", ""},
                                               {"t.sdxBtnCancel", ++n % 2 ? "Abbruch" : "Abbrechen", "", ""}};
    const httplib::Result r = client.Post("/api/save", headers, form);
    std::smatch m;
    // Leaving the loop here still reaches Stop and join below.
    if (!r || r->status != 200 || !std::regex_search(r->body, m, revisionField)) {
      state.SkipWithError("the save through the server failed");
      break;
    }
    revision = m[1];
  }
  // The thread uses server by reference, so it has to end before server goes out of scope; join
  // waits for Run to return.
  server.Stop();
  serving.join();
}
BENCHMARK(BM_SaveThroughServer)->Name("Edit/SaveThroughServer/de")->Unit(benchmark::kMillisecond);

void BM_ComponentSaveToFile(benchmark::State& state) {
  const std::string path = CopyOfGerman("edit-component.ini");
  Lumaroprintsys3::TLumaroPrintSys3 component(nullptr);
  component.LoadFromFile(path);
  // The member is looked up by its key once, outside the timed loop, so only the assignment and
  // the save are measured.
  System::AnsiString Lumaroprintsys3::TLumaroPrintSys3::*cancel = nullptr;
  for (const Lumaroprintsys3::TCatalogueEntry& e : Lumaroprintsys3::CatalogueEntries())
    if (e.IniKey == "sdxBtnCancel") cancel = e.Text;
  std::size_t n = 0;
  for (auto _ : state) {
    component.*cancel = ++n % 2 ? "Abbruch" : "Abbrechen";
    component.SaveToFile(path);
  }
}
BENCHMARK(BM_ComponentSaveToFile)->Name("Edit/ComponentSaveToFile/de")->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs the two benchmarks registered above; BenchFiles is first called inside
// one of them, before its timed loop.
BENCHMARK_MAIN();
