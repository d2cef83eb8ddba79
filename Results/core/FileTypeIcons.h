// The type-icon table of the result page: lower-case extensions with their dot to the name of
// the icon image; every other extension takes the ".fileico" entry.
#pragma once

#include <string>
#include <vector>

// The icon image name for a file name, by the lower-cased extension of its last ".".
const std::string& FileLogoName(const std::string& fileName);

// Every image name of the table, each once.
std::vector<std::string> FileLogoNames();
