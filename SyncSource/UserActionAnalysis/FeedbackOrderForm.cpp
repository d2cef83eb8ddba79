#include "FeedbackOrderForm.h"

#include <QRandomGenerator>
#include <cmath>
#include <json/json.h>
#include <memory>

#include "Configuration.h"
#include "QtStringHelpers.h"

namespace {

void appendPart(std::string& body, const std::string& boundary, const std::string& disposition,
                const std::string& value)
{
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; " + disposition + "\r\n";
    body += "\r\n";
    body += value;
    body += "\r\n";
}

// The integer reading of a JSON member as the message server may write it: a number, a flag
// or a text with leading digits.
bool isNonZero(const Json::Value& v)
{
    if (v.isBool())
        return v.asBool();
    if (v.isInt64())
        return v.asInt64() != 0;
    if (v.isUInt64())
        return true; // above the signed range, so not 0
    if (v.isDouble())
        return std::fabs(v.asDouble()) >= 1; // read as its whole part

    if (v.isString())
        return integerReading(v.asString()) != 0;
    return false;
}

} // namespace

std::string FeedbackOrderToken(int64_t appid, int32_t typeId, const std::string& ts, const std::string& signKey)
{
    // The empty mobile and code fields stand around the "m" field's "0".
    return md5(std::to_string(appid) + std::to_string(typeId) + "0" + ts + signKey);
}

bool isSafeTimeStamp(const std::string& ts)
{
    for (unsigned char c : ts) {
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\'')
            return false;
    }
    return !ts.empty();
}

std::string FeedbackOrderBody(const FeedbackOrder& order, const std::vector<std::string>& jpegPhotos,
                              const std::string& boundary)
{
    const std::pair<const char*, std::string> fields[] = {
        {"appid", std::to_string(order.appid)},
        {"typeid", std::to_string(order.typeId)},
        {"mobile", ""},
        {"content", order.content},
        {"code", ""},
        {"m", "0"},
        {"ts", order.ts},
        {"token", order.token},
    };
    std::string body;
    for (const auto& [name, value] : fields)
        appendPart(body, boundary, std::string("name=\"") + name + "\"", value);
    for (size_t i = 0; i < jpegPhotos.size(); ++i)
        appendPart(body, boundary, "name=\"image\"; filename=\"" + order.ts + std::to_string(i + 1) + ".jpg\"",
                   jpegPhotos[i]);
    body += "--" + boundary + "--\r\n";
    return body;
}

std::string randomFormBoundary()
{
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string boundary = "VelmorForm";
    for (int i = 0; i < 32; ++i)
        boundary += kDigits[QRandomGenerator::system()->bounded(62)];
    return boundary;
}

FeedbackOrderReply readFeedbackOrderReply(const std::string& body)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    FeedbackOrderReply reply;
    if (!reader->parse(body.data(), body.data() + body.size(), &root, &errors) || !root.isObject())
        return reply;
    reply.accepted = isNonZero(root["result"]);
    if (root["msg"].isString())
        reply.msg = root["msg"].asString();
    return reply;
}
