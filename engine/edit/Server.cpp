#include "engine/edit/Server.h"

#include "engine/support/Errors.h"
#include "engine/support/Json.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Engine::Edit {

using Engine::Errors::EToolError;
using Engine::Errors::ExitProblems;
using Engine::Errors::Quoted;
using Engine::Errors::Shown;

namespace {

// No page sends more than its 1096 texts; this is far above that and far below harm.
constexpr std::size_t MaxRequestBytes = std::size_t{4} << 20;

}  // namespace

struct TEditServer::TImpl {
  TEditSession& Session;
  std::string Token;
  int Port = 0;
  httplib::Server V4, V6;
  bool HasV6 = false;
  // Stop may come before a listener runs, when the server's own stop() does nothing; so Stop only
  // says so, and Run stops each listener once it runs.
  std::mutex StopLock;
  std::condition_variable StopAsked;
  bool Stopping = false;

  TImpl(TEditSession& session, std::string token) : Session(session), Token(std::move(token)) {}

  std::string CookieName() const { return "lumaro-ps3-" + std::to_string(Port); }

  // Comparison in time independent of where the texts first differ.
  static bool SameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
    return d == 0;
  }

  std::string CookieToken(const httplib::Request& req) const {
    const std::string wanted = CookieName() + "=";
    for (std::size_t n = 0; n < req.get_header_value_count("Cookie"); ++n) {
      const std::string cookies = req.get_header_value("Cookie", n);
      for (std::size_t at = 0; at < cookies.size();) {
        std::size_t end = cookies.find(';', at);
        if (end == std::string::npos) end = cookies.size();
        std::string_view one = std::string_view(cookies).substr(at, end - at);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        if (one.starts_with(wanted)) return std::string(one.substr(wanted.size()));
        at = end + 1;
      }
    }
    return {};
  }

  static void Refuse(httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    res.set_content(why + "\n", "text/plain; charset=utf-8");
  }

  // The hosts this server answers to: the loopback addresses with its port, never a name that
  // some DNS could point here.
  bool OwnHost(const std::string& host) const {
    const std::string port = ":" + std::to_string(Port);
    return host == "127.0.0.1" + port || host == "[::1]" + port;
  }

  httplib::Server::HandlerResponse Guard(const httplib::Request& req, httplib::Response& res) const {
    const std::string host = req.get_header_value("Host");
    if (req.get_header_value_count("Host") != 1 || !OwnHost(host)) {
      Refuse(res, 421, "this server answers only to 127.0.0.1:" + std::to_string(Port));
      return httplib::Server::HandlerResponse::Handled;
    }
    const bool tokenInAddress = req.method == "GET" && req.path == "/" && req.has_param("token");
    const std::string given = tokenInAddress ? req.get_param_value("token") : CookieToken(req);
    if (!SameSecret(given, Token)) {
      Refuse(res, 403, "the address's token is missing or wrong: open the address lumaro-ps3 edit printed");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method != "GET" && req.method != "HEAD") {
      // A state-changing request from the page itself, never from another site's page.
      if (req.get_header_value_count("Origin") != 1 || req.get_header_value("Origin") != "http://" + host) {
        Refuse(res, 403, "a request from another origin");
        return httplib::Server::HandlerResponse::Handled;
      }
      if (!req.is_multipart_form_data()) {
        Refuse(res, 415, "the page sends form data");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    if (tokenInAddress) {
      // The token moves into a cookie of this origin, and the address in the bar loses it.
      res.set_header("Set-Cookie", CookieName() + "=" + Token + "; HttpOnly; SameSite=Strict; Path=/");
      res.set_redirect("/", 303);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  static void Answer(httplib::Response& res, const TAnswer& a) {
    res.status = a.Status;
    res.set_content(a.Json, "application/json; charset=utf-8");
  }

  // The form fields "revision", "t.KEY" (one per text) and "state" (keys whose states are wanted),
  // or 400.
  static bool Fields(const httplib::Request& req, std::string& revision, std::vector<TEdit>& edits,
                     std::vector<std::string>& stateKeys, TAnswer& bad) {
    bool haveRevision = false;
    for (const auto& [name, field] : req.files) {
      if (!field.filename.empty()) {
        bad = ErrorAnswer(400, "a file in the request");
        return false;
      }
      if (name == "revision" && !haveRevision) {
        revision = field.content;
        haveRevision = true;
      } else if (name == "state") {
        stateKeys.push_back(field.content);
      } else if (name.starts_with("t.")) {
        edits.push_back({name.substr(2), field.content});
      } else {
        bad = ErrorAnswer(400, "an unknown field " + Quoted(name));
        return false;
      }
    }
    if (!haveRevision) bad = ErrorAnswer(400, "the request names no revision");
    return haveRevision;
  }

  void Setup(httplib::Server& s) {
    s.new_task_queue = [] { return new httplib::ThreadPool(4); };
    s.set_payload_max_length(MaxRequestBytes);
    // The library's default also sets SO_REUSEPORT, which lets a second session of the same file bind
    // its port and take half of this page's requests; SO_REUSEADDR alone still allows a restart on the
    // port at once.
    s.set_socket_options([](socket_t sock) {
      const int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    s.set_read_timeout(10, 0);
    s.set_tcp_nodelay(true);
    s.set_keep_alive_max_count(1000);  // an answer is one write: no wait for the peer's acknowledgement
    s.set_default_headers({{"Cache-Control", "no-store"},
                           {"X-Content-Type-Options", "nosniff"},
                           {"Referrer-Policy", "no-referrer"},
                           {"X-Frame-Options", "DENY"},
                           {"Content-Security-Policy",
                            "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                            "connect-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; "
                            "frame-ancestors 'none'"}});
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) { return Guard(req, res); });
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
      std::string why = "unexpected failure";
      try {
        std::rethrow_exception(ep);
      } catch (const std::exception& e) {
        why = e.what();
      } catch (...) {
      }
      Answer(res, ErrorAnswer(500, why));
    });
    s.Get("/", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(Session.Page(), "text/html; charset=utf-8");
    });
    s.Get("/api/ping", [this](const httplib::Request&, httplib::Response& res) {
      Engine::Json::TJsonWriter w;
      w.BeginObject();
      w.Key("revision");
      w.String(Session.Revision());
      w.EndObject();
      Answer(res, {200, w.Text()});
    });
    auto post = [this](bool save) {
      return [this, save](const httplib::Request& req, httplib::Response& res) {
        std::string revision;
        std::vector<TEdit> edits;
        std::vector<std::string> stateKeys;
        TAnswer bad;
        if (!Fields(req, revision, edits, stateKeys, bad)) return Answer(res, bad);
        Answer(res, save ? Session.Save(revision, edits) : Session.Check(revision, edits, stateKeys));
      };
    };
    s.Post("/api/check", post(false));
    s.Post("/api/save", post(true));
  }
};

