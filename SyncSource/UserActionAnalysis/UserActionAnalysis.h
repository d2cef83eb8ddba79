// The usage-report sender of the process: installation and activity reports, the queue of usage
// events, error reports and feedback. Each report is a JSON object, encrypted with the report
// key, Base64-encoded and posted to one endpoint of the report server. Used on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CUserActionLog.h"

// A reply is an acceptance only with an HTTP 2xx status and a body that starts with a positive
// decimal number; a proxy's "502 Bad Gateway" page starts with a number too.
bool ReportReplyAccepted(int httpStatus, const std::string& body);

// The error report's log file: the newest "Velmor-*.log" of the folder (names carry the start
// time, so a fixed name never exists); "" when there is none.
std::string NewestLogFile(const std::string& folder);
// "Rivoda-Mac" in the user's Application Support folder, where the log files are written.
std::string ReportLogFolder();

class UserActionAnalysis {
public:
    enum ActionType : int32_t { Installation = 1, Activity = 3, Events = 5, Error = 6, FeedbackReport = 8 };

    static UserActionAnalysis& shareInstance();

    UserActionAnalysis();
    ~UserActionAnalysis();
    UserActionAnalysis(const UserActionAnalysis&) = delete;
    UserActionAnalysis& operator=(const UserActionAnalysis&) = delete;

    // Set-up, once at start-up. The domain may carry a port ("127.0.0.1:8080").
    void SetDomainName(const std::string& domain) { m_strDomainName = domain; }
    void SetAppId(int32_t appId) { m_uAppId = appId; }
    void SetOSBit(int32_t osBit) { m_uOSBit = osBit; }
    void SetChannelCode(const std::string& code) { m_strChannelCode = code; }
    void SetVersion(const std::string& version) { m_strVersion = version; }
    void SetMachineCode(const std::string& code) { m_strMachineCode = code; }
    void SetOS(const std::string& os) { m_strOS = os; }
    void SetUserName(const std::string& name) { m_strUserName = name; }
    // The 16 characters shared with the report server; any other length makes encryption fail.
    void SetReportKey(const std::string& key) { m_strReportKey = key; }
    // How long a request may go without any transfer before it counts as failed.
    void SetRequestTimeout(int milliseconds) { m_requestTimeoutMs = milliseconds; }

    // Each send with asynch true waits for the reply and answers whether the server accepted
    // it; with false it returns true at once and the completion only logs.
    bool ProductAction(int32_t type, bool asynch);
    void AddLog(const std::string& code, uint32_t uTimes, bool bHasValue, const std::string& lpValue);
    void ClearLogs();
    // False without sending when the queue is empty; the queue is emptied before sending, so
    // events of a failed report are not sent again.
    bool EventAction(bool asynch);
    bool ErrorAction(const std::string& content, bool asynch);
    // Sends the newest log file of the log folder without waiting; false when there is none or
    // it is empty.
    bool UploadLogAction();
    bool UploadLogAction(const std::string& logFolder);
    // Sends the file as a multipart form to "errorfile.ashx" without waiting; false when it
    // cannot be read. The completion reads the reply and drops it.
    bool DumpFileAction(const std::string& path);
    // The form's body: the file's bytes under the field "File" with that file name.
    static std::string MultipartFileBody(const std::string& fileName, const std::string& bytes,
                                         const std::string& boundary);
    // Always waits. A missing content or contact leaves its member out.
    bool Feedback(const std::optional<std::string>& content, const std::optional<std::string>& lpContack);

    // Base64 of the text encrypted under the report key; "" when encryption fails.
    std::string EncryEncode(const std::string& text) const;
    // Called with the report type after a waited-for report was accepted.
    void RequestEvent(int32_t type) {}
    static bool isSudoRun();

    int32_t ActionTypeOfLastReport() const { return m_ActionType; }
    size_t QueuedLogCount() const;
    // Sends started without waiting whose completion has not run yet.
    int PendingRequests() const { return m_pending->load(); }

private:
    struct LogLines {
        const char* unknownError;
        const char* error;
        const char* completionError;
    };
    bool send(const char* endpoint, const std::string& json, bool wait, const LogLines& lines);

    std::string m_strDomainName;
    int32_t m_uAppId = 0;
    int32_t m_ActionType = 0;
    int32_t m_uOSBit = 0;
    std::string m_strChannelCode;
    std::string m_strVersion;
    std::string m_strMachineCode;
    std::string m_strOS;
    std::string m_strUserName;
    std::string m_strReportKey;
    int m_requestTimeoutMs = 60000;

    mutable std::mutex m_logsLock; // events may be queued from any thread
    std::vector<CUserActionLog> m_UALogs;
    std::shared_ptr<std::atomic<int>> m_pending = std::make_shared<std::atomic<int>>(0);
};
