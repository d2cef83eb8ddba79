// Whether a preview's scratch copy may be handed to the desktop's default application. A found
// file is hostile: launchers, programs, scripts and installers are never started from a preview,
// whether their name or their content says what they are.
#pragma once

#include <string>
#include <vector>

// fileName: the found file's display name; contentTypes: the MIME types its bytes and its name
// were recognised as, each with every type it inherits from.
bool mayOpenWithDefaultApplication(const std::string& fileName, const std::vector<std::string>& contentTypes);
