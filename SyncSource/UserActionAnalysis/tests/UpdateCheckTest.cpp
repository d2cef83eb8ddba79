// The update check: the version comparison, the reading of the update document, and the
// window's outcomes against a test server: news with its description as plain text, nothing
// newer, a server error, unreadable replies, a silent server, and a stale reply of an earlier
// check.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include "ServiceWindowFixture.h"
#include "SyncSource/UserActionAnalysis/NSWindowControllerCheckUpdateApp.h"
#include "SyncSource/UserActionAnalysis/ProgressControls.h"
#include "SyncSource/UserActionAnalysis/UpdateDocument.h"

TEST(UpdateVersions, DottedComponentsCompareByTheirLeadingDigits)
{
    const struct {
        const char* candidate;
        const char* current;
        bool newer;
    } cases[] = {
        {"1.2.10", "1.2.9", true},
        {"1.3", "1.2.9", true},
        {"2.0", "10.0", false},
        {"10.0", "2.0", true},
        {"1.2.0", "1.2", false},
        {"1.2.0.1", "1.2", true},
        {"1.2", "1.2", false},
        {"1.2b", "1.2", false},
        {"1.2", "1.2b", false},
        {"1.3b", "1.2", true},
        {"1.2", "1.2.1", false},
        {"", "1.0", false},
        {"1.0", "", true},
        {"x.1", "0.0", true},
        {"1.0.0", "1.0.0", false},
        {"1.0.99999999999999999999999", "1.0", true}, // a huge component stops at the limit, not below 0
        {"1.0.-3.4", "1.0", true},                    // the extra components' sum decides
        {"1.0.-3.2", "1.0", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSWindowControllerCheckUpdateApp::isVersion(c.candidate, c.current), c.newer)
            << c.candidate << " vs " << c.current;
    }
}

TEST(UpdateDocuments, OnlyAJsonObjectIsADocument)
{
    const struct {
        const char* body;
        bool document;
        std::optional<std::string> version, info;
        const char* download;
    } cases[] = {
        {R"({"version": "2.1", "info": "Faster scans", "download": "https://x.example/d"})", true, "2.1",
         "Faster scans", "https://x.example/d"},
        {R"({"version": 2.1, "info": ["a"], "download": 7})", true, std::nullopt, std::nullopt, ""},
        {R"({})", true, std::nullopt, std::nullopt, ""},
        {R"([{"version": "9"}])", false, {}, {}, ""},
        {R"("9.0")", false, {}, {}, ""},
        {"42", false, {}, {}, ""},
        {"<html>502 Bad Gateway</html>", false, {}, {}, ""},
        {"", false, {}, {}, ""},
        {R"({"version": "2.1")", false, {}, {}, ""},
    };
    for (const auto& c : cases) {
        const std::optional<UpdateDocument> doc = readUpdateDocument(c.body);
        ASSERT_EQ(doc.has_value(), c.document) << c.body;
        if (!doc)
            continue;
        EXPECT_EQ(doc->version, c.version) << c.body;
        EXPECT_EQ(doc->info, c.info) << c.body;
        EXPECT_EQ(doc->download, c.download) << c.body;
    }
}

namespace {

class UpdateWindow : public ServiceWindowTest {
protected:
    void SetUp() override
    {
        ServiceWindowTest::SetUp();
        window = std::make_unique<NSWindowControllerCheckUpdateApp>(*settings);
        window->setRequestTimeout(timeoutFor(TestReply{}));
    }
    void TearDown() override
    {
        window.reset();
        ServiceWindowTest::TearDown();
    }

    bool showsNews() const { return window->UpdateAppButton()->isVisibleTo(window.get()); }
    bool showsNothingNewer() const
    {
        return window->NewVersionTitleScrollView()->isVisibleTo(window.get()) &&
               window->NewVersionTitle()->text() == "You are using the latest version.";
    }
    bool checking() const { return window->LoadingShow()->isVisibleTo(window.get()); }

    std::unique_ptr<NSWindowControllerCheckUpdateApp> window;
};

} // namespace

