// The per-user folders that stand in for Caches, Application Support and Downloads.
#pragma once

#include <string>

namespace platform {

std::string homeFolder();
std::string cachesFolder();             // $XDG_CACHE_HOME or ~/.cache
std::string runtimeFolder();            // $XDG_RUNTIME_DIR when it is an absolute path, else ""
std::string applicationSupportFolder(); // $XDG_DATA_HOME or ~/.local/share
std::string downloadsFolder();          // XDG_DOWNLOAD_DIR of user-dirs.dirs, else ~/Downloads

// mkdir -p with the given mode for the folders it creates; true when the folder exists after.
bool makeFolders(const std::string& path, unsigned mode = 0755);

} // namespace platform
