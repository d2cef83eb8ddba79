#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <json/json.h>
#include <sys/stat.h>
#include <sys/time.h>

#include "PropertyList.h"
#include "SyncSource/UserActionAnalysis/UserActionAnalysis.h"
#include "ReportDecryption.h"
#include "ServicesTestApp.h"
#include "TestReportServer.h"
#include "testsupport/TestImages.h"

namespace {

const std::string kKey = "k3y-Of-16-Chars!";
const std::string kMachine = "5f1e0c0ffee0ddba11c0de0123456789";

std::string decrypt(const std::string& body) { return decryptedReport(body, kKey); }

Json::Value parsed(const std::string& text)
{
    Json::Value v;
    Json::Reader().parse(text, v);
    return v;
}

std::vector<std::string> memberNames(const Json::Value& v)
{
    std::vector<std::string> names = v.getMemberNames();
    return names;
}

class Reports : public ::testing::Test {
protected:
    void SetUp() override
    {
        reports.SetDomainName(server.host());
        reports.SetOS("Linux-12");
        reports.SetAppId(2);
        reports.SetVersion("1.0.0");
        reports.SetChannelCode("7");
        reports.SetMachineCode(kMachine);
        reports.SetReportKey(kKey);
    }

    // The one request the server holds, decrypted.
    Json::Value onlyReport(const std::string& path)
    {
        const auto got = server.received();
        EXPECT_EQ(got.size(), 1u);
        if (got.empty())
            return {};
        EXPECT_EQ(got[0].method, "POST");
        EXPECT_EQ(got[0].path, path);
        return parsed(decrypt(got[0].body));
    }

    // Runs the event loop until every send without waiting has completed (bounded).
    void settle()
    {
        QElapsedTimer t;
        t.start();
        while (reports.PendingRequests() > 0 && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(reports.PendingRequests(), 0);
    }

    QCoreApplication& app = servicesTestApp(); // before the server, whose thread runs an event loop
    TestReportServer server;
    UserActionAnalysis reports;
};

} // namespace

TEST(ReportReplies, AcceptedOnlyWithSuccessStatusAndAPositiveLeadingNumber)
{
    const struct {
        int status;
        const char* body;
        bool accepted;
    } cases[] = {
        {200, "1", true},
        {200, "2", true},
        {200, "15 saved", true},
        {204, "1", true},
        {200, "0", false},
        {200, "-4", false},
        {200, "", false},
        {200, "ok", false},
        {502, "502 Bad Gateway", false},
        {500, "1", false},
        {302, "1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportReplyAccepted(c.status, c.body), c.accepted) << c.status << " " << c.body;
}

TEST_F(Reports, InstallationReportIsTheStyledJsonEncryptedAndEncoded)
{
    ASSERT_TRUE(reports.ProductAction(UserActionAnalysis::Installation, true));
    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].path, "/action.ashx");
    EXPECT_EQ(got[0].headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(got[0].headers.at("content-length"), std::to_string(got[0].body.size()));
    EXPECT_EQ(decrypt(got[0].body), "{\n"
                                    "   \"AppId\" : 2,\n"
                                    "   \"ChannelCode\" : \"7\",\n"
                                    "   \"MachineCode\" : \"" + kMachine + "\",\n"
                                    "   \"Os\" : \"Linux-12\",\n"
                                    "   \"OsBit\" : 0,\n"
                                    "   \"TypeId\" : 1,\n"
                                    "   \"Version\" : \"1.0.0\"\n"
                                    "}\n");
    EXPECT_EQ(reports.ActionTypeOfLastReport(), UserActionAnalysis::Installation);
}

TEST_F(Reports, EveryKindReachesItsEndpointWithItsMembers)
{
    const struct {
        const char* name;
        std::function<bool(UserActionAnalysis&)> send;
        const char* path;
        std::string json;
        int32_t type;
    } cases[] = {
        {"activity", [](UserActionAnalysis& r) { return r.ProductAction(3, true); }, "/action.ashx",
         R"({"AppId": 2, "ChannelCode": "7", "MachineCode": ")" + kMachine +
             R"(", "Os": "Linux-12", "OsBit": 0, "TypeId": 3, "Version": "1.0.0"})",
         3},
        {"events",
         [](UserActionAnalysis& r) {
             r.AddLog("OnRecoverFile", 1, false, "");
             return r.EventAction(true);
         },
         "/event.ashx",
         R"({"AppId": 2, "Logs": [{"Code": "OnRecoverFile", "Mode": 1, "Times": 1, "Value": ""}], "MachineCode": ")" +
             kMachine + R"(", "OsBit": 0, "Username": "", "Version": "1.0.0"})",
         5},
        {"error", [](UserActionAnalysis& r) { return r.ErrorAction("read failed at sector 9", true); }, "/error.ashx",
         R"({"AppId": 2, "Content": "read failed at sector 9", "Os": "Linux-12", "OsBit": 0, "Version": "1.0.0"})", 6},
        {"feedback", [](UserActionAnalysis& r) { return r.Feedback("找不到照片", "me@example.org"); }, "/suggest.ashx",
         R"({"AppId": 2, "Contact": "me@example.org", "Content": "找不到照片", "Version": "1.0.0"})", 8},
    };
    for (const auto& c : cases) {
        TestReportServer fresh;
        reports.SetDomainName(fresh.host());
        EXPECT_TRUE(c.send(reports)) << c.name;
        const auto got = fresh.received();
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].path, c.path) << c.name;
        const Json::Value v = parsed(decrypt(got[0].body));
        EXPECT_EQ(v, parsed(c.json)) << c.name << "\n" << v.toStyledString();
        EXPECT_EQ(reports.ActionTypeOfLastReport(), c.type) << c.name;
    }
}

