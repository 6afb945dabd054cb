// The folder a run works in.
#ifndef DIARYGEN_HOST_CURRENT_FOLDER_H_
#define DIARYGEN_HOST_CURRENT_FOLDER_H_

#include <optional>
#include <string>

namespace diarygen {

// Makes folder (a file name as given on the command line) the current folder, so that a run
// reads, writes and prints every name as a run started there does. The system's reason when
// it cannot, nothing otherwise.
std::optional<std::string> enter_folder(const std::string& folder);

}  // namespace diarygen

#endif  // DIARYGEN_HOST_CURRENT_FOLDER_H_
