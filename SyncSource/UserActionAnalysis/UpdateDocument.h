// The update document the update check fetches, and the comparison of dotted versions. No Qt:
// the reply's bytes go in, the decision comes out.
#pragma once

#include <optional>
#include <string>

struct UpdateDocument {
    std::optional<std::string> version; // only when "version" holds a text
    std::optional<std::string> info;    // likewise "info", the description shown as plain text
    std::string download;               // "" when missing or not a text
};

// The document when the body is a JSON object; nothing for any other JSON value or unreadable
// bytes.
std::optional<UpdateDocument> readUpdateDocument(const std::string& body);

// Whether version a is greater than b: components split at "." compare by their leading
// decimal digits (none counts as 0), left to right; when all shared ones are equal, a is
// greater only when its further components add up to more than 0.
bool versionIsNewer(const std::string& a, const std::string& b);