TEST_F(Reports, FeedbackLeavesOutWhatWasNotGiven)
{
    const struct {
        std::optional<std::string> content, contact;
        std::vector<std::string> members;
    } cases[] = {
        {"slow scan", std::nullopt, {"AppId", "Content", "Version"}},
        {std::nullopt, "me@example.org", {"AppId", "Contact", "Version"}},
        {std::nullopt, std::nullopt, {"AppId", "Version"}},
        {"", "", {"AppId", "Contact", "Content", "Version"}},
    };
    for (const auto& c : cases) {
        TestReportServer fresh;
        reports.SetDomainName(fresh.host());
        EXPECT_TRUE(reports.Feedback(c.content, c.contact));
        ASSERT_EQ(fresh.received().size(), 1u);
        EXPECT_EQ(memberNames(parsed(decrypt(fresh.received()[0].body))), c.members);
    }
}

TEST_F(Reports, QueuedEventsGoOutOnceInCallOrder)
{
    EXPECT_FALSE(reports.EventAction(true)); // empty queue: nothing sent
    EXPECT_TRUE(server.received().empty());

    reports.AddLog("OnSaveScanRecord", 1, false, "");
    reports.AddLog("OnSaveScanRecord", 1, false, "");
    reports.AddLog("RecoverFormat", 12, true, ".jpg");
    reports.AddLog("RecoverCount", 4000000000u, false, "");
    EXPECT_EQ(reports.QueuedLogCount(), 4u);
    ASSERT_TRUE(reports.EventAction(true));
    EXPECT_EQ(reports.QueuedLogCount(), 0u);

    const Json::Value logs = onlyReport("/event.ashx")["Logs"];
    ASSERT_EQ(logs.size(), 4u);
    const struct {
        const char* code;
        unsigned mode, times;
        const char* value;
    } expected[] = {
        {"OnSaveScanRecord", 1, 1, ""},
        {"OnSaveScanRecord", 1, 1, ""},
        {"RecoverFormat", 2, 12, ".jpg"},
        {"RecoverCount", 1, 4000000000u, ""},
    };
    for (Json::ArrayIndex i = 0; i < logs.size(); ++i) {
        EXPECT_EQ(memberNames(logs[i]), (std::vector<std::string>{"Code", "Mode", "Times", "Value"}));
        EXPECT_EQ(logs[i]["Code"].asString(), expected[i].code) << i;
        EXPECT_EQ(logs[i]["Mode"].asUInt(), expected[i].mode) << i;
        EXPECT_EQ(logs[i]["Times"].asUInt(), expected[i].times) << i;
        EXPECT_EQ(logs[i]["Value"].asString(), expected[i].value) << i;
    }
    EXPECT_FALSE(reports.EventAction(true)); // sent once only
    EXPECT_EQ(server.received().size(), 1u);
}

