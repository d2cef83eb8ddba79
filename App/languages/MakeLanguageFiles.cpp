// Makes the twelve language files from the one table texts.tsv: a line per text with its
// section, its key and its translation in every language, in the column order of the header.
// Usage: velmor_make_language_files texts.tsv output-folder
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Both the whitelist for the table's first column and the order of the dicts in every output file.
// A section without texts is still written, as an empty dict.
const char* const kSections[] = {"UI",           "Title",           "DiskScanModeView", "SelectFileTypeView",
                                 "ScanFileView", "RecoveryView",    "Menu",             "AboutView",
                                 "CheckUpdateView", "FeedbackView", "DownloadPackageView", "URL",
                                 "Message",      "RangeSetWindow"};

// std::getline yields no field after a final tab, so that empty one is added by hand: "a\tb\t"
// gives "a", "b" and "". Without it, a row whose last translation is empty would fail the column
// count instead of being reported as a missing text.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

// The table writes a line break as "\n" and a backslash as "\\".
std::string unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Quotes stay as they are because the result is placed only between tags, never in an attribute.
std::string xmlEscaped(const std::string& s)
{
    std::string out;
    for (const char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " texts.tsv output-folder\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << argv[1] << ": cannot read\n";
        return 1;
    }
    const std::set<std::string> sections(std::begin(kSections), std::end(kSections));
    std::vector<std::string> codes;
    // code -> section -> key -> text
    std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> files;
    std::set<std::pair<std::string, std::string>> seen;
    std::string line;
    int lineNumber = 0;
    bool failed = false;
    // Reports and carries on, so one run lists the faults of many rows; the flag stops the output
    // later.
    auto fail = [&](const std::string& why) {
        std::cerr << argv[1] << ":" << lineNumber << ": " << why << "\n";
        failed = true;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        // Strips the carriage return of a CRLF table, which would otherwise end up in the last
        // column.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const auto fields = splitTabs(line);
        // An empty codes list means the header has not been read yet. The header must name at
        // least one language, so this branch cannot run again after it.
        if (codes.empty()) {
            if (fields.size() < 3 || fields[0] != "section" || fields[1] != "key") {
                fail("the first line names the columns: section, key, then the language codes");
                break;
            }
            codes.assign(fields.begin() + 2, fields.end());
            continue;
        }
        // Guards the fields[i + 2] accesses below: with 12 codes a row needs exactly 14 fields.
        if (fields.size() != codes.size() + 2) {
            fail("expected " + std::to_string(codes.size() + 2) + " columns, found " + std::to_string(fields.size()));
            continue;
        }
        if (!sections.count(fields[0])) {
            fail("unknown section " + fields[0]);
            continue;
        }
        // The empty test comes first, so an empty key is never put in seen. The same key may occur
        // in different sections.
        if (fields[1].empty() || !seen.insert({fields[0], fields[1]}).second) {
            fail("empty or repeated key " + fields[0] + "/" + fields[1]);
            continue;
        }
        for (size_t i = 0; i < codes.size(); ++i) {
            if (fields[i + 2].empty())
                fail("no " + codes[i] + " text for " + fields[0] + "/" + fields[1]);
            files[codes[i]][fields[0]][fields[1]] = unescape(fields[i + 2]);
        }
    }
    // Nothing is written unless the whole table passed; codes is also empty when the table holds
    // only blank lines and comments.
    if (failed || codes.empty())
        return 1;

    std::filesystem::create_directories(argv[2]);
    for (const auto& code : codes) {
        const std::string path = std::string(argv[2]) + "/" + code + ".plist";
        std::ostringstream xml;
        xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            << "<plist version=\"1.0\">\n<dict>\n";
        for (const char* section : kSections) {
            xml << "\t<key>" << section << "</key>\n\t<dict>\n";
            // The map yields keys in sorted order, so moving rows in the table does not change the
            // output.
            for (const auto& [key, text] : files[code][section])
                xml << "\t\t<key>" << xmlEscaped(key) << "</key>\n\t\t<string>" << xmlEscaped(text) << "</string>\n";
            xml << "\t</dict>\n";
        }
        xml << "</dict>\n</plist>\n";
        // Written beside the target and renamed once complete, so a failed write leaves the
        // previous plist untouched.
        const std::string temp = path + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << xml.str();
            // Flushing brings out errors still held back by buffering, and a failed open is caught
            // here too. The enclosing block closes the stream before the rename.
            if (!out.flush()) {
                std::cerr << temp << ": cannot write\n";
                return 1;
            }
        }
        std::filesystem::rename(temp, path);
    }
    return 0;
}
