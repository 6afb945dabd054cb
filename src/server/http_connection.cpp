/*
 * Runs one HTTP connection as a chain of asynchronous steps, each started by the handler of the
 * one before. A request taken in by read_request passes through on_request and answer, which
 * settle errors, host, method and redirects; answer_file then chooses between a text rewritten in
 * memory and a file sent in parts. Both ways end in response_sent, which reads the next request or
 * closes, while an event stream keeps its connection until close. Pending handlers keep the object
 * alive, and closed_ tells the later steps to stop.
 */
#include "server/http_connection.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "host/served_file.h"
#include "server/byte_range.h"
#include "server/content_type.h"
#include "server/loopback.h"
#include "server/request_path.h"
#include "server/served_page.h"
#include "text/codec.h"
#include "text/file_name.h"
#include "text/utf8.h"

namespace diarygen {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

using text_response = http::response<http::string_body>;
using head_response = http::response<http::empty_body>;

// A Host value that may be written into links as it is: a name or an address with a port.
bool is_host_text(const std::string& host) {
  if (host.empty()) return false;
  for (const unsigned char c : host) {
    if (!std::isalnum(c) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']') return false;
  }
  return true;
}

page_encoding as_page_encoding(text_encoding encoding) {
  return is_utf8(encoding) ? page_encoding::utf8 : page_encoding::cp932;
}

// no-store makes the browser ask again after a build instead of showing a copy it kept; nosniff
// holds it to the Content-Type sent.
template <class Response>
void set_common_fields(Response& response) {
  response.set(http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
}

// Memory a response sent from memory holds, given back when it ends.
class held_bytes {
 public:
  held_bytes(served_site& site, std::size_t bytes) : site_(site), bytes_(bytes) {
    site_.hold(bytes_);
  }
  ~held_bytes() { site_.release(bytes_); }
  // A copy would release the same bytes a second time.
  held_bytes(const held_bytes&) = delete;
  held_bytes& operator=(const held_bytes&) = delete;

 private:
  served_site& site_;
  std::size_t bytes_;
};

// Owned only by the shared_ptr in its pending handlers: when the last of them is gone, the
// destructor takes it off the site. The site is given a plain pointer and must outlive the
// connection, because the destructor and held_ both call into it.
class http_connection : public site_connection,
                        public std::enable_shared_from_this<http_connection> {
 public:
  http_connection(asio::ip::tcp::socket socket, served_site& site)
      : stream_(std::move(socket)), ping_(stream_.get_executor()), site_(site) {
    site_.add(this);
  }
  ~http_connection() { site_.remove(this); }

  void read_request();
  void close() override;
  void send_event() override;

 private:
  void on_request(beast::error_code error);
  void answer();
  void answer_file(const std::string& host, const std::string& relative);
  void send_from_memory(host::served_file& file, const content_type& type, const std::string& host,
                        const std::string& relative);
  void send_from_file(host::served_file file, const std::string& charset);
  void send_next_part();
  void send_plain(http::status status, const std::string& text);
  void send_redirect(const std::string& location);
  void send(text_response response);
  void response_sent(beast::error_code error);
  void open_event_stream();
  void write_event_stream();
  void wait_for_close();

  bool is_head() const { return request_.method() == http::verb::head; }

  // Declared before ping_, which takes its executor from here: members are built in the order of
  // their declaration.
  beast::tcp_stream stream_;
  asio::steady_timer ping_;
  served_site& site_;
  // Kept from one request to the next, since a read may already take in the start of the following
  // request.
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  // Replaced only in on_request, which does not run again before response_sent starts the next
  // read, so a delayed answer_file still sees its own request.
  http::request<http::string_body> request_;
  bool closed_ = false;

  // The response being sent: from memory, or a header and then parts of a file.
  std::optional<text_response> text_;
  // Counts the body in text_ against the site's memory until response_sent or the destructor drops
  // it.
  std::unique_ptr<held_bytes> held_;
  std::optional<head_response> head_;
  std::optional<host::served_file> file_;
  // The next byte of file_ to read; remaining_ is what the client is still owed. During a GET
  // their sum stays at the end of the range.
  std::uint64_t offset_ = 0;
  std::uint64_t remaining_ = 0;
  std::vector<char> part_;

  // An event stream: what is being written, and the build the page was last notified of.
  std::string stream_text_;
  std::uint64_t told_build_ = 0;
  // True while a write reads from stream_text_, which must not change until it ends.
  bool writing_ = false;
  char discarded_[512];
};

void http_connection::read_request() {
  // A Beast parser serves one message, so each request gets a new one.
  parser_.emplace();
  parser_->header_limit(kHeaderMaxBytes);
  parser_->body_limit(kBodyMaxBytes);
  // One deadline for the whole read, so it also limits how long a kept connection may idle between
  // requests.
  stream_.expires_after(kRequestTime);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code error, std::size_t) {
                     self->on_request(error);
                   });
}

