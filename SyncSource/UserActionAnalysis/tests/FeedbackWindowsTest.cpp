// The two feedback windows: the international form's report and its messages, and the
// Chinese-market form's token, multipart body, photo slots and its talk with the message
// server (time, order, refusals, errors, silence), against a test server.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include "ReportDecryption.h"
#include "ServiceWindowFixture.h"
#include "SyncSource/UserActionAnalysis/FeedbackOrderForm.h"
#include "SyncSource/UserActionAnalysis/NSWindowControllerFeedback.h"
#include "SyncSource/UserActionAnalysis/NSWindowControllerNewFeedback.h"
#include "SyncSource/UserActionAnalysis/UserActionAnalysis.h"

namespace {

const std::string kReportKey = "k3y-Of-16-Chars!";
const std::string kSignKey = "Q7mW2zK9xT4pL8vN3cR6yB1hF5jD0sGa";

class FeedbackWindow : public ServiceWindowTest {
protected:
    void SetUp() override
    {
        ServiceWindowTest::SetUp();
        reports.SetDomainName(server.host());
        reports.SetAppId(2);
        reports.SetVersion("1.0.0");
        reports.SetReportKey(kReportKey);
        window = std::make_unique<NSWindowControllerFeedback>(*settings, reports);
        window->Show();
    }
    void TearDown() override
    {
        window.reset();
        ServiceWindowTest::TearDown();
    }

    UserActionAnalysis reports;
    std::unique_ptr<NSWindowControllerFeedback> window;
};

} // namespace

