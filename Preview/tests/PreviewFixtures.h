// What the preview tests share: the application with the English texts and the interface hooks,
// a scratch folder of their own, a disk image of the committed sample files whose entries read
// back as deep-scan hits, and a media backend whose news the tests send.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <fstream>
#include <map>
#include <sys/stat.h>

#include "App/AppInterfaceHooks.h"
#include "App/NSLanguageText.h"
#include "App/tests/QtTestApp.h"
#include "DiskLib/NSVirtualDiskManage.h"
#include "Preview/MediaBackend.h"
#include "platform/RawDevice.h"
#include "ScanLib/RecoverFileDeletel.h"
#include "ScanLib/ScanManager.h"
#include "testsupport/TestImages.h"

namespace previewtest {

inline QByteArray sampleBytes(const std::string& name)
{
    QFile f(QString::fromStdString(testsupport::testdataDir() + "/preview/" + name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy of a sample as a file of its own in dir; its path.
inline QString sampleFile(const testsupport::TempDir& dir, const std::string& name)
{
    const QString path = QString::fromStdString(dir.file(name));
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(sampleBytes(name));
    return path;
}

// Once per test program: the application, the texts, the hooks, and a scratch folder in a
// runtime folder of the tests' own, so nothing is written into the user's folders.
inline void setUpApplication()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static testsupport::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    setenv("XDG_CACHE_HOME", runtime.file("cache").c_str(), 1);
    qtTestApp();
    installInterfaceHooks();
    NSLanguageText::shareInstance().setFolder(VELMOR_LANGUAGE_DIR);
    NSLanguageText::shareInstance().LoadLanguageTextData(0);
    NSVirtualDiskManage::shareInstance().CreatePreviewPath();
}

// The sample files laid one after another on 4 KiB boundaries of an image that stands in for the
// device "previewsamples0"; each entry is a deep-scan hit named after its sample.
class SampleDisk {
public:
    explicit SampleDisk(const std::vector<std::string>& names)
    {
        std::ofstream out(m_dir.file("disk.img"), std::ios::binary);
        uint64_t at = 4096;
        for (const std::string& name : names) {
            const QByteArray bytes = sampleBytes(name);
            EXPECT_FALSE(bytes.isEmpty()) << name;
            out.seekp(std::streamoff(at));
            out.write(bytes.constData(), bytes.size());
            auto hit = std::make_shared<DeepScanFile>();
            hit->Base = at;
            hit->Offset = 0;
            hit->FileSize = uint64_t(bytes.size());
            hit->ReadBlockSize = 512;
            hit->Extname = name.substr(name.rfind('.') + 1);
            hit->VolumeName = "/dev/previewsamples0";
            m_hits[name] = hit;
            at += (uint64_t(bytes.size()) + 8191) / 4096 * 4096;
        }
        out.seekp(std::streamoff(at + 4096));
        out.put('\0');
        out.close();
        platform::setDevicePathOverride("previewsamples0", m_dir.file("disk.img"));
        ScanManager::shareInstance().setKnownDiskLookup([](const std::string& n) { return n == "previewsamples0"; });
    }
    ~SampleDisk()
    {
        ScanManager::shareInstance().setKnownDiskLookup(nullptr);
        platform::clearDevicePathOverrides();
    }
    // The entry of a sample, shown under displayName (the sample's own name by default).
    NSFileDataPtr entry(const std::string& sample, const std::string& displayName = {}) const
    {
        auto e = std::make_shared<NSFileData>();
        e->FileName = displayName.empty() ? sample : displayName;
        e->_DeepScanFile = m_hits.at(sample);
        return e;
    }

private:
    testsupport::TempDir m_dir;
    std::map<std::string, DeepScanFilePtr> m_hits;
};

// A backend that does what it is told and says only what the test makes it say.
class FakeMedia : public MediaBackend {
public:
    static inline FakeMedia* last = nullptr;
    FakeMedia() { last = this; }
    ~FakeMedia() override
    {
        if (last == this)
            last = nullptr;
    }
    void openFile(const QString& path) override { openedPath = path; }
    void openData(const QByteArray& data, const QString& hint) override
    {
        openedData = data;
        nameHint = hint;
    }
    void setVideoSink(QVideoSink*) override {}
    void play() override
    {
        playing = true;
        ++plays;
    }
    void pause() override { playing = false; }
    void stop() override { playing = false; }
    void setPosition(qint64 ms) override
    {
        positionMs = ms;
        emit seekCompleted();
    }
    qint64 position() const override { return positionMs; }
    qint64 duration() const override { return durationMs; }
    QMediaTimeRange loadedTimeRanges() const override { return ranges; }
    bool isLoaded() const override { return loadedFlag; }
    bool hasVideo() const override { return video; }
    float volume() const override { return vol; }
    void setVolume(float v) override { vol = v; }

    void load(qint64 duration, bool withVideo)
    {
        durationMs = duration;
        video = withVideo;
        loadedFlag = true;
        emit loaded();
    }
    void keepUp() { emit likelyToKeepUp(); }
    void fail() { emit failed(); }
    void end() { emit ended(); }
    void moveTo(qint64 ms)
    {
        positionMs = ms;
        emit positionChanged(ms);
    }

    QString openedPath, nameHint;
    QByteArray openedData;
    bool playing = false, video = false, loadedFlag = false;
    int plays = 0;
    qint64 positionMs = 0, durationMs = 0;
    QMediaTimeRange ranges;
    float vol = 1.0f;
};

// Uses fake backends while it lives.
struct FakeMediaScope {
    MediaBackendFactory before = mediaBackendFactory();
    FakeMediaScope()
    {
        mediaBackendFactory() = [] { return std::unique_ptr<MediaBackend>(new FakeMedia); };
    }
    ~FakeMediaScope() { mediaBackendFactory() = before; }
};

inline QPalette appearance(bool light)
{
    QPalette p = QApplication::style()->standardPalette();
    if (!light) {
        p.setColor(QPalette::Window, QColor(40, 40, 42));
        p.setColor(QPalette::WindowText, Qt::white);
        p.setColor(QPalette::Base, QColor(30, 30, 31));
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::Button, QColor(60, 60, 62));
        p.setColor(QPalette::ButtonText, Qt::white);
    }
    return p;
}

// Where screenshots go: $VELMOR_SCREENSHOT_DIR, else a temporary folder.
inline QString screenshotFolder()
{
    static testsupport::TempDir tmp;
    const char* out = std::getenv("VELMOR_SCREENSHOT_DIR");
    return QString::fromStdString(out ? std::string(out) : tmp.path());
}

inline bool fileMode0600InsideRoot(const std::string& path)
{
    struct stat st {};
    const std::string root = NSVirtualDiskManage::shareInstance().processRoot();
    return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & 07777) == 0600 && !root.empty() &&
           path.rfind(root + "/", 0) == 0;
}

} // namespace previewtest
