// Whether an address to serve on, or the host a request names, is this machine's own: the
// server bound to loopback answers only requests that name it so, which keeps a page of another
// site whose name was made to lead here (DNS rebinding) from reading the preview.
#ifndef DIARYGEN_SERVER_LOOPBACK_H_
#define DIARYGEN_SERVER_LOOPBACK_H_

#include <string>

namespace diarygen {

// True for an address of 127.0.0.0/8 (as 127.0.0.1 or ::ffff:127.0.0.1), for ::1, and for the
// name localhost.
bool is_loopback_address(const std::string& address);

// True when the value of a Host header names this machine: localhost, a name below it
// (app.localhost), or a loopback address (IPv6 in brackets), with or without a port.
bool is_loopback_host(const std::string& host);

}  // namespace diarygen

#endif  // DIARYGEN_SERVER_LOOPBACK_H_