TEST_F(FeedbackWindow, AnEmptyTextSendsNothing)
{
    window->Contact()->setText("ann@example.org");
    window->SubmitButton()->click();
    EXPECT_EQ(dismissMessages(), std::vector<std::string>{"Please enter your feedback."});
    EXPECT_TRUE(server.received().empty());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(FeedbackWindow, TheReportAndWhatTheUserIsTold)
{
    const struct {
        const char* name;
        TestReply reply;
        bool sent;
    } cases[] = {
        {"accepted", replyOf(200, "1"), true},
        {"refused", replyOf(200, "0"), false},
        {"server error", replyOf(500, "1"), false},
        {"silent server", silentReply(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.SetRequestTimeout(timeoutFor(c.reply));
        TestReportServer fresh;
        reports.SetDomainName(fresh.host());
        const TestReply reply = c.reply;
        fresh.answerWith([reply](const ReceivedRequest&) { return reply; });
        window->Show();
        window->Content()->setPlainText("Photos vanish after a deep scan");
        window->Contact()->clear();
        window->SubmitButton()->click();

        const auto got = fresh.received();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].path, "/suggest.ashx");
        // An empty contact is passed on, not left out.
        EXPECT_EQ(decryptedReport(got[0].body, kReportKey), "{\n"
                                                            "   \"AppId\" : 2,\n"
                                                            "   \"Contact\" : \"\",\n"
                                                            "   \"Content\" : \"Photos vanish after a deep scan\",\n"
                                                            "   \"Version\" : \"1.0.0\"\n"
                                                            "}\n");
        EXPECT_EQ(window->isVisible(), !c.sent);
        const std::string told =
            c.sent ? "Thank you! Your feedback was sent."
                   : "Your feedback could not be sent. Please check your network connection and try again.";
        const std::vector<QMessageBox*> shown = messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(shown[0]->buttons().front()->text(), "Close");
        EXPECT_EQ(dismissMessages(), std::vector<std::string>{told});
        if (!c.sent) {
            EXPECT_EQ(window->Content()->toPlainText(), "Photos vanish after a deep scan");
        }
    }
}

TEST_F(FeedbackWindow, ControlsArePlacedForTheLanguage)
{
    const struct {
        int64_t language;
        QPoint content, contentTitle;
        QRect submit;
    } cases[] = {
        // Top-down frames of a 262-point-high window.
        {0, {102, 75}, {8, 69}, {310, 229, 75, 25}},
        {5, {102, 65}, {8, 59}, {310, 229, 75, 25}},
        {7, {102, 65}, {8, 59}, {310, 229, 75, 25}},
        {11, {102, 65}, {8, 59}, {290, 229, 95, 25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        window->setLanguage(c.language);
        EXPECT_EQ(window->Content()->pos(), c.content);
        EXPECT_EQ(window->ContentTitleText()->pos(), c.contentTitle);
        EXPECT_EQ(window->SubmitButton()->geometry(), c.submit);
        EXPECT_EQ(window->TitleText()->geometry(), QRect(37, 10, 407, 55));
        EXPECT_EQ(window->Contact()->pos(), QPoint(102, 181));
    }
    EXPECT_EQ(window->TitleText()->text(), "Tell us what went wrong or what we could do better.");
    EXPECT_EQ(window->Contact()->placeholderText(), "Your email address (optional)");
    EXPECT_EQ(window->SubmitButton()->palette().color(QPalette::ButtonText), QColor(Qt::black));
}

TEST(FeedbackOrders, TheTokenSignsTheFieldsWithTheKey)
{
    // md5 of "2" "3" "0" "1712345678" and the key, as the message server computes it.
    EXPECT_EQ(FeedbackOrderToken(2, 3, "1712345678", kSignKey), "29c7aa4247045100703c3dafc668a641");
    EXPECT_EQ(FeedbackOrderToken(2, 1, "1712345678", kSignKey), "55a4d85c2f8149569c7833633e060f17");
}

TEST(FeedbackOrders, TheBodyHasOnePartPerFieldAndPhoto)
{
    FeedbackOrder order;
    order.appid = 2;
    order.typeId = 4;
    order.content = "扫描很慢\r\n--";
    order.ts = "1712345678";
    order.token = "29c7aa4247045100703c3dafc668a641";
    const std::string body =
        FeedbackOrderBody(order, {std::string("\xFF\xD8one\0x", 7), "\xFF\xD8two"}, "TestBoundary");
    const std::string expected =
        std::string("--TestBoundary\r\n"
                    "Content-Disposition: form-data; name=\"appid\"\r\n\r\n2\r\n"
                    "--TestBoundary\r\n"
                    "Content-Disposition: form-data; name=\"typeid\"\r\n\r\n4\r\n"
                    "--TestBoundary\r\n"
                    "Content-Disposition: form-data; name=\"mobile\"\r\n\r\n\r\n"
                    "--TestBoundary\r\n"
                    "Content-Disposition: form-data; name=\"content\"\r\n\r\n扫描很慢\r\n--\r\n"
                    "--TestBoundary\r\n"
                    "Content-Disposition: form-data; name=\"code\"\r\n\r\n\r\n"
                    "--TestBoundary\r\n"
                    "Content-Disposition: form-data; name=\"m\"\r\n\r\n0\r\n"
                    "--TestBoundary\r\n"
                    "Content-Disposition: form-data; name=\"ts\"\r\n\r\n1712345678\r\n"
                    "--TestBoundary\r\n"
                    "Content-Disposition: form-data; name=\"token\"\r\n\r\n"
                    "29c7aa4247045100703c3dafc668a641\r\n"
                    "--TestBoundary\r\n"
                    "Content-Disposition: form-data; name=\"image\"; filename=\"17123456781.jpg\"\r\n\r\n"
                    "\xFF\xD8one") +
        std::string("\0x", 2) +
        "\r\n"
        "--TestBoundary\r\n"
        "Content-Disposition: form-data; name=\"image\"; filename=\"17123456782.jpg\"\r\n\r\n"
        "\xFF\xD8two\r\n"
        "--TestBoundary--\r\n";
    EXPECT_EQ(body, expected);
}

TEST(FeedbackOrders, BoundariesAreRandomLettersAndDigits)
{
    const std::string a = randomFormBoundary(), b = randomFormBoundary();
    EXPECT_NE(a, b);
    EXPECT_GE(a.size(), 32u);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]+$").match(QString::fromStdString(a)).hasMatch()) << a;
}

TEST(FeedbackOrders, TimeTextsThatCouldForgeHeadersAreRefused)
{
    const struct {
        std::string ts;
        bool safe;
    } cases[] = {
        {"1712345678", true},
        {"2026-12-20 09:30:00", true},
        {"1712345678.123", true},
        {"", false},
        {"17\r\nX-Injected: 1", false},
        {"17\n", false},
        {"17\r", false},
        {"17\"; name=\"x", false},
        {"17'", false},
        {std::string("17\0", 3), false},
        {"17\t8", false},
        {"17\x7f", false},
        {"时间1712345678", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSafeTimeStamp(c.ts), c.safe) << c.ts;
}

TEST(FeedbackOrders, TheServersAnswer)
{
    const struct {
        const char* body;
        bool accepted;
        const char* msg;
    } cases[] = {
        {R"({"result": 1})", true, ""},
        {R"({"result": 2, "msg": "ok"})", true, "ok"},
        {R"({"result": "1"})", true, ""},
        {R"({"result": true})", true, ""},
        {R"({"result": 0, "msg": "签名错误"})", false, "签名错误"},
        {R"({"result": "0"})", false, ""},
        {R"({"result": 0.5})", false, ""},
        {R"({"msg": "no result"})", false, "no result"},
        {R"({"result": 0, "msg": 17})", false, ""},
        {R"([{"result": 1}])", false, ""},
        {"1", false, ""},
        {"<html>", false, ""},
    };
    for (const auto& c : cases) {
        const FeedbackOrderReply reply = readFeedbackOrderReply(c.body);
        EXPECT_EQ(reply.accepted, c.accepted) << c.body;
        EXPECT_EQ(reply.msg, c.msg) << c.body;
    }
}

TEST(FeedbackOrders, PhotosAreScaledTo1080BeforeTheyAreCompressed)
{
    servicesTestApp();
    const struct {
        QSize source, sent;
    } cases[] = {
        {{4000, 3000}, {1080, 810}},  {{900, 1200}, {810, 1080}},   {{900, 1000}, {900, 1000}},
        {{2000, 2000}, {1080, 1080}}, {{1080, 1081}, {1079, 1080}},
    };
    for (const auto& c : cases) {
        QImage photo(c.source, QImage::Format_RGB32);
        photo.fill(QColor(40, 120, 200));
        const QByteArray jpeg = NSWindowControllerNewFeedback::imageTo1080(photo);
        ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
        EXPECT_LE(jpeg.size(), NSWindowControllerNewFeedback::kMaximumPhotoBytes);
        EXPECT_EQ(QImage::fromData(jpeg).size(), c.sent) << c.source.width() << "x" << c.source.height();
    }
    EXPECT_TRUE(NSWindowControllerNewFeedback::imageTo1080(QImage()).isEmpty());
}

TEST(FeedbackOrders, RandomNumbersStayInTheirRange)
{
    for (int i = 0; i < 2000; ++i) {
        const int32_t n = NSWindowControllerNewFeedback::getRandomNumber(1000, 9999);
        ASSERT_GE(n, 1000);
        ASSERT_LE(n, 9999);
    }
    EXPECT_EQ(NSWindowControllerNewFeedback::getRandomNumber(7, 7), 7);
}

namespace {

class NewFeedbackWindow : public ServiceWindowTest {
protected:
    void SetUp() override
    {
        ServiceWindowTest::SetUp();
        settings->setLanguage(1);
        window = std::make_unique<NSWindowControllerNewFeedback>(*settings);
        window->setRequestTimeout(timeoutFor(TestReply{}));
        window->setFormBoundary("TestBoundary");
        window->Show();
        photoFile = photos.file("a.png");
        QImage photo(1600, 1200, QImage::Format_RGB32);
        photo.fill(QColor(200, 90, 40));
        ASSERT_TRUE(photo.save(QString::fromStdString(photoFile)));
    }
    void TearDown() override
    {
        window.reset();
        ServiceWindowTest::TearDown();
    }

    QStringList photoFiles(int n) const
    {
        QStringList files;
        for (int i = 0; i < n; ++i)
            files << QString::fromStdString(photoFile);
        return files;
    }
    // Which slots show, and which of them show a delete button.
    std::string slotStates() const
    {
        std::string out;
        for (int i = 0; i < NSWindowControllerNewFeedback::kPhotoSlots; ++i) {
            const bool shown = !window->SelectPhotoBt(i)->isHidden();
            const bool removable = !window->DeletePhotoBt(i)->isHidden();
            out += !shown ? '.' : removable ? 'P' : '+';
        }
        return out;
    }
    // The answers of the message server: its time text and the order's reply.
    void serve(const TestReply& time, const TestReply& order)
    {
        server.answerWith(
            [time, order](const ReceivedRequest& r) { return r.path.rfind("/time?", 0) == 0 ? time : order; });
    }
    std::string submitAndWaitForTheSheet()
    {
        window->ContentTextField()->setPlainText("扫描后找不到照片");
        window->SubmitBt()->click();
        if (!waitUntil([&] { return window->promptSheet() && window->promptSheet()->isVisible(); }))
            return "(no sheet)";
        return window->promptSheet()->informativeText().toStdString();
    }

    testsupport::TempDir photos;
    std::string photoFile;
    std::unique_ptr<NSWindowControllerNewFeedback> window;
};

} // namespace

TEST_F(NewFeedbackWindow, TypeButtonsTurnTheOthersOff)
{
    EXPECT_EQ(window->nSelectType(), 1);
    EXPECT_TRUE(window->SelectTypeBt(0)->isChecked());
    window->SelectTypeBt(1)->click();
    EXPECT_EQ(window->nSelectType(), 3);
    EXPECT_FALSE(window->SelectTypeBt(0)->isChecked());
    EXPECT_TRUE(window->SelectTypeBt(1)->isChecked());
    window->SelectTypeBt(2)->click();
    EXPECT_EQ(window->nSelectType(), 4);
    EXPECT_FALSE(window->SelectTypeBt(1)->isChecked());
    // A second click leaves the chosen one off, and the type as it was.
    window->SelectTypeBt(2)->click();
    EXPECT_FALSE(window->SelectTypeBt(2)->isChecked());
    EXPECT_EQ(window->nSelectType(), 4);
    window->Show();
    EXPECT_EQ(window->nSelectType(), 1);
    EXPECT_TRUE(window->SelectTypeBt(0)->isChecked());
}

TEST_F(NewFeedbackWindow, PhotoSlots)
{
    EXPECT_EQ(slotStates(), "+....");
    window->AddPhotoFiles(photoFiles(3));
    EXPECT_EQ(slotStates(), "PPP+.");
    window->AddPhotoFiles(photoFiles(3));
    EXPECT_EQ(window->promptSheet()->informativeText(), "最多还能添加 2 张照片。");
    EXPECT_EQ(window->promptSheet()->text(), "提示");
    EXPECT_EQ(window->promptSheet()->buttons().front()->text(), "确定");
    dismissMessages();
    EXPECT_EQ(window->SelectImageArr().size(), 3);

    // What cannot be read as a picture is skipped.
    window->AddPhotoFiles({QString::fromStdString(photos.file("missing.jpg")), QString::fromStdString(photos.path())});
    EXPECT_EQ(window->SelectImageArr().size(), 3);

    QImage marked(10, 20, QImage::Format_RGB32);
    marked.fill(Qt::green);
    ASSERT_TRUE(marked.save(QString::fromStdString(photos.file("b.png"))));
    window->AddPhotoFiles({QString::fromStdString(photos.file("b.png")), QString::fromStdString(photoFile)});
    EXPECT_EQ(slotStates(), "PPPPP");
    EXPECT_EQ(window->SelectImageArr()[3].size(), QSize(10, 20));

    window->DeletePhotoBt(1)->click();
    EXPECT_EQ(slotStates(), "PPPP+");
    EXPECT_EQ(window->SelectImageArr()[2].size(), QSize(10, 20)); // photos after it moved up a slot
    window->SelectPhotoBt(2)->click();                            // a photo's own slot removes it too
    EXPECT_EQ(slotStates(), "PPP+.");
    window->DeletePhotoBt(4)->click(); // no photo there: nothing happens
    EXPECT_EQ(window->SelectImageArr().size(), 3);
    window->Show();
    EXPECT_EQ(slotStates(), "+....");
}

TEST_F(NewFeedbackWindow, ASubmissionSignsItsFormWithTheServersTime)
{
    serve(replyOf(200, "1712345678"), replyOf(200, R"({"result": 1})"));
    window->SelectTypeBt(1)->click();
    window->AddPhotoFiles(photoFiles(1));
    EXPECT_EQ(submitAndWaitForTheSheet(), "感谢您的反馈，已提交成功！");

    // The time request first (Qt may send a GET again when the server closed at once), then
    // the one order.
    std::vector<ReceivedRequest> got = server.received();
    ASSERT_GE(got.size(), 2u);
    const QRegularExpressionMatch time =
        QRegularExpression("^/time\\?(\\d{4})$").match(QString::fromStdString(got[0].path));
    ASSERT_TRUE(time.hasMatch()) << got[0].path;
    while (got.size() > 2 && got[1].path == got[0].path)
        got.erase(got.begin());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].method, "GET");
    EXPECT_EQ(got[1].method, "POST");
    EXPECT_EQ(got[1].path, "/order?" + time.captured(1).toStdString());
    EXPECT_EQ(got[1].headers.at("content-type"), "multipart/form-data; boundary=TestBoundary");
    EXPECT_EQ(got[1].headers.at("content-length"), std::to_string(got[1].body.size()));

    FeedbackOrder order;
    order.appid = 2;
    order.typeId = 3;
    order.content = "扫描后找不到照片";
    order.ts = "1712345678";
    order.token = "29c7aa4247045100703c3dafc668a641";
    const QByteArray jpeg = NSWindowControllerNewFeedback::imageTo1080(window->SelectImageArr()[0]);
    EXPECT_EQ(QImage::fromData(jpeg).size(), QSize(1080, 810));
    EXPECT_EQ(got[1].body, FeedbackOrderBody(order, {jpeg.toStdString()}, "TestBoundary"));

    // The window closes once the user has read the thanks.
    EXPECT_TRUE(window->isVisible());
    window->promptSheet()->buttons().front()->click();
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
}

TEST_F(NewFeedbackWindow, WhatTheMessageServerAnswers)
{
    const struct {
        const char* name;
        TestReply order;
        const char* told;
    } cases[] = {
        {"refused", replyOf(200, R"({"result": 0, "msg": "<b>签名错误</b>"})"), "<b>签名错误</b>"},
        {"server error", replyOf(500, R"({"result": 0, "msg": "服务繁忙"})"), "服务繁忙"},
        {"not json", replyOf(200, "oops"), ""},
        {"no body", replyOf(502, ""), "网络连接已断开，请重试。"},
        {"silent", silentReply(), "网络连接已断开，请重试。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve(replyOf(200, "1712345678"), c.order);
        window->setRequestTimeout(timeoutFor(c.order));
        EXPECT_EQ(submitAndWaitForTheSheet(), c.told);
        // The server's words show as they are written.
        if (*c.told) {
            auto* informative = window->promptSheet()->findChild<QLabel*>("qt_msgbox_informativelabel");
            ASSERT_NE(informative, nullptr);
            EXPECT_EQ(informative->textFormat(), Qt::PlainText);
        }
        dismissMessages();
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(NewFeedbackWindow, WithoutAUsableTimeNothingIsPosted)
{
    const struct {
        const char* name;
        TestReply time;
    } cases[] = {
        {"server error", replyOf(500, "1712345678")},
        {"empty", replyOf(200, "")},
        {"silent", silentReply()},
        {"header injection", replyOf(200, "1712345678\r\nX-Injected: 1")},
        {"quote", replyOf(200, "17\"; name=\"token")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.time, replyOf(200, R"({"result": 1})"));
        window->setRequestTimeout(timeoutFor(c.time));
        const size_t before = server.received().size();
        window->ContentTextField()->setPlainText("扫描后找不到照片");
        window->SubmitBt()->click();
        ASSERT_TRUE(waitUntil([&] { return server.received().size() > before; }));
        spin(timeoutFor(silentReply()) + 200); // time for an order that must not follow
        const auto got = server.received();
        ASSERT_GT(got.size(), before);
        for (size_t i = before; i < got.size(); ++i)
            EXPECT_EQ(got[i].path.rfind("/time?", 0), 0u) << got[i].path;
        EXPECT_EQ(window->promptSheet(), nullptr); // no word to the user either
    }
}

TEST_F(NewFeedbackWindow, AnEmptyTextSendsNothing)
{
    window->SubmitBt()->click();
    ASSERT_NE(window->promptSheet(), nullptr);
    EXPECT_EQ(window->promptSheet()->informativeText(), "请输入您的反馈内容。");
    EXPECT_TRUE(server.received().empty());
}
