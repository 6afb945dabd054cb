#include "server/site_server.h"

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/served_file.h"
#include "server/served_page.h"
#include "text/codec.h"
#include "text/file_name.h"
#include "text/utf8.h"

namespace diarygen {

const char kEventsPath[] = "/.diarygen/events";

namespace {

// The library's limits: a request is small (a GET or a HEAD), a client that is slow to send or
// to take holds one thread for a few seconds at most per read or write, and the threads are
// enough for many browsers' event streams besides the page requests.
constexpr std::size_t kThreads = 48;
constexpr std::size_t kPayloadMaxLength = 8192;
constexpr std::size_t kHeaderMaxCount = 100;
constexpr std::size_t kPathMaxLength = 1024;
constexpr time_t kReadTimeoutSeconds = 5;
constexpr time_t kWriteTimeoutSeconds = 5;
constexpr time_t kKeepAliveSeconds = 2;
constexpr std::size_t kKeepAliveMaxCount = 100;
// An event stream sends a comment this often, so that a closed one ends its thread.
constexpr auto kEventStreamPing = std::chrono::seconds(10);

struct content_type {
  const char* extension;
  const char* type;
};

// Types by extension; pages and feeds get their charset where they are sent.
constexpr content_type kContentTypes[] = {
    {".html", "text/html"},      {".htm", "text/html"},           {".rdf", "application/rdf+xml"},
    {".xml", "application/xml"}, {".rss", "application/rss+xml"}, {".css", "text/css"},
    {".js", "text/javascript"},  {".json", "application/json"},   {".txt", "text/plain"},
    {".png", "image/png"},       {".jpg", "image/jpeg"},          {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},       {".svg", "image/svg+xml"},       {".webp", "image/webp"},
    {".ico", "image/x-icon"},    {".pdf", "application/pdf"},     {".woff2", "font/woff2"},
};

bool ends_with(const std::string& text, const char* end) {
  const std::size_t size = std::strlen(end);
  return text.size() >= size && text.compare(text.size() - size, size, end) == 0;
}

const char* type_of(const std::string& name) {
  for (const content_type& known : kContentTypes) {
    if (ends_with(name, known.extension)) return known.type;
  }
  return "application/octet-stream";
}

bool is_page(const char* type) { return std::strcmp(type, "text/html") == 0; }

bool is_feed(const char* type) {
  return std::strcmp(type, "application/rdf+xml") == 0 ||
         std::strcmp(type, "application/xml") == 0 || std::strcmp(type, "application/rss+xml") == 0;
}

// The path below the served folder that a request names, as UTF-8 names joined by "/"; nothing
// for what may not be served: a component that is empty (a doubled slash), hidden or "." or
// ".." however spelled (the library has decoded the escapes), a backslash, a NUL, a path too long.
std::optional<std::string> relative_request_path(const std::string& path,
                                                 const std::string& mount) {
  if (path.size() > kPathMaxLength || path.compare(0, mount.size(), mount) != 0) {
    return std::nullopt;
  }
  const std::string relative = path.substr(mount.size());
  if (relative.find('\0') != std::string::npos || relative.find('\\') != std::string::npos) {
    return std::nullopt;
  }
  std::size_t start = 0;
  while (start < relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    if (end == start || relative[start] == '.') return std::nullopt;
    start = end + 1;
  }
  return relative.empty() ? std::string(".") : relative;
}

bool is_host_text(const std::string& host) {
  if (host.empty()) return false;
  for (const unsigned char c : host) {
    if (!std::isalnum(c) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']') return false;
  }
  return true;
}

// A JSON string of UTF-8 text: quotes, backslashes and control characters escaped, the rest as
// it is, since the event stream is UTF-8.
std::string json_string(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      json += escape;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

}  // namespace

std::string served_path(const std::wstring& home_addr) {
  const std::string address = to_utf8(home_addr);
  const std::size_t scheme = address.find("://");
  const std::size_t path = address.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return path == std::string::npos ? "/" : address.substr(path);
}

struct site_server::state {
  httplib::Server http;
  std::thread listener;
  std::atomic<bool> listening{false};
  std::string address;
  int port = 0;

  std::mutex mutex;
  std::condition_variable built;
  site_layout layout;
  std::uint64_t build = 0;
  std::optional<std::string> error;
  bool stopping = false;

