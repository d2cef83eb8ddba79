#include "file_support/file_other/file_user_signatures.h"

#include <cctype>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_support/common/common.h"
#include "file_support/file_other/CFileOtherSupport.h"
#include "file_support/file_other/format_list.h"
#include "platform/RawDevice.h"

namespace {

constexpr const char* kFileName = "filesig.conf";
// An extension fits the 21-character field of a found file; a signature fits the bytes a header
// check may read.
constexpr size_t kExtensionLimit = 20;
constexpr uint64_t kValueLimit = CFileOtherSupport::kReadable;

// Newest first; the index references their values, so they are replaced only while it is rebuilt.
std::vector<custom_signature> g_signatures;

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isHex(int c) { return std::isxdigit(c) != 0; }
int hexValue(int c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

int unescape(int c)
{
    switch (c) {
    case '0': return 0;
    case 'b': return 8;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    default: return c;
    }
}

class Parser {
public:
    // The text ends at its first zero byte, as the file's text is read.
    explicit Parser(std::string_view text) : m_text(text.substr(0, text.find('\0'))) {}

    std::vector<custom_signature> run()
    {
        std::vector<custom_signature> out;
        for (;;) {
            while (at(m_p) == '#') {
                const size_t nl = m_text.find('\n', m_p);
                if (nl == std::string_view::npos)
                    return out;
                m_p = nl + 1;
            }
            size_t e = m_p;
            while (e < m_text.size() && !isSpace(at(e)))
                ++e;
            if (e >= m_text.size())
                return out; // no white space after the extension: nothing more to read
            custom_signature sig;
            if (e - m_p > kExtensionLimit) {
                fail(m_p);
                return out;
            }
            sig.extension.assign(m_text.substr(m_p, e - m_p));
            m_p = e;
            while (m_p < m_text.size() && isSpace(at(m_p)))
                ++m_p;
            const uint64_t offset = number();
            if (!items(sig.value, offset)) {
                fail(m_p);
                return out;
            }
            if (m_p < m_text.size())
                ++m_p; // the line feed
            if (sig.value.empty())
                continue;
            sig.offset = static_cast<uint32_t>(offset);
            carve_log_printf(8, "register a signature for %s\n", sig.extension.c_str());
            out.push_back(std::move(sig));
        }
    }

private:
    int at(size_t i) const { return i < m_text.size() ? static_cast<unsigned char>(m_text[i]) : 0; }
    bool hexStart(size_t i) const { return at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X'); }

    // A hexadecimal ("0x") or decimal offset, or 0 when neither begins here; saturates instead of
    // wrapping round.
    uint64_t number()
    {
        uint64_t v = 0;
        auto add = [&](unsigned base, int digit) { v = v > kValueLimit ? v : v * base + static_cast<unsigned>(digit); };
        if (hexStart(m_p) && isHex(at(m_p + 2))) {
            for (m_p += 2; isHex(at(m_p)); ++m_p)
                add(16, hexValue(at(m_p)));
        } else {
            for (; at(m_p) >= '0' && at(m_p) <= '9'; ++m_p)
                add(10, at(m_p) - '0');
        }
        return v;
    }

    // The items up to the end of the line; false at a malformed item or a value that would not
    // fit the bytes a header check may read.
    bool items(std::vector<uint8_t>& value, uint64_t offset)
    {
        auto push = [&](int byte) {
            if (offset + value.size() + 1 > kValueLimit)
                return false;
            value.push_back(static_cast<uint8_t>(byte));
            return true;
        };
        auto character = [&](int& byte) {
            if (m_p >= m_text.size())
                return false;
            byte = at(m_p++);
            if (byte != '\\')
                return true;
            if (m_p >= m_text.size())
                return false;
            byte = unescape(at(m_p++));
            return true;
        };
        while (m_p < m_text.size() && at(m_p) != '\n') {
            const int c = at(m_p);
            int byte;
            if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == ',') {
                ++m_p;
            } else if (c == '"') {
                ++m_p;
                while (at(m_p) != '"') {
                    if (!character(byte) || !push(byte))
                        return false;
                }
                ++m_p;
            } else if (c == '\'') {
                ++m_p;
                if (!character(byte) || at(m_p) != '\'' || !push(byte))
                    return false;
                ++m_p;
            } else if (hexStart(m_p)) {
                for (m_p += 2; isHex(at(m_p)) && isHex(at(m_p + 1)); m_p += 2)
                    if (!push(hexValue(at(m_p)) * 16 + hexValue(at(m_p + 1))))
                        return false;
            } else {
                return false;
            }
        }
        return true;
    }

    void fail(size_t from)
    {
        if (from < m_text.size())
            carve_log_printf(64, "Can't parse signature: %.*s\n", static_cast<int>(m_text.size() - from),
                             m_text.data() + from);
    }

    std::string_view m_text;
    size_t m_p = 0;
};

// The whole file, or nothing when it is missing, too large or cannot be read whole.
bool readSignatureFile(std::string& text)
{
    platform::FileDescriptor fd(::open(kFileName, O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return false;
    carve_log_printf(8, "Open signature file %s\n", kFileName);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > kCustomSignatureFileLimit)
        return false;
    text.resize(static_cast<size_t>(st.st_size));
    const ssize_t got = platform::preadFull(fd.get(), text.data(), text.size(), 0);
    return got >= 0 && static_cast<size_t>(got) == text.size();
}

} // namespace

std::vector<custom_signature> custom_parse(std::string_view text) { return Parser(text).run(); }

void custom_register(format_stat& stat)
{
    // Read anew at every build of the index: a signature taken out of the file no longer matches.
    g_signatures.clear();
    std::string text;
    if (!readSignatureFile(text))
        return;
    std::vector<custom_signature> parsed = custom_parse(text);
    g_signatures.assign(std::make_move_iterator(parsed.rbegin()), std::make_move_iterator(parsed.rend()));
    for (auto it = g_signatures.rbegin(); it != g_signatures.rend(); ++it)
        carve_add_header_check(it->offset,
                               std::string_view(reinterpret_cast<const char*>(it->value.data()), it->value.size()),
                               header_check_custom, stat);
}

int header_check_custom(const header_check_input& in, file_recovery& file_recovery_new)
{
    for (const custom_signature& sig : g_signatures) {
        if (!in.buffer.equals(sig.offset, sig.value.data(), sig.value.size()))
            continue;
        carve_clear_record(file_recovery_new);
        file_recovery_new.extension = sig.extension.c_str();
        return 1;
    }
    return 0;
}

const std::vector<custom_signature>& custom_signatures() { return g_signatures; }

const format_hint file_hint_custom = {
    .extension = "custom",
    .description = "Own custom signatures",
    .register_signatures = custom_register,
};
