// One connection of the server, through Boost.Beast on the server's one thread: requests read
// with limits on size and time, files answered between builds (pages and feeds from memory with
// the local address, other files in parts), the event stream held open.
#ifndef DIARYGEN_SERVER_HTTP_CONNECTION_H_
#define DIARYGEN_SERVER_HTTP_CONNECTION_H_

#include <boost/asio/ip/tcp.hpp>

#include "server/served_site.h"

namespace diarygen {

// Serves the requests that come over socket until it closes, the client is too slow, or the
// site closes every connection; it owns itself meanwhile.
void start_http_connection(boost::asio::ip::tcp::socket socket, served_site& site);

}  // namespace diarygen

#endif  // DIARYGEN_SERVER_HTTP_CONNECTION_H_
