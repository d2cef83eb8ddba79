// Names of recovered files and folders: what a medium stores becomes a name that stays inside the
// output folder, and a name already taken gets a number.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The longest name a Linux file system takes, in bytes.
inline constexpr size_t kMaxNameBytes = 255;

// One path component from a stored name: "/" becomes ":", NUL becomes "_", "" becomes "_", "." and
// ".." become "_" and "__"; cut to kMaxNameBytes at a character boundary, keeping the extension.
std::string safeNameComponent(std::string_view name);

// The folders of a found file's Path ("/"-separated), each made safe; empty parts are skipped.
std::vector<std::string> safeFolderParts(std::string_view path);

// folder + "/" + name when nothing is there, else the first free "name(k).ext" for k = 1, 2, ...,
// the extension lower-cased ("a.JPG" -> "a(1).jpg", "README" -> "README(1)", ".profile" ->
// "(1).profile"). "" when no candidate is free.
using PathTaken = std::function<bool(const std::string& path)>;
std::string freeSavePath(const std::string& folder, const std::string& name, const PathTaken& taken);
std::string freeSavePath(const std::string& folder, const std::string& name);

// The same rule on a name alone: name when it is not taken, else the first free "name(k).ext";
// "" when no candidate is free.
using NameTaken = std::function<bool(const std::string& name)>;
std::string freeName(const std::string& name, const NameTaken& taken);
// Inside an open folder: a name counts as taken when anything, a dangling link too, is there.
std::string freeNameAt(int folderFd, const std::string& name);
// The name a found folder takes inside an open folder: name when nothing or a folder is there,
// else the first "name(k)" that is free or a folder. Two found names can make one safe name
// ("." and "_"); a file or a link that took it first must not cost the folder its files.
std::string folderNameAt(int folderFd, const std::string& name);
