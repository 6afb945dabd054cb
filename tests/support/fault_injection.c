/* A library the end-to-end tests preload into diarygen to make one kind of system call fail on
 * the files whose path holds a given text, as a full disk, an I/O error or a refused permission
 * would, whoever runs the tests (root too). Set by the environment:
 *   DIARYGEN_FAULT=CALL:ERRNO:TEXT
 * CALL is open (open and openat), read, write (write, writev, pwrite), fsync, fsync_folder (an
 * fsync of a folder alone), or unlink; ERRNO the number the call fails with; TEXT what the path opened must
 * hold. A descriptor is matched by the path it was opened with, folders included. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum { kMaxDescriptors = 65536 };

static char fault_call[16];
static int fault_errno;
static char fault_text[4096];
static int configured;
static char* paths[kMaxDescriptors];           /* the whole path each descriptor was opened with */
static unsigned char folders[kMaxDescriptors]; /* whether it was opened as a folder */

static void configure(void) {
  if (configured) return;
  configured = 1;
  const char* setting = getenv("DIARYGEN_FAULT");
  if (setting == NULL) return;
  const char* first = strchr(setting, ':');
  const char* second = first ? strchr(first + 1, ':') : NULL;
  if (second == NULL || (size_t)(first - setting) >= sizeof fault_call) return;
  memcpy(fault_call, setting, (size_t)(first - setting));
  fault_errno = atoi(first + 1);
  snprintf(fault_text, sizeof fault_text, "%s", second + 1);
}

static int fails(const char* call) {
  configure();
  return fault_text[0] != '\0' && strcmp(call, fault_call) == 0;
}

static int path_matches(const char* path) {
  configure();
  return fault_text[0] != '\0' && path != NULL && strstr(path, fault_text) != NULL;
}

static int in_range(int fd) { return fd >= 0 && fd < kMaxDescriptors; }

static int fd_matches(int fd) { return in_range(fd) && path_matches(paths[fd]); }

static int folder_matches(int fd) { return fd_matches(fd) && folders[fd]; }

/* path, or the path of folder with path after it when path is relative to a folder descriptor. */
static void whole_path(int folder, const char* path, char* whole, size_t size) {
  if (path[0] == '/' || folder == AT_FDCWD || !in_range(folder) || paths[folder] == NULL) {
    snprintf(whole, size, "%s", path);
  } else {
    snprintf(whole, size, "%s/%s", paths[folder], path);
  }
}

static int opened(int fd, const char* whole, int flags) {
  if (!in_range(fd)) return fd;
  free(paths[fd]);
  paths[fd] = strdup(whole);
  folders[fd] = (flags & O_DIRECTORY) != 0;
  return fd;
}

static int refuse(void) {
  errno = fault_errno;
  return -1;
}

#define NEXT(name, type) ((type)dlsym(RTLD_NEXT, name))

typedef int (*open_fn)(const char*, int, ...);
typedef int (*openat_fn)(int, const char*, int, ...);

static mode_t mode_of(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  if (fails("open") && path_matches(path)) return refuse();
  return opened(NEXT("open", open_fn)(path, flags, mode), path, flags);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  if (fails("open") && path_matches(path)) return refuse();
  return opened(NEXT("open64", open_fn)(path, flags, mode), path, flags);
}

/* A path relative to a folder descriptor is matched as the folder's path with it after. */
int openat(int folder, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  char whole[8192];
  whole_path(folder, path, whole, sizeof whole);
  if (fails("open") && path_matches(whole)) return refuse();
  return opened(NEXT("openat", openat_fn)(folder, path, flags, mode), whole, flags);
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  char whole[8192];
  whole_path(folder, path, whole, sizeof whole);
  if (fails("open") && path_matches(whole)) return refuse();
  return opened(NEXT("openat64", openat_fn)(folder, path, flags, mode), whole, flags);
}

ssize_t read(int fd, void* buffer, size_t count) {
  if (fails("read") && fd_matches(fd)) return refuse();
  return NEXT("read", ssize_t(*)(int, void*, size_t))(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  if (fails("write") && fd_matches(fd)) return refuse();
  return NEXT("write", ssize_t(*)(int, const void*, size_t))(fd, buffer, count);
}

ssize_t writev(int fd, const struct iovec* pieces, int count) {
  if (fails("write") && fd_matches(fd)) return refuse();
  return NEXT("writev", ssize_t(*)(int, const struct iovec*, int))(fd, pieces, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (fails("write") && fd_matches(fd)) return refuse();
  return NEXT("pwrite", ssize_t(*)(int, const void*, size_t, off_t))(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
  if (fails("write") && fd_matches(fd)) return refuse();
  return NEXT("pwrite64", ssize_t(*)(int, const void*, size_t, off_t))(fd, buffer, count, offset);
}

int fsync(int fd) {
  if (fails("fsync") && fd_matches(fd)) return refuse();
  if (fails("fsync_folder") && folder_matches(fd)) return refuse();
  return NEXT("fsync", int (*)(int))(fd);
}

int unlink(const char* path) {
  if (fails("unlink") && path_matches(path)) return refuse();
  return NEXT("unlink", int (*)(const char*))(path);
}

int close(int fd) {
  if (in_range(fd)) {
    free(paths[fd]);
    paths[fd] = NULL;
  }
  return NEXT("close", int (*)(int))(fd);
}
