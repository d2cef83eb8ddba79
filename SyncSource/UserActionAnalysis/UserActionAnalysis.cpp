#include "UserActionAnalysis.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AesCipher.h"
#include "Configuration.h"
#include "EncodingHelpers.h"
#include "ServiceRequests.h"
#include "TextFormat.h"
#include "platform/XdgFolders.h"

namespace {

// Report lines carry the reply text only: never the machine code, the key, the host or what
// the user typed.
void logLine(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string styledText(const Json::Value& root) { return Json::StyledWriter().write(root); }

enum class Reply { None, Refused, Accepted };

// What came back; body receives the reply text for the log.
Reply readReply(QNetworkReply* reply, std::string& body)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || !reply->isReadable())
        return Reply::None;
    const QByteArray data = reply->readAll();
    if (data.isEmpty())
        return Reply::None;
    body = data.toStdString();
    return ReportReplyAccepted(status.toInt(), body) ? Reply::Accepted : Reply::Refused;
}

bool newerThan(const struct stat& a, const std::string& aName, const struct stat& b, const std::string& bName)
{
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec)
        return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
    if (a.st_mtim.tv_nsec != b.st_mtim.tv_nsec)
        return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
    return aName > bName;
}

} // namespace

bool ReportReplyAccepted(int httpStatus, const std::string& body)
{
    return httpStatus >= 200 && httpStatus <= 299 && integerReading(body) > 0;
}

std::string NewestLogFile(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string best;
    struct stat bestStat {};
    const std::string prefix = "Velmor-", suffix = ".log";
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() < prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        struct stat st {};
        if (::stat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (best.empty() || newerThan(st, name, bestStat, best)) {
            best = name;
            bestStat = st;
        }
    }
    ::closedir(dir);
    return best.empty() ? std::string() : folder + "/" + best;
}

std::string ReportLogFolder() { return platform::applicationSupportFolder() + "/Rivoda-Mac"; }

UserActionAnalysis& UserActionAnalysis::shareInstance()
{
    static UserActionAnalysis instance;
    return instance;
}

UserActionAnalysis::UserActionAnalysis() = default;

UserActionAnalysis::~UserActionAnalysis() { ClearLogs(); }

void UserActionAnalysis::AddLog(const std::string& code, uint32_t uTimes, bool bHasValue, const std::string& lpValue)
{
    std::lock_guard<std::mutex> lock(m_logsLock);
    m_UALogs.emplace_back(code, uTimes, bHasValue, lpValue);
}

void UserActionAnalysis::ClearLogs()
{
    std::lock_guard<std::mutex> lock(m_logsLock);
    m_UALogs.clear();
}

size_t UserActionAnalysis::QueuedLogCount() const
{
    std::lock_guard<std::mutex> lock(m_logsLock);
    return m_UALogs.size();
}

std::string UserActionAnalysis::EncryEncode(const std::string& text) const
{
    if (m_strReportKey.size() != 16)
        return {};
    std::vector<uint8_t> cipher;
    if (aes::aes_encrypt_buffer(reinterpret_cast<const uint8_t*>(text.data()), text.size(), cipher,
                                reinterpret_cast<const uint8_t*>(m_strReportKey.data())) != 0 ||
        cipher.size() > INT32_MAX)
        return {};
    return base64_encode(cipher.data(), static_cast<int32_t>(cipher.size()));
}

bool UserActionAnalysis::ProductAction(int32_t type, bool asynch)
{
    m_ActionType = type;
    Json::Value root(Json::objectValue);
    root["AppId"] = m_uAppId;
    root["ChannelCode"] = m_strChannelCode;
    root["MachineCode"] = m_strMachineCode;
    root["Os"] = m_strOS;
    root["OsBit"] = m_uOSBit;
    root["TypeId"] = type;
    root["Version"] = m_strVersion;
    return send("action.ashx", styledText(root), asynch,
                {"【日志】[ProductAction]ProductAction - unknownError", "【日志】[ProductAction]ProductAction - Error:%@",
                 "【日志】[ProductAction] ProductAction - Error:%@"});
}

bool UserActionAnalysis::EventAction(bool asynch)
{
    std::vector<CUserActionLog> logs;
    {
        std::lock_guard<std::mutex> lock(m_logsLock);
        logs.swap(m_UALogs);
    }
    if (logs.empty())
        return false;
    m_ActionType = Events;
    Json::Value root(Json::objectValue);
    Json::Value list(Json::arrayValue);
    for (const CUserActionLog& log : logs) {
        Json::Value item(Json::objectValue);
        item["Code"] = log.Code;
        item["Mode"] = Json::UInt(static_cast<uint32_t>(log.Mode));
        item["Times"] = Json::UInt(static_cast<uint32_t>(log.Times));
        item["Value"] = log.Value;
        list.append(item);
    }
    root["AppId"] = m_uAppId;
    root["Logs"] = list;
    root["MachineCode"] = m_strMachineCode;
    root["OsBit"] = m_uOSBit;
    root["Username"] = m_strUserName;
    root["Version"] = m_strVersion;
    return send("event.ashx", styledText(root), asynch,
                {"【日志】[EventAction]ProductAction - unknownError", "【日志】[EventAction]ProductAction - Error:%@",
                 "【日志】[EventAction]ProductAction - Error:%@"});
}

