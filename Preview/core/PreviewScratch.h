// The scratch copy through which a preview hands a found file to a player or viewer that only
// reads files: "<root>/<unique>/<unique>/.<safe name>", the folders made by mkdtemp (mode 0700),
// the file written whole to a temporary name (mode 0600) and renamed into place. The window that
// made a copy deletes it with its first folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class PreviewScratch {
public:
    // root: this process's scratch root ("" when there is none).
    explicit PreviewScratch(std::string root) : m_root(std::move(root)) {}
    ~PreviewScratch() = default;

    // Two new unique folders below the root; the first is remembered for DeleteFileEvent. Nothing
    // when the root is missing or a folder cannot be made.
    std::optional<std::string> CreateFile();
    // Writes the bytes to "<folder>/.<name made safe>"; strFilePath holds that path before the
    // write. False when the write fails (nothing is left under the final name then).
    bool writeFile(const std::string& folder, const std::string& name, const uint8_t* data, size_t size);
    // Removes the file, then the remembered first folder with all in it; what cannot be removed
    // stays remembered for the next call.
    void DeleteFileEvent();

    const std::string& strFilePath() const { return m_filePath; }
    const std::string& strDeletePath() const { return m_deletePath; }

private:
    std::string m_root;
    std::string m_filePath;
    std::string m_deletePath;
};
