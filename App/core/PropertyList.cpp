#include "PropertyList.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct PlistFree {
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

PlistRead parseDictionary(const void* data, size_t size, PlistPtr& root)
{
    if (size == 0 || size > UINT32_MAX)
        return PlistRead::Unreadable;
    plist_t node = nullptr;
    plist_from_memory(static_cast<const char*>(data), static_cast<uint32_t>(size), &node);
    root.reset(node);
    if (!node || plist_get_node_type(node) != PLIST_DICT)
        return PlistRead::Unreadable;
    return PlistRead::Ok;
}

PlistRead loadDictionary(const std::string& path, PlistPtr& root, uint64_t maxBytes = kMaxPlistBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? PlistRead::Missing : PlistRead::Unreadable;
    struct stat st {};
    std::string data;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<uint64_t>(st.st_size) <= maxBytes;
    if (ok) {
        data.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        data.resize(done);
    }
    ::close(fd);
    if (!ok)
        return PlistRead::Unreadable;
    return parseDictionary(data.data(), data.size(), root);
}

// Calls visit(key, value) for every item of a dictionary node that has a key; libplist's
// iterator and keys are freed here.
template <typename Visit>
void forEachItem(plist_t dict, Visit visit)
{
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dict, &it);
    if (!it)
        return;
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, it, &key, &value);
        if (!value) {
            std::free(key);
            break;
        }
        if (key)
            visit(key, value);
        std::free(key);
    }
    std::free(it);
}

void collectTexts(plist_t dict, TextDictionary& out)
{
    forEachItem(dict, [&out](const char* key, plist_t value) {
        if (plist_get_node_type(value) != PLIST_STRING)
            return;
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(value, &length);
        if (text)
            out[key] = std::string(text, static_cast<size_t>(length));
    });
}

plist_t dictionaryNode(const TextDictionary& dict)
{
    plist_t node = plist_new_dict();
    for (const auto& [key, value] : dict)
        plist_dict_set_item(node, key.c_str(), plist_new_string(value.c_str()));
    return node;
}

std::string toXml(plist_t node)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    std::string out = xml ? std::string(xml, length) : std::string();
    plist_to_xml_free(xml);
    return out;
}

// Property lists are trees; a hostile file could nest deep enough to exhaust the stack.
constexpr int kMaxDepth = 16;

bool toValue(plist_t node, PlistValue& out, int depth)
{
    if (depth > kMaxDepth)
        return false;
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        out = PlistValue::Text(text ? std::string(text, static_cast<size_t>(length)) : std::string());
        return true;
    }
    case PLIST_ARRAY: {
        out = PlistValue::Array();
        const uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i) {
            PlistValue item;
            if (toValue(plist_array_get_item(node, i), item, depth + 1))
                out.array.push_back(std::move(item));
        }
        return true;
    }
    case PLIST_DICT: {
        out = PlistValue::Dictionary();
        forEachItem(node, [&out, depth](const char* key, plist_t value) {
            PlistValue item;
            if (toValue(value, item, depth + 1))
                out.dictionary[key] = std::move(item);
        });
        return true;
    }
    default:
        return false;
    }
}

plist_t fromValue(const PlistValue& v)
{
    switch (v.kind) {
    case PlistValue::Kind::Array: {
        plist_t node = plist_new_array();
        for (const auto& item : v.array)
            plist_array_append_item(node, fromValue(item));
        return node;
    }
    case PlistValue::Kind::Dictionary: {
        plist_t node = plist_new_dict();
        for (const auto& [key, item] : v.dictionary)
            plist_dict_set_item(node, key.c_str(), fromValue(item));
        return node;
    }
    default:
        return plist_new_string(v.text.c_str());
    }
}

} // namespace

PlistValue PlistValue::Text(std::string t)
{
    PlistValue v;
    v.text = std::move(t);
    return v;
}