  void serve_file(const httplib::Request& request, httplib::Response& response);
  void serve_events(httplib::Response& response);
  std::string event_text();
};

void site_server::state::serve_file(const httplib::Request& request, httplib::Response& response) {
  site_layout served;
  {
    std::lock_guard<std::mutex> lock(mutex);
    served = layout;
  }
  const std::string mount = served_path(served.home_addr);
  if (request.path + "/" == mount || (request.path == "/" && mount != "/")) {
    response.set_redirect(mount);
    return;
  }
  response.set_header("Cache-Control", "no-store");
  const std::optional<std::string> relative = relative_request_path(request.path, mount);
  std::optional<host::served_file> file;
  if (relative) file = host::read_file_below(served.output, *relative);
  if (!file) {
    response.status = 404;
    response.set_content("404 not found\n", "text/plain");
    return;
  }
  const char* type = type_of(file->name);
  if (!is_page(type) && !is_feed(type)) {
    response.set_content(std::move(file->bytes), type);
    return;
  }
  const std::string host = request.get_header_value("Host");
  const std::string local =
      "http://" + (is_host_text(host) ? host : address + ":" + std::to_string(port));
  const std::string home = local + mount;
  const page_encoding encoding =
      is_feed(type) ? page_encoding::utf8
                    : encoding_of_page(file->bytes, served.encoding_of(from_file_name(*relative)));
  const std::string home_addr =
      encoding == page_encoding::utf8 ? to_utf8(served.home_addr) : encode_cp932(served.home_addr);
  std::string text = replace_at_characters(file->bytes, home_addr, home, encoding);
  if (is_page(type)) text = with_script(text, reload_script(kEventsPath, mount));
  response.set_content(std::move(text), std::string(type) + "; charset=" + charset_label(encoding));
}

std::string site_server::state::event_text() {
  return "data: {\"build\":" + std::to_string(build) +
         ",\"error\":" + (error ? json_string(*error) : "null") + "}\n\n";
}

void site_server::state::serve_events(httplib::Response& response) {
  response.set_header("Cache-Control", "no-store");
  // The first event is the build the stream starts after; each finished build sends one more.
  auto sent = std::make_shared<std::optional<std::uint64_t>>();
  response.set_chunked_content_provider("text/event-stream", [this, sent](std::size_t,
                                                                          httplib::DataSink& sink) {
    std::string text;
    {
      std::unique_lock<std::mutex> lock(mutex);
      built.wait_for(lock, kEventStreamPing, [&] { return stopping || !*sent || **sent != build; });
      if (stopping) {
        sink.done();
        return true;
      }
      if (!*sent || **sent != build) {
        text = event_text();
        *sent = build;
      } else {
        text = ": ping\n\n";
      }
    }
    return sink.write(text.data(), text.size());
  });
}

site_server::site_server() : state_(std::make_unique<state>()) {
  httplib::Server& http = state_->http;
  http.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  http.set_socket_options(host::set_listening_socket_options);
  http.set_tcp_nodelay(true);  // a response is sent whole at once: no wait for an ack
  http.set_payload_max_length(kPayloadMaxLength);
  http.set_read_timeout(kReadTimeoutSeconds);
  http.set_write_timeout(kWriteTimeoutSeconds);
  http.set_keep_alive_timeout(kKeepAliveSeconds);
  http.set_keep_alive_max_count(kKeepAliveMaxCount);
  http.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
    if (request.method != "GET" && request.method != "HEAD") {
      response.status = 405;
      response.set_header("Allow", "GET, HEAD");
      response.set_content("405 method not allowed\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (request.headers.size() > kHeaderMaxCount) {
      response.status = 431;
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  state* s = state_.get();
  http.Get(kEventsPath, [s](const httplib::Request&, httplib::Response& response) {
    s->serve_events(response);
  });
  http.Get(".*", [s](const httplib::Request& request, httplib::Response& response) {
    s->serve_file(request, response);
  });
}

site_server::~site_server() { stop(); }

std::optional<std::string> site_server::bind(const std::string& address, int port) {
  errno = 0;
  const int bound = port == 0 ? state_->http.bind_to_any_port(address)
                    : state_->http.bind_to_port(address, port) ? port
                                                               : -1;
  if (bound < 0) {
    const int reason = errno;
    return std::string(reason == EADDRINUSE ? "the port is in use"
                       : reason             ? std::strerror(reason)
                                            : "the address cannot be bound");
  }
  state_->address = address;
  state_->port = bound;
  return std::nullopt;
}

int site_server::port() const { return state_->port; }

void site_server::start() {
  state_->listening = true;
  state_->listener = std::thread([s = state_.get()] {
    s->http.listen_after_bind();
    s->listening = false;
  });
  // A stop before the library runs would not reach it.
  while (!state_->http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void site_server::stop() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopping = true;
  }
  state_->built.notify_all();
  state_->http.stop();
  // The library waits for its threads, and one may be reading a request a client sends slowly:
  // its connection is ended, and so is any the listener took meanwhile, until it has returned.
  while (state_->listening) {
    host::shut_down_connections(state_->port);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (state_->listener.joinable()) state_->listener.join();
}

void site_server::publish(const site_layout& layout, const std::optional<std::string>& error) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->layout = layout;
    state_->error = error;
    ++state_->build;
  }
  state_->built.notify_all();
}

}  // namespace diarygen