TEditServer::TEditServer(TEditSession& session, std::string token)
    : FImpl(std::make_unique<TImpl>(session, std::move(token))) {
  FImpl->Setup(FImpl->V4);
  FImpl->Setup(FImpl->V6);
}

TEditServer::~TEditServer() = default;

int TEditServer::Bind(int port) {
  int bound = port > 0 && FImpl->V4.bind_to_port("127.0.0.1", port) ? port : -1;
  if (bound < 0) bound = FImpl->V4.bind_to_any_port("127.0.0.1");
  if (bound <= 0) throw EToolError("cannot listen on 127.0.0.1: no port can be bound", ExitProblems);
  FImpl->Port = bound;
  FImpl->HasV6 = FImpl->V6.bind_to_port("::1", bound);  // a host without IPv6 serves on 127.0.0.1 only
  return bound;
}

std::string TEditServer::Address() const {
  return "http://127.0.0.1:" + std::to_string(FImpl->Port) + "/?token=" + FImpl->Token;
}

void TEditServer::Run() {
  struct TListener {
    httplib::Server* Server;
    std::atomic<bool> Done{false};
    std::thread Thread;
  };
  TListener listeners[2] = {{&FImpl->V4, {}, {}}, {FImpl->HasV6 ? &FImpl->V6 : nullptr, {}, {}}};
  for (TListener& l : listeners)
    if (l.Server)
      l.Thread = std::thread([&l] {
        l.Server->listen_after_bind();
        l.Done = true;
      });
  {
    std::unique_lock<std::mutex> lock(FImpl->StopLock);
    FImpl->StopAsked.wait(lock, [this] { return FImpl->Stopping; });
  }
  for (TListener& l : listeners) {
    if (!l.Server) continue;
    // Until it runs, stop() has nothing to stop: ask again.
    while (!l.Done) {
      l.Server->stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    l.Thread.join();
  }
}

void TEditServer::Stop() {
  {
    const std::lock_guard<std::mutex> lock(FImpl->StopLock);
    FImpl->Stopping = true;
  }
  FImpl->StopAsked.notify_all();
}

}  // namespace Engine::Edit
