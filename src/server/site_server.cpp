/*
 * Listens on one address, accepts connections on a thread of its own and hands each to the HTTP
 * code together with the shared site state. The order of calls is bind, then publish, then start,
 * since publish and begin_build touch the site directly until the thread exists. Once it runs,
 * they post their work to the io_context, so that the site is used from that one thread and needs
 * no lock. stop ends the thread, and the destructor calls it.
 */
#include "server/site_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <future>
#include <thread>

#include "host/open_file_limit.h"
#include "server/http_connection.h"
#include "server/loopback.h"
#include "server/served_site.h"
#include "text/utf8.h"

namespace diarygen {

const char kEventsPath[] = "/.diarygen/events";
const char kPortInUse[] = "the port is in use";

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// Descriptors kept for what is not a connection: the files being sent, the watch, the console.
constexpr long kDescriptorsKept = 64;
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);

// An IPv6 address gets brackets so that a port can follow it: "::1" gives "[::1]", and later
// "[::1]:8000".
std::string host_of(const asio::ip::address& address) {
  return address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
}

}  // namespace

std::string served_path(const std::wstring& home_addr) {
  const std::string address = to_utf8(home_addr);
  const std::size_t scheme = address.find("://");
  const std::size_t path = address.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return path == std::string::npos ? "/" : address.substr(path);
}

struct site_server::state {
  // Before the io_context: the connections it still owns when it goes leave the site.
  served_site site;
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer accept_retry{io};
  std::thread thread;
  std::size_t connection_limit = 0;

  // Keeps at most one accept or one retry pending; each completion decides how the next begins.
  void accept_next();
};

void site_server::state::accept_next() {
  acceptor.async_accept([this](boost::system::error_code error, tcp::socket socket) {
    // stop closes the acceptor, which completes the pending accept with an error; returning here
    // keeps that from starting a retry.
    if (!acceptor.is_open()) return;
    if (error) {
      // Out of descriptors, or a connection reset before it was taken: try again shortly.
      accept_retry.expires_after(kAcceptRetry);
      accept_retry.async_wait([this](boost::system::error_code waited) {
        if (!waited) accept_next();
      });
      return;
    }
    start_http_connection(std::move(socket), site);
    if (site.connection_count() >= connection_limit) {
      // Full: the next connection waits in the listen queue until one ends.
      site.when_room([this] { accept_next(); });
      return;
    }
    accept_next();
  });
}

site_server::site_server() : state_(std::make_unique<state>()) { state_->site.attach(state_->io); }

site_server::~site_server() { stop(); }

std::optional<std::string> site_server::bind(const std::string& address, int port) {
  boost::system::error_code error;
  tcp::resolver resolver(state_->io);
  const auto found =
      resolver.resolve(address, std::to_string(port),
                       tcp::resolver::passive | tcp::resolver::numeric_service, error);
  if (error || found.empty()) return "the address cannot be found";
  const tcp::endpoint endpoint = found.begin()->endpoint();
  tcp::acceptor& acceptor = state_->acceptor;
  acceptor.open(endpoint.protocol(), error);
  // The address may be taken again at once after an earlier server ended, but never shared with
  // one still listening (no SO_REUSEPORT), so that a port in use is an error.
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(tcp::socket::max_listen_connections, error);
  if (error) {
    acceptor.close();
    return std::string(error == asio::error::address_in_use ? kPortInUse : error.message());
  }
  // A limit of 1024 leaves 960 connections and one of 70 still gives 16; a negative result is
  // taken as no limit and gives 1048576.
  const long limit = host::raise_open_file_limit();
  state_->connection_limit =
      limit < 0 ? std::size_t(1) << 20
                : static_cast<std::size_t>(std::max(16L, limit - kDescriptorsKept));
  // Read from the acceptor once it is bound, so that with port 0 bound_host holds the port the
  // system chose.
  state_->site.loopback = is_loopback();
  state_->site.bound_host = host() + ":" + std::to_string(this->port());
  return std::nullopt;
}

int site_server::port() const {
  boost::system::error_code error;
  return state_->acceptor.local_endpoint(error).port();
}

std::string site_server::host() const {
  boost::system::error_code error;
  return host_of(state_->acceptor.local_endpoint(error).address());
}

std::string site_server::browsable_host() const {
  boost::system::error_code error;
  const asio::ip::address bound = state_->acceptor.local_endpoint(error).address();
  if (!bound.is_unspecified()) return host_of(bound);
  return host_of(bound.is_v6() ? asio::ip::address(asio::ip::address_v6::loopback())
                               : asio::ip::address(asio::ip::address_v4::loopback()));
}

bool site_server::is_loopback() const {
  boost::system::error_code error;
  return is_loopback_address(state_->acceptor.local_endpoint(error).address().to_string());
}

void site_server::start() {
  // The accept is queued before the thread begins, because run returns at once when the io_context
  // has no work.
  state_->accept_next();
  state_->thread = std::thread([s = state_.get()] { s->io.run(); });
}

void site_server::stop() {
  // Makes a second call, or one without start, do nothing: after join the thread is no longer
  // joinable.
  if (!state_->thread.joinable()) return;
  asio::post(state_->io, [s = state_.get()] {
    boost::system::error_code ignored;
    s->acceptor.close(ignored);
    s->accept_retry.cancel();
    s->site.close_all();
    s->io.stop();
  });
  state_->thread.join();
}

void site_server::begin_build() {
  if (!state_->thread.joinable()) {
    state_->site.begin_build();
    return;
  }
  // Waits until the server's thread has set the hold, so that the caller starts writing only after
  // it; the wait also keeps held alive for the handler that refers to it.
  std::promise<void> held;
  asio::post(state_->io, [s = state_.get(), &held] {
    s->site.begin_build();
    held.set_value();
  });
  held.get_future().wait();
}

void site_server::publish(const site_layout& layout, const std::optional<std::string>& error) {
  if (!state_->thread.joinable()) {
    state_->site.finish_build(layout, error);
    return;
  }
  // Returns without waiting, so the handler takes copies of layout and error, which the caller may
  // change meanwhile.
  asio::post(state_->io,
             [s = state_.get(), layout, error] { s->site.finish_build(layout, error); });
}

}  // namespace diarygen
