// Reading and writing the property lists of the settings and the language files (XML or binary,
// through libplist). Only text values are taken: a value of another type reads as absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using TextDictionary = std::map<std::string, std::string>;
using TextSections = std::map<std::string, TextDictionary>;

enum class PlistRead {
    Ok,
    Missing,    // no such file
    Unreadable, // present, but not a property-list dictionary (or too large to be one of ours)
};

// A dictionary of texts; entries whose value is not text are left out.
PlistRead readTextDictionary(const std::string& path, TextDictionary& out);
// A dictionary of dictionaries of texts (a language file); non-dictionary sections and
// non-text values are left out.
PlistRead readTextSections(const std::string& path, TextSections& out);

// A property list of texts, arrays and dictionaries (the scan-record files); other value types
// read as absent.
struct PlistValue {
    enum class Kind { Text, Array, Dictionary };
    Kind kind = Kind::Text;
    std::string text;
    std::vector<PlistValue> array;
    std::map<std::string, PlistValue> dictionary;

    static PlistValue Text(std::string t);
    static PlistValue Array() { PlistValue v; v.kind = Kind::Array; return v; }
    static PlistValue Dictionary() { PlistValue v; v.kind = Kind::Dictionary; return v; }
    // The member under key when this is a dictionary and the member exists, else nullptr.
    const PlistValue* find(const std::string& key) const;
    bool operator==(const PlistValue&) const = default;
};
// The settings and language files are far below this; a larger file is not read.
constexpr uint64_t kMaxPlistBytes = 16 * 1024 * 1024;

// The root must be a dictionary. Nesting deeper than 16 levels reads as absent. A file larger
// than maxBytes reads as Unreadable without being loaded.
PlistRead readPlistValue(const std::string& path, PlistValue& out, uint64_t maxBytes = kMaxPlistBytes);
// The same over bytes in memory (XML or binary).
PlistRead parsePlistValue(const void* data, size_t size, PlistValue& out);
std::string plistValueXml(const PlistValue& value);

// An XML property list whose root dictionary is written member by member, and one array member
// item by item. libplist converts each piece on its own, so a list of many thousand entries never
// exists as one tree in memory; the result reads back as one dictionary.
class PlistXmlWriter {
public:
    PlistXmlWriter();
    void add(const std::string& key, const PlistValue& value);
    // Opens an array member of the root; items follow until endArray.
    void beginArray(const std::string& key);
    void addItem(const PlistValue& item);
    void endArray();
    // Bytes written so far.
    size_t size() const { return m_xml.size(); }
    // The finished document; empty when libplist gave a piece in an unexpected form.
    std::string finish();

private:
    std::string m_xml;
    bool m_failed = false;
};

// The dictionary as an XML property list.
std::string textDictionaryXml(const TextDictionary& dict);
std::string textSectionsXml(const TextSections& sections);

// Replaces path whole: writes a temporary file in the same folder, flushes it to the disk and
// renames it over path, so a crash leaves either the old or the new file, never a torn one.
bool writeFileAtomically(const std::string& path, const std::string& contents);
