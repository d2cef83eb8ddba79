#include "UpdateDocument.h"

#include <algorithm>
#include <json/json.h>
#include <memory>
#include <vector>

#include "Configuration.h"

namespace {

std::vector<int64_t> components(const std::string& version)
{
    std::vector<int64_t> out;
    size_t start = 0;
    while (true) {
        const size_t dot = version.find('.', start);
        out.push_back(
            integerReading(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start)));
        if (dot == std::string::npos)
            return out;
        start = dot + 1;
    }
}

std::optional<std::string> textMember(const Json::Value& object, const char* key)
{
    const Json::Value& v = object[key];
    if (!v.isString())
        return std::nullopt;
    return v.asString();
}

} // namespace

std::optional<UpdateDocument> readUpdateDocument(const std::string& body)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(body.data(), body.data() + body.size(), &root, &errors) || !root.isObject())
        return std::nullopt;
    UpdateDocument doc;
    doc.version = textMember(root, "version");
    doc.info = textMember(root, "info");
    doc.download = textMember(root, "download").value_or(std::string());
    return doc;
}

bool versionIsNewer(const std::string& a, const std::string& b)
{
    const std::vector<int64_t> x = components(a), y = components(b);
    const size_t shared = std::min(x.size(), y.size());
    for (size_t i = 0; i < shared; ++i) {
        if (x[i] != y[i])
            return x[i] > y[i];
    }
    int64_t extra = 0;
    for (size_t i = shared; i < x.size(); ++i) {
        // A sum past the range of the type has the sign of the component that carried it there.
        if (__builtin_add_overflow(extra, x[i], &extra))
            return x[i] > 0;
    }
    return extra > 0;
}