void http_connection::on_request(beast::error_code error) {
  if (closed_) return;
  if (error == http::error::header_limit) {
    // Clears what the previous request left: its HEAD would make send drop the body. The
    // connection is not kept, as the rest of the oversized request is still unread and would be
    // parsed as the next one.
    request_ = {};
    request_.keep_alive(false);
    send_plain(http::status::request_header_fields_too_large, "431 request header too large\n");
  } else if (error == http::error::body_limit) {
    request_ = {};
    request_.keep_alive(false);
    send_plain(http::status::payload_too_large, "413 request body too large\n");
  } else if (error &&
             error.category() == http::make_error_code(http::error::bad_method).category() &&
             error != http::error::end_of_stream && error != http::error::partial_message) {
    // Parse errors come here, told by Beast's category. A client that closed between requests or
    // in the middle of one gives an error of the same category, but is excluded above and ends in
    // the close below, as do timeouts and socket errors.
    request_ = {};
    request_.keep_alive(false);
    send_plain(http::status::bad_request, "400 bad request\n");
  } else if (error) {
    close();  // closed, reset or too slow: there is nobody to answer
  } else {
    request_ = parser_->release();
    answer();
  }
}

// Each check that fails sends one response and returns, since a second send would replace text_
// while the first is still being written. The host is checked first, so the rule for loopback
// covers the event stream too.
void http_connection::answer() {
  std::string host(request_[http::field::host]);
  // HTTP/1.1 demands a Host; an HTTP/1.0 request may come without one and then counts as naming
  // bound_host. Several Host fields are refused, as the lookup above shows only the first.
  if (request_.count(http::field::host) > 1 || (host.empty() && request_.version() >= 11)) {
    send_plain(http::status::bad_request, "400 a request needs one Host\n");
    return;
  }
  if (host.empty()) host = site_.bound_host;
  if (site_.loopback ? !is_loopback_host(host) : !is_host_text(host)) {
    if (site_.loopback) {
      send_plain(http::status::forbidden,
                 "403 this server answers only to localhost and loopback addresses\n");
      return;
    }
    // Beyond loopback other names may rightly lead here, so a host unfit for links is replaced,
    // not refused.
    host = site_.bound_host;
  }
  if (request_.method() != http::verb::get && request_.method() != http::verb::head) {
    // Built here because a 405 has to carry Allow, which send_plain does not set.
    text_response response(http::status::method_not_allowed, request_.version());
    response.set(http::field::allow, "GET, HEAD");
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.body() = "405 method not allowed\n";
    send(std::move(response));
    return;
  }
  if (static_cast<std::size_t>(std::distance(request_.begin(), request_.end())) > kHeaderMaxCount) {
    send_plain(http::status::request_header_fields_too_large, "431 too many headers\n");
    return;
  }
  const std::optional<std::string> path = decoded_request_path(request_.target());
  if (!path) {
    send_plain(http::status::bad_request, "400 bad request target\n");
    return;
  }
  if (*path == kEventsPath) {
    open_event_stream();
    return;
  }
  const std::string mount = served_path(site_.layout.home_addr);
  // Both sides are compared decoded, but the redirect sends mount with its escapes. With "/diary/"
  // as mount, "/diary" and "/" are redirected; with "/" as mount, "/" goes on, or it would
  // redirect to itself.
  const std::string decoded_mount = decoded_request_path(mount).value_or(mount);
  if (*path + "/" == decoded_mount || (*path == "/" && decoded_mount != "/")) {
    send_redirect(mount);
    return;
  }
  const std::optional<std::string> relative = relative_request_path(*path, decoded_mount);
  if (!relative) {
    send_plain(http::status::not_found, "404 not found\n");
    return;
  }
  // host and relative are copied, for the callback may run when the locals of answer are gone.
  site_.when_readable(0, [self = shared_from_this(), host, relative = *relative] {
    self->answer_file(host, relative);
  });
}