TEST_F(Reports, EventsOfAFailedReportAreNotSentAgain)
{
    server.answer(500, "Internal Server Error");
    reports.AddLog("OnDeepRecover", 1, false, "");
    EXPECT_FALSE(reports.EventAction(true));
    EXPECT_EQ(reports.QueuedLogCount(), 0u);
    server.answer(200, "1");
    EXPECT_FALSE(reports.EventAction(true));
    EXPECT_EQ(server.received().size(), 1u);
}

TEST_F(Reports, RepliesAndWhatTheyLog)
{
    const struct {
        int status;
        const char* body;
        bool accepted;
        const char* line; // "" for none
    } cases[] = {
        {200, "1", true, ""},
        {200, "2 thanks", true, ""},
        {502, "502 Bad Gateway", false, "【日志】[ProductAction]ProductAction - Error:502 Bad Gateway\n"},
        {200, "0", false, "【日志】[ProductAction]ProductAction - Error:0\n"},
        {500, "Internal Server Error", false, "【日志】[ProductAction]ProductAction - Error:Internal Server Error\n"},
        {200, "", false, "【日志】[ProductAction]ProductAction - unknownError\n"},
    };
    for (const auto& c : cases) {
        server.answer(c.status, c.body);
        testing::internal::CaptureStdout();
        const bool accepted = reports.ProductAction(1, true);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(accepted, c.accepted) << c.status << " " << c.body;
        EXPECT_EQ(log, c.line) << c.status << " " << c.body;
    }
}

TEST_F(Reports, NeitherMachineCodeNorKeyNorHostNorUserTextsAreLogged)
{
    server.answer(502, "502 Bad Gateway");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    reports.ProductAction(1, true);
    reports.AddLog("OnRecoverFile", 1, false, "");
    reports.EventAction(true);
    reports.ErrorAction("private path /home/ann/Photos", true);
    reports.Feedback("my wedding photos", "ann@example.org");
    // Standard error lands in the log file as well.
    const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(server.received().size(), 4u);
    for (const std::string& secret : {kMachine, kKey, server.host(), std::string("127.0.0.1"),
                                      std::string("/home/ann"), std::string("wedding"), std::string("ann@")})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(Reports, ASilentServerTimesOut)
{
    server.stayQuiet();
    reports.SetRequestTimeout(300);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reports.ProductAction(3, true));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "【日志】[ProductAction]ProductAction - unknownError\n");
    EXPECT_EQ(server.received().size(), 1u);
}

TEST_F(Reports, SendsWithoutWaitingReturnAtOnceAndOnlyLog)
{
    // A port that nobody listens on any more.
    quint16 closed;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closed = probe.serverPort();
    }
    reports.SetDomainName("127.0.0.1:" + std::to_string(closed));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(reports.ProductAction(1, false));
    settle();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "【日志】[ProductAction]ProductAction - unknownError\n");

    reports.SetDomainName(server.host());
    server.answer(200, "0");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(reports.ProductAction(1, false));
    settle();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "【日志】[ProductAction] ProductAction - Error:0\n");

    server.answer(200, "1");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(reports.ErrorAction("boom", false));
    settle();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(server.received().size(), 2u);
}

TEST_F(Reports, AFailedEncryptionStillSendsAnEmptyBody)
{
    reports.SetReportKey("short");
    EXPECT_EQ(reports.EncryEncode("{}"), "");
    EXPECT_TRUE(reports.ProductAction(1, true));
    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, "");
    EXPECT_EQ(got[0].headers.at("content-length"), "0");
}

