#include "server/served_site.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <cstdio>
#include <vector>

namespace diarygen {

namespace {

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

std::string served_site::event_text() const {
  return "data: {\"build\":" + std::to_string(build) +
         ",\"error\":" + (error ? json_string(*error) : "null") + "}\n\n";
}

void served_site::begin_build() { building_ = true; }

void served_site::finish_build(const site_layout& built,
                               const std::optional<std::string>& build_error) {
  building_ = false;
  layout = built;
  error = build_error;
  ++build;
  const std::vector<site_connection*> streams(streams_.begin(), streams_.end());
  for (site_connection* stream : streams) stream->send_event();
  run_waiting();
}

bool served_site::may_hold(std::size_t bytes) const {
  return bytes == 0 || held_ == 0 || held_ + bytes <= kHeldMaxBytes;
}

void served_site::when_readable(std::size_t hold, std::function<void()> go) {
  if (closing_) return;
  if (may_read(hold)) {
    go();
  } else {
    waiting_.push_back({hold, std::move(go)});
  }
}

void served_site::release(std::size_t bytes) {
  held_ -= bytes;
  // Later, on the server's thread: a release comes from a connection's end, where nothing new
  // may begin.
  if (!closing_ && !waiting_.empty() && !retry_posted_ && io_) {
    retry_posted_ = true;
    boost::asio::post(*io_, [this] {
      retry_posted_ = false;
      run_waiting();
    });
  }
}

void served_site::run_waiting() {
  std::deque<waiting_read> pending;
  pending.swap(waiting_);
  std::deque<waiting_read> kept;
  for (waiting_read& read : pending) {
    if (!closing_ && may_read(read.hold)) {
      read.go();
    } else {
      kept.push_back(std::move(read));
    }
  }
  // Those that waited keep their place before those that began to wait meanwhile.
  for (waiting_read& read : waiting_) kept.push_back(std::move(read));
  waiting_.swap(kept);
}

void served_site::remove(site_connection* connection) {
  connections_.erase(connection);
  streams_.erase(connection);
  if (room_ && !closing_) {
    std::function<void()> resume = std::move(room_);
    room_ = nullptr;
    boost::asio::post(*io_, std::move(resume));
  }
}

void served_site::close_all() {
  closing_ = true;
  room_ = nullptr;
  std::deque<waiting_read> dropped;
  dropped.swap(waiting_);
  const std::vector<site_connection*> open(connections_.begin(), connections_.end());
  for (site_connection* connection : open) connection->close();
}

}  // namespace diarygen