// Can run more than once for a request: when memory is short it queues itself and starts over,
// opening the file anew because a build may have written it meanwhile.
void http_connection::answer_file(const std::string& host, const std::string& relative) {
  if (closed_) return;
  std::optional<host::served_file> file = host::open_file_below(site_.layout.output, relative);
  if (!file) {
    send_plain(http::status::not_found, "404 not found\n");
    return;
  }
  const content_type type = content_type_of(file->name());
  if (type.treated == content_type::kind::other) {
    send_from_file(std::move(*file), "");
    return;
  }
  const std::uint64_t size = file->size();
  if (size > kTextMaxBytes) {
    // Too large to hold: sent as the file is, in the encoding its template writes.
    const text_encoding written_in = site_.layout.encoding_of(from_file_name(relative));
    send_from_file(std::move(*file), type.treated == content_type::kind::feed
                                         ? "utf-8"
                                         : charset_label(as_page_encoding(written_in)));
    return;
  }
  if (!site_.may_hold(size)) {
    file.reset();
    site_.when_readable(
        size, [self = shared_from_this(), host, relative] { self->answer_file(host, relative); });
    return;
  }
  send_from_memory(*file, type, host, relative);
}

// Reads the file to its end before anything is sent, so a later build cannot mix two texts in one
// response, and no check for a change is needed as in send_next_part.
void http_connection::send_from_memory(host::served_file& file, const content_type& type,
                                       const std::string& host, const std::string& relative) {
  std::string bytes(file.size(), '\0');
  std::size_t done = 0;
  // read_at may give fewer bytes than asked, so it is called until the size is reached, or until
  // it fails or finds the end.
  while (done < bytes.size()) {
    const std::optional<std::size_t> got =
        file.read_at(done, bytes.data() + done, bytes.size() - done);
    if (!got || *got == 0) break;
    done += *got;
  }
  bytes.resize(done);  // a file cut meanwhile by another program: as far as it went
  const site_layout& layout = site_.layout;
  const page_encoding encoding =
      type.treated == content_type::kind::feed
          ? page_encoding::utf8
          : encoding_of_page(bytes, type.treated == content_type::kind::page
                                        ? layout.encoding_of(from_file_name(relative))
                                        : layout.entry_pages);
  std::string text;
  if (type.treated == content_type::kind::text) {
    text = std::move(bytes);
  } else {
    const std::string mount = served_path(layout.home_addr);
    // Put into the encoding of the page, as the address is searched for among the page's bytes.
    const std::string home_addr = encoding == page_encoding::utf8 ? to_utf8(layout.home_addr)
                                                                  : encode_cp932(layout.home_addr);
    text = replace_at_characters(bytes, home_addr, "http://" + host + mount, encoding);
    bytes = std::string();
    if (type.treated == content_type::kind::page) {
      // Added after the replacement, which therefore leaves the script untouched.
      text = with_script(text, reload_script(kEventsPath, mount));
    }
  }
  text_response response(http::status::ok, request_.version());
  response.set(http::field::content_type,
               std::string(type.type) + "; charset=" + charset_label(encoding));
  // Taken before the move empties text, and set by hand below: a HEAD response has no body to
  // count, yet tells the length a GET would have. send leaves a length that is already set.
  const std::size_t length = text.size();
  if (!is_head()) {
    held_ = std::make_unique<held_bytes>(site_, length);
    response.body() = std::move(text);
  }
  response.content_length(length);
  send(std::move(response));
}