namespace {
void writeFile(const std::string& path, const std::string& text, time_t mtime)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const timeval times[2] = {{mtime, 0}, {mtime, 0}};
    ::utimes(path.c_str(), times);
}
} // namespace

TEST_F(Reports, TheErrorUploadSendsTheNewestLogFile)
{
    testsupport::TempDir dir;
    EXPECT_FALSE(reports.UploadLogAction(dir.path())); // no log file at all
    EXPECT_FALSE(reports.UploadLogAction(dir.file("missing")));

    writeFile(dir.file("Velmor-2026-12-20 09:00:00.log"), "older run\n", 1000);
    writeFile(dir.file("Velmor-2026-12-21 10:00:00.log"), "newest run \xff\n", 3000);
    writeFile(dir.file("notes.txt"), "not a log\n", 5000);
    writeFile(dir.file("Velmor-2027-01-01 08:00:00.log.bak"), "not a log either\n", 5000);
    EXPECT_EQ(NewestLogFile(dir.path()), dir.file("Velmor-2026-12-21 10:00:00.log"));

    EXPECT_TRUE(reports.UploadLogAction(dir.path()));
    settle();
    const Json::Value v = onlyReport("/error.ashx");
    EXPECT_EQ(v["Content"].asString(), "newest run \xEF\xBF\xBD\n"); // the stray byte becomes U+FFFD
    EXPECT_EQ(reports.ActionTypeOfLastReport(), UserActionAnalysis::Error);

    writeFile(dir.file("Velmor-2026-12-22 10:00:00.log"), "", 4000);
    EXPECT_FALSE(reports.UploadLogAction(dir.path())); // the newest is empty
    EXPECT_EQ(server.received().size(), 1u);
}

TEST_F(Reports, TheFileUploadSendsTheFileAsAMultipartForm)
{
    testsupport::TempDir dir;
    EXPECT_FALSE(reports.DumpFileAction(dir.file("missing")));
    writeFile(dir.file("dump.bin"), std::string("two\0lines\n", 10), 1000);
    reports.SetOS("Debian GNU/Linux 12");
    server.answer(200, "{\"ok\":1}");
    EXPECT_TRUE(reports.DumpFileAction(dir.file("dump.bin")));
    settle();
    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].path, "/errorfile.ashx?aid=2&v=1.0.0&os=Debian%20GNU%2FLinux%2012&b=64");
    const std::string boundary = "-RYEOL-FB3B405B7EAE495aB0C0295C54D4E096-";
    EXPECT_EQ(got[0].headers.at("content-type"), "multipart/form-data; boundary=" + boundary);
    EXPECT_EQ(got[0].body, "\r\n--" + boundary +
                               "\r\nContent-Disposition: form-data; name=\"File\"; filename=\"12312asdasd.tmp\"\r\n"
                               "Content-Type:text/plain \r\nContent-Transfer-Encoding: binary\r\n\r\n" +
                               std::string("two\0lines\n", 10) + "\r\n--" + boundary + "--\r\n");
}

TEST(ReportSettings, TheShippedDefaultsHoldTheKeyAndBothHosts)
{
    TextDictionary defaults;
    ASSERT_EQ(readTextDictionary(VELMOR_BUNDLE_DEFAULTS, defaults), PlistRead::Ok);
    const std::string key = defaults["ReportKey"];
    ASSERT_EQ(key.size(), 16u);
    for (char c : key)
        EXPECT_TRUE(c > 0x20 && c < 0x7F) << key;
    EXPECT_FALSE(defaults["ReportServer"].empty());
    EXPECT_FALSE(defaults["ReportServerCN"].empty());
    // The message server of the Chinese-market feedback and the 32 letters and digits it signs with.
    EXPECT_FALSE(defaults["FeedbackServer"].empty());
    const std::string sign = defaults["FeedbackSignKey"];
    ASSERT_EQ(sign.size(), 32u);
    for (char c : sign)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << sign;
    EXPECT_FALSE(defaults["CompanionFolder"].empty());
}
