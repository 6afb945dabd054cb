// The local HTTP server of the output folder, through Boost.Asio and Boost.Beast on one thread
// of its own, which make the socket calls themselves: pages and the feed with the site's address
// replaced by the local one, HTML pages with the reload script, other files sent in parts, and
// the event stream that notifies the pages when a rebuild has finished. Nothing of the output
// folder is read while a build writes it.
#ifndef DIARYGEN_SERVER_SITE_SERVER_H_
#define DIARYGEN_SERVER_SITE_SERVER_H_

#include <memory>
#include <optional>
#include <string>

#include "site/site_layout.h"

namespace diarygen {

// The part of home_addr after its scheme and host, where the output folder is served: "/diary/"
// for "http://example.org/diary/", "/" when it has none.
std::string served_path(const std::wstring& home_addr);

// The address the event stream is served at; its leading "." keeps it apart from every file,
// since no file whose name begins with "." is served.
extern const char kEventsPath[];

// The reason bind gives for a port that another server listens on.
extern const char kPortInUse[];

class site_server {
 public:
  site_server();
  ~site_server();
  site_server(const site_server&) = delete;
  site_server& operator=(const site_server&) = delete;

  // Takes the address (a name is looked up, its first address taken) and port (0: any free
  // port); the reason when it cannot.
  std::optional<std::string> bind(const std::string& address, int port);
  int port() const;
  // The address bound, as a URL writes its host ("127.0.0.1", "[::1]").
  std::string host() const;
  // The same for a browser on this machine: the address of every interface (0.0.0.0, ::) as the
  // loopback address of its family, which it answers on too.
  std::string browsable_host() const;
  bool is_loopback() const;

  // Serves on a thread of its own until stop().
  void start();
  void stop();

  // A build is about to write the output folder: returns once the server reads nothing of it,
  // and holds every request for its files until publish().
  void begin_build();
  // What a finished build left: the site to serve and, when the build failed, its error, which
  // every open page shows until a build succeeds (UTF-8 text). Each call is one more finished
  // build.
  void publish(const site_layout& layout, const std::optional<std::string>& error);

 private:
  struct state;
  std::unique_ptr<state> state_;
};

}  // namespace diarygen

#endif  // DIARYGEN_SERVER_SITE_SERVER_H_