// Sends the header alone and leaves the body to send_next_part, so the memory needed does not grow
// with the file.
void http_connection::send_from_file(host::served_file file, const std::string& charset) {
  const content_type type = content_type_of(file.name());
  const std::uint64_t size = file.size();
  // A client that names a validator wants the range only of the text it has; none is sent, so
  // it gets the whole file.
  const byte_range range = request_.count(http::field::if_range)
                               ? byte_range{}
                               : requested_range(std::string(request_[http::field::range]), size);
  if (range.asked == byte_range::kind::unsatisfiable) {
    text_response response(http::status::range_not_satisfiable, request_.version());
    response.set(http::field::content_range, "bytes */" + std::to_string(size));
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.body() = "416 range not satisfiable\n";
    send(std::move(response));
    return;
  }
  const bool part = range.asked == byte_range::kind::part;
  head_.emplace(part ? http::status::partial_content : http::status::ok, request_.version());
  set_common_fields(*head_);
  head_->set(http::field::content_type, charset.empty()
                                            ? std::string(type.type)
                                            : std::string(type.type) + "; charset=" + charset);
  head_->set(http::field::accept_ranges, "bytes");
  if (part) {
    // The last position is inclusive: first 90 and length 10 in a size of 100 give "bytes
    // 90-99/100".
    head_->set(http::field::content_range, "bytes " + std::to_string(range.first) + "-" +
                                               std::to_string(range.first + range.length - 1) +
                                               "/" + std::to_string(size));
  }
  offset_ = part ? range.first : 0;
  remaining_ = part ? range.length : size;
  head_->content_length(remaining_);
  head_->keep_alive(request_.keep_alive());
  // Only after content_length has been set from it: a HEAD response tells the full length, and
  // send_next_part then finds nothing left to send.
  if (is_head()) remaining_ = 0;
  file_ = std::move(file);
  stream_.expires_after(kWriteTime);
  http::async_write(stream_, *head_,
                    [self = shared_from_this()](beast::error_code error, std::size_t) {
                      if (error) return self->close();
                      self->send_next_part();
                    });
}

// Sends one chunk, then is called again by the handler of the write until remaining_ is 0. Each
// chunk asks when_readable anew, so a build can come between two chunks of a long download.
void http_connection::send_next_part() {
  if (closed_) return;
  if (remaining_ == 0) {
    file_.reset();
    // Gives the buffer back while the connection waits for its next request; clear would keep the
    // capacity.
    part_ = std::vector<char>();
    response_sent({});
    return;
  }
  site_.when_readable(0, [self = shared_from_this()] {
    if (self->closed_) return;
    // A build has written the file since its first bytes were sent: the rest would belong to
    // another text, so the response ends short of its length, which every client sees.
    if (!self->file_->unchanged()) return self->close();
    // The minimum is taken in 64 bits and narrowed afterwards, so a remainder too large for size_t
    // is cut to a chunk and does not wrap around.
    self->part_.resize(
        static_cast<std::size_t>(std::min<std::uint64_t>(self->remaining_, kChunkBytes)));
    const std::optional<std::size_t> got =
        self->file_->read_at(self->offset_, self->part_.data(), self->part_.size());
    // The header with its length is already out, so a failed read can be told only by closing
    // early.
    if (!got || *got == 0) return self->close();
    self->offset_ += *got;
    self->remaining_ -= *got;
    // Renewed for each chunk: it limits a client that stalls, not the time of the whole download.
    self->stream_.expires_after(kWriteTime);
    asio::async_write(self->stream_, asio::buffer(self->part_.data(), *got),
                      [self](beast::error_code error, std::size_t) {
                        if (error) return self->close();
                        self->send_next_part();
                      });
  });
}

void http_connection::send_plain(http::status status, const std::string& text) {
  text_response response(status, request_.version() ? request_.version() : 11);
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.body() = text;
  send(std::move(response));
}

void http_connection::send_redirect(const std::string& location) {
  text_response response(http::status::found, request_.version());
  response.set(http::field::location, location);
  send(std::move(response));
}