bool UserActionAnalysis::ErrorAction(const std::string& content, bool asynch)
{
    m_ActionType = Error;
    Json::Value root(Json::objectValue);
    root["AppId"] = m_uAppId;
    root["Content"] = content;
    root["Os"] = m_strOS;
    root["OsBit"] = m_uOSBit;
    root["Version"] = m_strVersion;
    return send("error.ashx", styledText(root), asynch,
                {"【日志】[ErrorAction]ProductAction - unknownError", "【日志】[ErrorAction]ProductAction - Error:%@",
                 "【日志】[ErrorAction]ProductAction - Error:%@"});
}

bool UserActionAnalysis::UploadLogAction() { return UploadLogAction(ReportLogFolder()); }

bool UserActionAnalysis::UploadLogAction(const std::string& logFolder)
{
    const std::string path = NewestLogFile(logFolder);
    if (path.empty())
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return false;
    // Bytes that are not UTF-8 (a torn last line, a name from a disk) become U+FFFD.
    const std::string text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
    ErrorAction(text, false);
    return true;
}

bool UserActionAnalysis::Feedback(const std::optional<std::string>& content, const std::optional<std::string>& lpContack)
{
    m_ActionType = FeedbackReport;
    Json::Value root(Json::objectValue);
    root["AppId"] = m_uAppId;
    if (lpContack)
        root["Contact"] = *lpContack;
    if (content)
        root["Content"] = *content;
    root["Version"] = m_strVersion;
    return send("suggest.ashx", styledText(root), true,
                {"【日志】[Feedback]ProductAction - unknownError", "【日志】[Feedback]ProductAction - Error:%@",
                 "【日志】[Feedback]ProductAction - Error:%@"});
}

std::string UserActionAnalysis::MultipartFileBody(const std::string& fileName, const std::string& bytes,
                                                 const std::string& boundary)
{
    return "\r\n--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"File\"; filename=\"" + fileName +
           "\"\r\n" + "Content-Type:text/plain \r\n" + "Content-Transfer-Encoding: binary\r\n\r\n" + bytes +
           "\r\n--" + boundary + "--\r\n";
}

bool UserActionAnalysis::DumpFileAction(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in || !QCoreApplication::instance())
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const std::string kBoundary = "-RYEOL-FB3B405B7EAE495aB0C0295C54D4E096-";
    // The version and system texts are escaped: a blank in the system's name would end the
    // request line early.
    const auto escaped = [](const std::string& v) {
        return QUrl::toPercentEncoding(QString::fromStdString(v)).toStdString();
    };
    const std::string address = "http://" + m_strDomainName + "/errorfile.ashx?aid=" + std::to_string(m_uAppId) +
                                "&v=" + escaped(m_strVersion) + "&os=" + escaped(m_strOS) + "&b=64";
    QNetworkRequest request(QUrl(QString::fromStdString(address)));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(15000);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray::fromStdString("multipart/form-data; boundary=" + kBoundary));
    const QByteArray body = QByteArray::fromStdString(MultipartFileBody("12312asdasd.tmp", bytes, kBoundary));
    auto* network = new QNetworkAccessManager;
    QNetworkReply* reply = network->post(request, body);
    auto pending = m_pending;
    ++*pending;
    QObject::connect(reply, &QNetworkReply::finished, network, [reply, network, pending] {
        Json::Value ignored;
        Json::Reader().parse(reply->readAll().toStdString(), ignored);
        --*pending;
        network->deleteLater();
    });
    return true;
}

bool UserActionAnalysis::isSudoRun() { return ::getuid() == 0 && ::geteuid() == 0; }

bool UserActionAnalysis::send(const char* endpoint, const std::string& json, bool wait, const LogLines& lines)
{
    if (!QCoreApplication::instance()) {
        logLine(lines.unknownError);
        return !wait;
    }
    const QByteArray body = QByteArray::fromStdString(EncryEncode(json));
    QNetworkRequest request =
        serviceRequest(QUrl(QString::fromStdString("http://" + m_strDomainName + "/" + endpoint)), m_requestTimeoutMs);
    // The body is Base64 text; this is the type both platforms' HTTP stacks sent for it unasked.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));

    if (wait) {
        QNetworkAccessManager network;
        QNetworkReply* reply = network.post(request, body);
        waitForReply(reply);
        std::string text;
        switch (readReply(reply, text)) {
        case Reply::None:
            logLine(lines.unknownError);
            return false;
        case Reply::Refused:
            logLine(FormatText(lines.error, {text}));
            return false;
        case Reply::Accepted:
            RequestEvent(m_ActionType);
            return true;
        }
        return false;
    }

    auto* network = new QNetworkAccessManager;
    QNetworkReply* reply = network->post(request, body);
    auto pending = m_pending;
    ++*pending;
    const LogLines copy = lines;
    QObject::connect(reply, &QNetworkReply::finished, network, [reply, network, pending, copy] {
        std::string text;
        switch (readReply(reply, text)) {
        case Reply::None:
            logLine(copy.unknownError);
            break;
        case Reply::Refused:
            logLine(FormatText(copy.completionError, {text}));
            break;
        case Reply::Accepted:
            break;
        }
        --*pending;
        network->deleteLater();
    });
    return true;
}