TEST_F(UpdateWindow, EachOutcomeOfTheCheck)
{
    const std::string news =
        R"({"version": "9.0", "info": "<b>Faster</b> deep scans\nand fixes", "download": "https://www.velmor.example/get"})";
    const struct {
        const char* name;
        TestReply reply;
        bool news;
        const char* info;
    } cases[] = {
        {"newer version", replyOf(200, news), true, "<b>Faster</b> deep scans\nand fixes"},
        {"newer without info", replyOf(200, R"({"version": "1.0.1", "download": "https://www.velmor.example/get"})"),
         true, ""},
        {"same version", replyOf(200, R"({"version": "1.0.0", "download": "https://x.example"})"), false, ""},
        {"older version", replyOf(200, R"({"version": "0.9.9"})"), false, ""},
        {"version not a text", replyOf(200, R"({"version": 9})"), false, ""},
        {"server error", replyOf(500, news), false, ""},
        {"not json", replyOf(200, "<html>maintenance</html>"), false, ""},
        {"json array", replyOf(200, "[" + news + "]"), false, ""},
        {"empty reply", replyOf(200, ""), false, ""},
        {"silent server", silentReply(), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TestReply reply = c.reply;
        server.answerWith([reply](const ReceivedRequest&) { return reply; });
        window->setRequestTimeout(timeoutFor(reply));
        window->Show();
        EXPECT_TRUE(checking());
        EXPECT_FALSE(window->NewVersionTitle()->isVisibleTo(window.get()));
        EXPECT_EQ(window->UpdateAppButton()->text(), "Download");
        EXPECT_EQ(window->CloesButton()->text(), "Close");
        ASSERT_TRUE(waitUntil([&] { return showsNews() || showsNothingNewer(); })) << c.name;
        EXPECT_EQ(showsNews(), c.news);
        EXPECT_FALSE(checking());
        EXPECT_FALSE(window->NSTimerLoad().isActive());
        EXPECT_TRUE(window->NewVersionTitle()->isVisibleTo(window.get()));
        if (c.news) {
            EXPECT_EQ(window->NewVersionTitle()->text(), "A new version is available.");
            EXPECT_EQ(window->UpdateInfo()->toPlainText().toStdString(), c.info);
            EXPECT_FALSE(window->NewVersionTitleScrollView()->isVisibleTo(window.get()));
            EXPECT_EQ(window->strUrlDownload(), "https://www.velmor.example/get");
        }
    }
    // At least one request a check (Qt may send a GET again when the server closed at once).
    EXPECT_GE(server.received().size(), std::size(cases));
    for (const ReceivedRequest& r : server.received()) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.path, "/version.json");
    }
}

TEST_F(UpdateWindow, NothingNewerShowsWithinASecondOfTheReply)
{
    server.answer(200, R"({"version": "1.0.0"})");
    window->Show();
    ASSERT_TRUE(waitUntil([&] { return !window->isLoadUrl(); }));
    EXPECT_TRUE(checking()); // the timer's next tick tells
    EXPECT_TRUE(waitUntil([&] { return showsNothingNewer(); }, 1500));
}

TEST_F(UpdateWindow, TheReplyOfAnEarlierCheckIsIgnored)
{
    auto count = std::make_shared<int>(0);
    server.answerWith([count](const ReceivedRequest&) {
        TestReply r;
        if ((*count)++ == 0) {
            r.body = R"({"version": "9.0", "download": "https://old.example/get"})";
            r.delayMs = 500;
        } else {
            r.body = R"({"version": "0.1"})";
        }
        return r;
    });
    window->Show();
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == 1; }));
    window->setLanguage(0); // a language switch checks again at once
    ASSERT_TRUE(waitUntil([&] { return showsNothingNewer(); }));
    spin(800);
    EXPECT_FALSE(showsNews());
    EXPECT_TRUE(window->strUrlDownload().empty());
}

TEST_F(UpdateWindow, TheDownloadButtonOpensOnlyWebAddresses)
{
    const struct {
        const char* download;
        bool opened;
    } cases[] = {
        {"https://www.velmor.example/get", true},
        {"http://www.velmor.example/get", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.download);
        server.answer(200, std::string(R"({"version": "9.0", "download": ")") + c.download + "\"}");
        window->Show();
        ASSERT_TRUE(waitUntil([&] { return showsNews(); }));
        opened.urls.clear();
        window->UpdateAppButton()->click();
        ASSERT_EQ(opened.urls.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(opened.urls[0].toString().toStdString(), c.download);
        }
    }
}

namespace {
class UpdateWindowOnDisk : public UpdateWindow {
protected:
    UpdateWindowOnDisk() { urlOverrides["NewVersioneURL"] = "file:///etc/hostname"; }
};
} // namespace

TEST_F(UpdateWindowOnDisk, AnAddressThatIsNoWebAddressFindsNothingNewer)
{
    window->Show();
    EXPECT_TRUE(waitUntil([&] { return showsNothingNewer(); }));
    EXPECT_TRUE(server.received().empty());
}