const PlistValue* PlistValue::find(const std::string& key) const
{
    if (kind != Kind::Dictionary)
        return nullptr;
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

namespace {

PlistRead valueOf(PlistRead r, const PlistPtr& root, PlistValue& out)
{
    out = PlistValue::Dictionary();
    if (r == PlistRead::Ok)
        toValue(static_cast<plist_t>(root.get()), out, 0);
    return r;
}

} // namespace

PlistRead readPlistValue(const std::string& path, PlistValue& out, uint64_t maxBytes)
{
    PlistPtr root;
    const PlistRead r = loadDictionary(path, root, maxBytes);
    return valueOf(r, root, out);
}

PlistRead parsePlistValue(const void* data, size_t size, PlistValue& out)
{
    PlistPtr root;
    const PlistRead r = parseDictionary(data, size, root);
    return valueOf(r, root, out);
}

std::string plistValueXml(const PlistValue& value)
{
    PlistPtr node(fromValue(value));
    return toXml(static_cast<plist_t>(node.get()));
}

namespace {

const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                        "<plist version=\"1.0\">\n<dict>\n";
const char kXmlTail[] = "</dict>\n</plist>\n";

// What libplist writes inside the outermost container of a one-member document: the member's
// lines, or false when the document has not the expected shape.
bool innerLines(plist_t container, const char* open, const char* close, std::string& out)
{
    const std::string xml = toXml(container);
    const size_t begin = xml.find(open);
    const size_t end = xml.rfind(close);
    if (begin == std::string::npos || end == std::string::npos || end < begin + std::strlen(open))
        return false;
    out.append(xml, begin + std::strlen(open), end - begin - std::strlen(open));
    return true;
}

} // namespace

PlistXmlWriter::PlistXmlWriter() : m_xml(kXmlHead) {}

void PlistXmlWriter::add(const std::string& key, const PlistValue& value)
{
    PlistPtr one(plist_new_dict());
    plist_dict_set_item(static_cast<plist_t>(one.get()), key.c_str(), fromValue(value));
    m_failed |= !innerLines(static_cast<plist_t>(one.get()), "<dict>\n", "</dict>", m_xml);
}

void PlistXmlWriter::beginArray(const std::string& key)
{
    PlistPtr one(plist_new_dict());
    plist_dict_set_item(static_cast<plist_t>(one.get()), key.c_str(), plist_new_string("-"));
    std::string keyLine;
    // The key line as libplist escapes it; the string line after it is dropped.
    m_failed |= !innerLines(static_cast<plist_t>(one.get()), "<dict>\n", "<string>", keyLine);
    m_xml += keyLine;
    m_xml += "<array>\n";
}

void PlistXmlWriter::addItem(const PlistValue& item)
{
    PlistPtr one(plist_new_array());
    plist_array_append_item(static_cast<plist_t>(one.get()), fromValue(item));
    m_failed |= !innerLines(static_cast<plist_t>(one.get()), "<array>\n", "</array>", m_xml);
}

void PlistXmlWriter::endArray()
{
    m_xml += "\t</array>\n";
}

std::string PlistXmlWriter::finish()
{
    if (m_failed)
        return {};
    m_xml += kXmlTail;
    return std::move(m_xml);
}

PlistRead readTextDictionary(const std::string& path, TextDictionary& out)
{
    out.clear();
    PlistPtr root;
    const PlistRead r = loadDictionary(path, root);
    if (r == PlistRead::Ok)
        collectTexts(static_cast<plist_t>(root.get()), out);
    return r;
}

PlistRead readTextSections(const std::string& path, TextSections& out)
{
    out.clear();
    PlistPtr root;
    const PlistRead r = loadDictionary(path, root);
    if (r != PlistRead::Ok)
        return r;
    forEachItem(static_cast<plist_t>(root.get()), [&out](const char* key, plist_t value) {
        if (plist_get_node_type(value) == PLIST_DICT)
            collectTexts(value, out[key]);
    });
    return r;
}

std::string textDictionaryXml(const TextDictionary& dict)
{
    PlistPtr node(dictionaryNode(dict));
    return toXml(static_cast<plist_t>(node.get()));
}

std::string textSectionsXml(const TextSections& sections)
{
    PlistPtr root(plist_new_dict());
    for (const auto& [name, dict] : sections)
        plist_dict_set_item(static_cast<plist_t>(root.get()), name.c_str(), dictionaryNode(dict));
    return toXml(static_cast<plist_t>(root.get()));
}

bool writeFileAtomically(const std::string& path, const std::string& contents)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0644) == 0;
    size_t done = 0;
    while (ok && done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder's own flush.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
