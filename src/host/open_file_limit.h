// The limit on the files a process may hold open, which bounds the connections a server can
// take at once (each is an open descriptor).
#ifndef DIARYGEN_HOST_OPEN_FILE_LIMIT_H_
#define DIARYGEN_HOST_OPEN_FILE_LIMIT_H_

namespace diarygen::host {

// Raises this process's limit on open files to the most the system allows it (the soft limit
// to the hard one; many systems start it at 1024) and gives the limit now in force.
long raise_open_file_limit();

}  // namespace diarygen::host

#endif  // DIARYGEN_HOST_OPEN_FILE_LIMIT_H_
