// The one switch between the fast paths and their plain counterparts. Built with
// -DDIARYGEN_PLAIN=ON (which defines DIARYGEN_PLAIN_PATHS), every fast path takes its plain
// counterpart instead, so that the end-to-end tests and bench/compare.sh can hold the two
// builds to the same pages, messages and files. ARCHITECTURE.md lists the fast paths.
#ifndef DIARYGEN_TEXT_PLAIN_PATHS_H_
#define DIARYGEN_TEXT_PLAIN_PATHS_H_

namespace diarygen {

#if defined(DIARYGEN_PLAIN_PATHS)
inline constexpr bool kPlainPaths = true;
#else
inline constexpr bool kPlainPaths = false;
#endif

}  // namespace diarygen

#endif  // DIARYGEN_TEXT_PLAIN_PATHS_H_
