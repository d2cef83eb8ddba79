#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <thread>

#include "AppInterfaceHooks.h"
#include "NSLanguageText.h"
#include "PictureDecoder.h"
#include "PropertyList.h"
#include "QtTestApp.h"
#include "platform/RawDevice.h"
#include "testsupport/TestImages.h"

TEST(QtMainQueue, RunsBlocksOnTheGuiThreadInOrder)
{
    QApplication& app = qtTestApp();
    QtMainQueue queue;
    EXPECT_TRUE(queue.isCurrentThread());
    std::string trace;
    queue.async([&] { trace += "a"; });
    queue.async([&] { trace += "b"; });
    EXPECT_EQ(trace, "");
    app.processEvents();
    EXPECT_EQ(trace, "ab");

    std::atomic<bool> onGui{false}, done{false}, otherThreadIsCurrent{true};
    std::thread worker([&] {
        otherThreadIsCurrent = queue.isCurrentThread();
        queue.sync([&] { onGui = queue.isCurrentThread(); });
        done = true;
    });
    while (!done)
        app.processEvents();
    worker.join();
    EXPECT_FALSE(otherThreadIsCurrent);
    EXPECT_TRUE(onGui);
}

TEST(AppInterfaceHooks, DecodesPicturesToScaledPng)
{
    qtTestApp();
    QImage source(100, 50, QImage::Format_RGB32);
    source.fill(Qt::green);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "JPEG"));

    AppInterfaceHooks hooks;
    platform::EncodedPicture out;
    ASSERT_TRUE(hooks.decodePicture(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), 20, out));
    EXPECT_EQ(out.width, 100);
    EXPECT_EQ(out.height, 50);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(out.png.data(), static_cast<int>(out.png.size()), "PNG"));
    EXPECT_EQ(decoded.size(), QSize(20, 10));

    const uint8_t junk[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(hooks.decodePicture(junk, sizeof junk, 0, out));
    EXPECT_FALSE(hooks.decodePicture(nullptr, 0, 0, out));
}

TEST(AppInterfaceHooks, CameraRawFilesGiveTheirEmbeddedPicture)
{
    qtTestApp();
    // The NEF sample of the deep-scan test image: a 160 x 120 picture in its first directory.
    const std::string image = testsupport::unpackImage("deepscan_types");
    ASSERT_FALSE(image.empty());
    for (const auto& e : testsupport::readManifest("deepscan_types")) {
        if (!e.hasFlag("camera.nef"))
            continue;
        const uint64_t at = std::stoull(e.name());
        std::vector<uint8_t> nef(e.size);
        platform::FileDescriptor fd(platform::openPathReadOnly(image));
        ASSERT_EQ(platform::preadFull(fd.get(), nef.data(), nef.size(), static_cast<int64_t>(at)), ssize_t(nef.size()));
        EXPECT_EQ(embeddedRawPicture(nef.data(), nef.size()).size(), QSize(160, 120));
        AppInterfaceHooks hooks;
        platform::EncodedPicture out;
        ASSERT_TRUE(hooks.decodePicture(nef.data(), nef.size(), 0, out));
        EXPECT_EQ(out.width, 160);
        EXPECT_EQ(out.height, 120);
        return;
    }
    FAIL() << "no NEF sample";
}

TEST(AppInterfaceHooks, LanguageTextsComeFromTheLoadedFile)
{
    testsupport::TempDir dir;
    TextSections sections;
    sections["Message"]["WrongDisk"] = "The disk cannot be read.";
    ASSERT_TRUE(writeFileAtomically(dir.file("EN.plist"), textSectionsXml(sections)));
    NSLanguageText::shareInstance().setFolder(dir.path());
    NSLanguageText::shareInstance().LoadLanguageTextData(0);
    AppInterfaceHooks hooks;
    EXPECT_EQ(hooks.languageText("Message", "WrongDisk"), "The disk cannot be read.");
    EXPECT_EQ(hooks.languageText("UI", "WrongDisk"), "");
    EXPECT_EQ(NSLanguageText::Message("WrongDisk"), "The disk cannot be read.");
    NSLanguageText::shareInstance().setFolder({});
}

namespace {
// Presses button `index` of the next modal message box as soon as it shows.
void pressWhenShown(int index)
{
    QTimer::singleShot(10, [index] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            pressWhenShown(index);
            return;
        }
        box->buttons().size() > index ? box->buttons()[index]->click() : box->reject();
    });
}
} // namespace

TEST(AppInterfaceHooks, AlertsAnswerByButtonFromAnyThread)
{
    QApplication& app = qtTestApp();
    QtMainQueue queue;
    platform::setMainQueue(&queue);
    AppInterfaceHooks hooks;
    platform::AlertText alert;
    alert.informative = "The disk cannot be read.";
    alert.buttons = {"Cancel", "OK"};

    QMessageBox probe;
    probe.addButton("Cancel", QMessageBox::AcceptRole);
    probe.addButton("OK", QMessageBox::AcceptRole);
    // The box may lay its buttons out in another order; press the one titled "OK".
    const int okIndex = probe.buttons()[0]->text() == "OK" ? 0 : 1;

    pressWhenShown(okIndex);
    EXPECT_EQ(hooks.runModalAlert(alert), 1001);

    std::atomic<int> answer{0};
    std::thread worker([&] { answer = hooks.runModalAlert(alert); });
    pressWhenShown(1 - okIndex);
    while (answer == 0)
        app.processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer.load(), 1000);
    platform::setMainQueue(nullptr);
}
