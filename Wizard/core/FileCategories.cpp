#include "Wizard/core/FileCategories.h"

#include <algorithm>

#include "App/core/StringHelpers.h"

namespace {
struct Category {
    const char* name;
    const ExtensionList* list; // none for "OTHER"
    std::vector<std::string> groups;
};

const ExtensionList kPicture = ExtensionList::Picture, kDocument = ExtensionList::Document,
                    kArchive = ExtensionList::Archive, kAudio = ExtensionList::Audio, kVideo = ExtensionList::Video;

// The last row also stands for every name that is not a category.
const std::vector<Category>& categories()
{
    static const std::vector<Category> table = {
        {"IMAGE", &kPicture,
         {"FILE_TYPE_PNG", "FILE_TYPE_GIF", "FILE_TYPE_JPG", "FILE_TYPE_BMP", "FILE_TYPE_ICON", "FILE_TYPE_CAD",
          "FILE_TYPE_CAMERA"}},
        {"DOCUMENT", &kDocument,
         {"FILE_TYPE_OFFICE", "FILE_TYPE_ZIP", "FILE_TYPE_RIFF", "FILE_TYPE_SQLite", "FILE_TYPE_TEXT", "FILE_TYPE_PDF",
          "FILE_TYPE_PSD"}},
        {"EMAIL", &kArchive,
         {"FILE_TYPE_CAB", "FILE_TYPE_RAR", "FILE_TYPE_GZIP", "FILE_TYPE_7Z", "FILE_TYPE_ZIP", "FILE_TYPE_ISO"}},
        {"AUDIO", &kAudio, {"FILE_TYPE_MP3", "FILE_TYPE_AMR", "FILE_TYPE_OGG"}},
        {"VIDEO", &kVideo, {"FILE_TYPE_MOV"}},
        {"OTHER", nullptr, {"FILE_TYPE_OUTLOOK", "FILE_TYPE_PE", "FILE_TYPE_SWF6", "FILE_TYPE_COMMON"}},
    };
    return table;
}

const Category& categoryNamed(const std::string& name)
{
    const auto& table = categories();
    auto it = std::find_if(table.begin(), table.end(), [&](const Category& c) { return name == c.name; });
    return it != table.end() ? *it : table.back();
}

const std::string kOther = "OTHER";
const std::string kCommon = "FILE_TYPE_COMMON";
} // namespace

const std::vector<std::string>& FileCategoryNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& c : categories())
            out.push_back(c.name);
        return out;
    }();
    return names;
}

const std::vector<std::string>* CategoryExtensions(const std::string& category)
{
    for (const auto& c : categories())
        if (category == c.name)
            return c.list ? &KnownExtensions(*c.list) : nullptr;
    return nullptr;
}

void ScanFileTypeFilter::SaveScanAllFileTypeDictionary()
{
    m_all.clear();
    for (const auto& c : categories())
        if (c.list)
            m_all.insert(KnownExtensions(*c.list).begin(), KnownExtensions(*c.list).end());
    m_hasAll = true;
}

void ScanFileTypeFilter::SaveScanAllFileTypeDictionary(const std::vector<std::string>& chosen)
{
    m_chosen.clear();
    for (const auto& name : chosen) {
        if (name == kOther) {
            m_chosen.insert(kOther);
        } else if (const auto* list = CategoryExtensions(name)) {
            m_chosen.insert(list->begin(), list->end());
        }
    }
    m_hasChosen = true;
}

void ScanFileTypeFilter::ClearData()
{
    m_all.clear();
    m_chosen.clear();
    m_hasAll = m_hasChosen = false;
}

bool ScanFileTypeFilter::isScanFileType(const std::string& extension) const
{
    if (!m_hasAll || !m_hasChosen)
        return false;
    if (m_chosen.count(extension))
        return true;
    return m_chosen.count(kOther) && !m_all.count(extension);
}

std::vector<std::string> getDepthScanFileType(const std::vector<std::string>& chosen, bool isScanOtherType)
{
    std::vector<std::string> out;
    for (const auto& name : chosen)
        for (const auto& group : categoryNamed(name).groups)
            if (std::find(out.begin(), out.end(), group) == out.end())
                out.push_back(group);
    if (!isScanOtherType)
        std::erase(out, kCommon);
    return out;
}