// The order matters: prepare_payload counts the body before a HEAD clears it, and the response
// moves into text_ before the write, because async_write keeps only a reference to it until the
// handler runs.
void http_connection::send(text_response response) {
  set_common_fields(response);
  if (!response.has_content_length()) response.prepare_payload();
  if (is_head()) response.body().clear();
  response.keep_alive(request_.keep_alive());
  text_.emplace(std::move(response));
  stream_.expires_after(kWriteTime);
  http::async_write(stream_, *text_,
                    [self = shared_from_this()](beast::error_code error, std::size_t) {
                      self->response_sent(error);
                    });
}

void http_connection::response_sent(beast::error_code error) {
  // Read before the resets below destroy the message: text_ is set for a response from memory,
  // head_ for one from a file.
  const bool keep_alive = text_ ? text_->keep_alive() : head_ && head_->keep_alive();
  text_.reset();
  head_.reset();
  // Released before the next read, so an idle connection does not count against the memory of the
  // site.
  held_.reset();
  if (error || closed_) return close();
  if (!keep_alive) {
    beast::error_code ignored;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    return close();
  }
  read_request();
}

void http_connection::open_event_stream() {
  if (is_head()) {
    text_response response(http::status::ok, request_.version());
    response.set(http::field::content_type, "text/event-stream; charset=utf-8");
    send(std::move(response));
    return;
  }
  site_.add_stream(this);
  // No length and no chunks: the stream ends when the connection does.
  stream_text_ =
      "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\n"
      "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n" +
      site_.event_text();
  // Taken in the same step as event_text, so the number belongs to the text about to be written.
  told_build_ = site_.build;
  stream_.expires_never();
  wait_for_close();
  write_event_stream();
}

// When the write ends, it sends the build that came meanwhile or sets the ping timer, whose
// handler writes through here again, so one chain goes on until close.
void http_connection::write_event_stream() {
  writing_ = true;
  stream_.expires_after(kWriteTime);  // the read that waits for the close keeps no time
  asio::async_write(stream_, asio::buffer(stream_text_),
                    [self = shared_from_this()](beast::error_code error, std::size_t) {
                      self->writing_ = false;
                      if (error || self->closed_) return self->close();
                      // send_event turns back while writing_ is set, and the differing number
                      // shows it here. Several builds during one write give a single event, for
                      // the newest.
                      if (self->told_build_ != self->site_.build) return self->send_event();
                      // A comment now and then: a page gone without a word is found out.
                      self->ping_.expires_after(kEventStreamPing);
                      self->ping_.async_wait([self](beast::error_code waited) {
                        // A timer that ran out just before cancel still arrives without an error;
                        // writing_ then shows that send_event has begun a write, whose text must
                        // stay as it is.
                        if (waited || self->closed_ || self->writing_) return;
                        self->stream_text_ = ": ping\n\n";
                        self->write_event_stream();
                      });
                    });
}

void http_connection::send_event() {
  if (closed_ || writing_) return;  // a write under way sends the newest build when it ends
  ping_.cancel();
  stream_text_ = site_.event_text();
  told_build_ = site_.build;
  write_event_stream();
}

void http_connection::wait_for_close() {
  // Reads from the socket itself, not through stream_, so the deadline of the writes does not end
  // it. What the client sends is thrown away; the error at its close is what counts.
  stream_.socket().async_read_some(
      asio::buffer(discarded_), [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (error) return self->close();
        self->wait_for_close();
      });
}

// Several handlers may report the same failure, and only the first call does the work. Nothing is
// deleted here: closing the socket ends the pending operations, and the object goes when their
// handlers drop the last shared_ptr.
void http_connection::close() {
  if (closed_) return;
  closed_ = true;
  site_.remove_stream(this);
  ping_.cancel();
  beast::error_code ignored;
  stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  stream_.close();
}

}  // namespace

void start_http_connection(boost::asio::ip::tcp::socket socket, served_site& site) {
  // shared_from_this needs an owning shared_ptr, so the first read starts here and not in the
  // constructor. The temporary pointer ends with this statement, and the handler of the read holds
  // the connection from then on.
  std::make_shared<http_connection>(std::move(socket), site)->read_request();
}

}  // namespace diarygen
