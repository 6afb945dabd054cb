/*
 * Decides by text alone, with no name lookup, whether an address or a Host value means this
 * machine. is_loopback_host takes off brackets and port, then relies on the same two tests as
 * is_loopback_address: one for localhost names, one for numeric addresses.
 */
#include "server/loopback.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <cctype>

namespace diarygen {

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool is_localhost_name(const std::string& name) {
  std::string host = lower(name);
  if (!host.empty() && host.back() == '.') host.pop_back();  // the root's dot
  const std::string suffix = ".localhost";
  // The suffix keeps its dot, so "app.localhost" passes and "notlocalhost" does not; ".localhost"
  // with nothing before it fails the size test.
  return host == "localhost" ||
         (host.size() > suffix.size() &&
          host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0);
}

bool is_loopback_literal(const std::string& text) {
  boost::system::error_code error;
  const boost::asio::ip::address address = boost::asio::ip::make_address(text, error);
  if (error) return false;
  if (address.is_v4()) return address.to_v4().is_loopback();
  const boost::asio::ip::address_v6 v6 = address.to_v6();
  if (v6.is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).is_loopback();
  }
  return v6.is_loopback();
}

bool is_port(const std::string& text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

bool is_loopback_address(const std::string& address) {
  return is_localhost_name(address) || is_loopback_literal(address);
}

bool is_loopback_host(const std::string& host) {
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string::npos) return false;
    // For "[::1]:8000" the rest is ":8000" and the literal "::1"; a colon with no digits is
    // refused.
    const std::string rest = host.substr(close + 1);
    if (!rest.empty() && (rest.front() != ':' || !is_port(rest.substr(1)))) return false;
    const std::string literal = host.substr(1, close - 1);
    return literal.find(':') != std::string::npos && is_loopback_literal(literal);
  }
  const std::size_t colon = host.find(':');
  if (colon != std::string::npos && !is_port(host.substr(colon + 1))) return false;
  const std::string name = host.substr(0, colon);
  // Only digits and dots reach the address parser here, so an IPv6 address has to come in
  // brackets.
  return name.find(':') == std::string::npos &&
         (is_localhost_name(name) || (name.find_first_not_of("0123456789.") == std::string::npos &&
                                      is_loopback_literal(name)));
}

}  // namespace diarygen
