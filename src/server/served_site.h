// What the connections of the server share, all on the server's one thread: the site as the
// last finished build left it, the hold on reading the output folder while a build writes it,
// the memory that responses sent from memory take, and the open connections.
#ifndef DIARYGEN_SERVER_SERVED_SITE_H_
#define DIARYGEN_SERVER_SERVED_SITE_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "server/site_server.h"

namespace boost::asio {
class io_context;
}

namespace diarygen {

// The server's limits, in one place; the manual's SERVE section lists them.
constexpr std::size_t kHeaderMaxBytes = 8192;            // a request's line and headers
constexpr std::size_t kBodyMaxBytes = 8192;              // a request's body
constexpr std::size_t kHeaderMaxCount = 100;             // a request's headers
constexpr auto kRequestTime = std::chrono::seconds(10);  // to send a whole request
constexpr auto kWriteTime = std::chrono::seconds(10);    // for a client to take each part sent
constexpr auto kEventStreamPing = std::chrono::seconds(15);
// A page, feed or text file up to this size is read whole, between builds, and sent from
// memory with its address replaced; a larger one is sent from the file as it is.
constexpr std::size_t kTextMaxBytes = 8 << 20;
// What all responses sent from memory hold at once; one that would pass it waits.
constexpr std::size_t kHeldMaxBytes = 64 << 20;
// The part of a file read and sent at a time.
constexpr std::size_t kChunkBytes = 64 << 10;

// A connection as the site sees it.
class site_connection {
 public:
  virtual void close() = 0;       // ends it at once
  virtual void send_event() = 0;  // for an event stream: a build has finished
 protected:
  ~site_connection() = default;
};

class served_site {
 public:
  void attach(boost::asio::io_context& io) { io_ = &io; }

  site_layout layout;
  std::uint64_t build = 0;           // the number of builds finished
  std::optional<std::string> error;  // the last build's, UTF-8
  std::string bound_host;            // the host and port bound, for a request that names none
  bool loopback = true;  // bound to a loopback address: only loopback hosts are answered

  // The event a page's script reads: the build's number and its error.
  std::string event_text() const;

  // A build is about to write the output folder: reads from it wait until it has finished.
  void begin_build();
  // A build has finished: the site it left is served, reads go on, event streams are notified.
  void finish_build(const site_layout& built, const std::optional<std::string>& build_error);

  // Calls go once the output folder may be read (no build runs) and, when hold is above 0,
  // hold bytes more may be held in memory; at once when they may.
  void when_readable(std::size_t hold, std::function<void()> go);
  bool may_hold(std::size_t bytes) const;
  void hold(std::size_t bytes) { held_ += bytes; }
  void release(std::size_t bytes);

  void add(site_connection* connection) { connections_.insert(connection); }
  void remove(site_connection* connection);
  std::size_t connection_count() const { return connections_.size(); }
  // Called once when a connection ends while the server waits for a free descriptor for one more.
  void when_room(std::function<void()> resume) { room_ = std::move(resume); }
  void add_stream(site_connection* stream) { streams_.insert(stream); }
  void remove_stream(site_connection* stream) { streams_.erase(stream); }

  // Closes every connection and drops every waiting read: the server stops.
  void close_all();

 private:
  struct waiting_read {
    std::size_t hold;
    std::function<void()> go;
  };
  bool may_read(std::size_t hold) const { return !building_ && may_hold(hold); }
  void run_waiting();

  boost::asio::io_context* io_ = nullptr;
  bool building_ = false;
  bool closing_ = false;
  bool retry_posted_ = false;
  std::size_t held_ = 0;
  std::deque<waiting_read> waiting_;
  std::unordered_set<site_connection*> connections_;
  std::unordered_set<site_connection*> streams_;
  std::function<void()> room_;
};

}  // namespace diarygen

#endif  // DIARYGEN_SERVER_SERVED_SITE_H_
