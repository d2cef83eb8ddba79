// Reading and writing the property lists of the settings and the language files (XML or binary,
// through libplist). Only text values are taken: a value of another type reads as absent.
#pragma once

#include <map>
#include <string>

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

// The dictionary as an XML property list.
std::string textDictionaryXml(const TextDictionary& dict);
std::string textSectionsXml(const TextSections& sections);

// Replaces path whole: writes a temporary file in the same folder, flushes it to the disk and
// renames it over path, so a crash leaves either the old or the new file, never a torn one.
bool writeFileAtomically(const std::string& path, const std::string& contents);
