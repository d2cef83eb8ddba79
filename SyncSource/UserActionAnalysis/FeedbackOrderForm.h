// The order form of the Chinese-market feedback: the token that signs it, the multipart body
// with its photos, and the reading of the message server's answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FeedbackOrder {
    int64_t appid = 0;
    int32_t typeId = 1;
    std::string content;
    std::string ts;    // the server's time text, unchanged
    std::string token; // FeedbackOrderToken of the fields above
};

// MD5 (32 lower-case hex digits) of appid, type, "", "0", "", ts and the signing key, joined
// without separators.
std::string FeedbackOrderToken(int64_t appid, int32_t typeId, const std::string& ts, const std::string& signKey);

// The time text goes into a part's header (the photos' file names) as well as the token; one
// with a line break, a quote or another control character could forge headers, so it is refused.
bool isSafeTimeStamp(const std::string& ts);

// The form: one part per field ("appid", "typeid", "mobile", "content", "code", "m", "ts",
// "token"), then one "image" part per JPEG photo named ts followed by its 1-based number and
// ".jpg", closed by the boundary with "--".
std::string FeedbackOrderBody(const FeedbackOrder& order, const std::vector<std::string>& jpegPhotos,
                              const std::string& boundary);

// A boundary of random letters and digits, so that no text or photo can end a part early.
std::string randomFormBoundary();

struct FeedbackOrderReply {
    bool accepted = false; // a JSON object whose "result" is not 0
    std::string msg;       // its "msg" text, "" when missing
};
FeedbackOrderReply readFeedbackOrderReply(const std::string& body);
