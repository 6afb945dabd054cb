// The files a local server may send: only those whose real path, every link followed, lies
// below the folder it serves; the options of the socket it listens on, and the end of the
// connections it accepted.
#ifndef DIARYGEN_HOST_SERVED_FILE_H_
#define DIARYGEN_HOST_SERVED_FILE_H_

#include <optional>
#include <string>

namespace diarygen::host {

struct served_file {
  std::string name;  // the real path of the file sent, in UTF-8
  std::string bytes;
};

// The regular file at relative (a path of UTF-8 names below root, without "." or ".."
// components), or a folder's index.html; nothing when there is none, or when what it leads to
// lies outside root.
std::optional<served_file> read_file_below(const std::wstring& root, const std::string& relative);

// The options of a listening socket of the server: its address may be taken again at once after
// an earlier server ended (SO_REUSEADDR), but never shared with one still listening, as
// SO_REUSEPORT would, so that a port in use is an error.
void set_listening_socket_options(int socket);

// Ends both directions of every connection this process accepted on port, so that a thread
// of the server reading or writing one returns at once, however slowly its client sends; the
// server still closes them. For a server that has stopped listening.
void shut_down_connections(int port);

}  // namespace diarygen::host

#endif  // DIARYGEN_HOST_SERVED_FILE_H_
