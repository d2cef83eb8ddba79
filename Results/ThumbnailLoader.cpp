#include "Results/ThumbnailLoader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QRunnable>

#include "App/ZLImage.h"
#include "App/core/StringHelpers.h"

ThumbnailLoader::ThumbnailLoader(QObject* parent) : QObject(parent), m_pictures(kDecodedImages)
{
    m_pool.setMaxThreadCount(kWorkers);
}

ThumbnailLoader::~ThumbnailLoader()
{
    cancelAll();
    m_pool.clear();
    m_pool.waitForDone();
}

QByteArray ThumbnailLoader::imageThumb(const QImage& source)
{
    QImage image = source;
    if (image.isNull())
        return {};
    const int edge = 108;
    if (image.width() > edge || image.height() > edge) {
        QSizeF target = image.width() > image.height()
                            ? QSizeF(edge, static_cast<double>(image.height()) * edge / image.width())
                            : QSizeF(static_cast<double>(image.width()) * edge / image.height(), edge);
        image = ZLImage::resizeImage1(image, target);
    }
    double rate = 0.9;
    QByteArray data;
    do {
        data = ZLImage::compressedImageDataWithImg(image, rate);
        rate /= 2;
    } while (data.size() / 1024 > 1536 && rate > 0.001);
    return data;
}

void ThumbnailLoader::request(const NSFileDataPtr& entry, int row, uint64_t generation)
{
    if (!entry || m_inFlight.count(entry.get()))
        return;
    auto failed = m_gaveNothing.find(entry.get());
    if (failed != m_gaveNothing.end() && failed->second == generation)
        return;
    Flight flight{std::make_shared<std::atomic<bool>>(false), ++m_nextId};
    m_inFlight.emplace(entry.get(), flight);
    ThumbnailReaders readers = m_readers;
    auto cancelled = flight.cancelled;
    uint64_t id = flight.id;
    m_pool.start([this, entry, readers, cancelled, id, row, generation] {
        ThumbnailBytes bytes;
        bool ran = !cancelled->load();
        if (ran) {
            bytes = MakeThumbnailBytes(*entry, readers);
            // Pictures are scaled and re-encoded here, so the main thread only stores them.
            if (bytes && !bytes->empty() && isThumbnailPicture(Suffix(entry->FileName))) {
                QImage image = QImage::fromData(bytes->data(), static_cast<int>(bytes->size()));
                QByteArray jpeg = imageThumb(image);
                bytes = jpeg.isEmpty() ? nullptr
                                       : std::make_shared<const std::vector<uint8_t>>(jpeg.begin(), jpeg.end());
            }
        }
        QMetaObject::invokeMethod(
            this, [this, entry, bytes, ran, id, row, generation] { finished(entry, bytes, ran, id, row, generation); },
            Qt::QueuedConnection);
    });
}

void ThumbnailLoader::finished(const NSFileDataPtr& entry, ThumbnailBytes bytes, bool ran, uint64_t id, int row,
                               uint64_t generation)
{
    auto it = m_inFlight.find(entry.get());
    if (it != m_inFlight.end() && it->second.id == id)
        m_inFlight.erase(it);
    if (!ran)
        return;
    if (!bytes) {
        m_gaveNothing[entry.get()] = generation;
        return;
    }
    m_gaveNothing.erase(entry.get());
    entry->thumbnail = std::move(bytes);
    m_pictures.remove(entry.get());
    emit thumbnailReady(entry.get(), row, generation);
}

void ThumbnailLoader::cancelUnless(const std::function<bool(const NSFileData*)>& keep)
{
    for (auto& [entry, flight] : m_inFlight)
        if (!keep(entry))
            flight.cancelled->store(true);
}

void ThumbnailLoader::cancelAll()
{
    m_gaveNothing.clear();
    cancelUnless([](const NSFileData*) { return false; });
}

void ThumbnailLoader::waitForIdle()
{
    while (!m_inFlight.empty()) {
        m_pool.waitForDone(50);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

bool ThumbnailLoader::stopForQuit(std::chrono::milliseconds wait)
{
    cancelAll();
    m_pool.clear();
    return m_pool.waitForDone(static_cast<int>(wait.count()));
}

QImage ThumbnailLoader::picture(const NSFileData& entry)
{
    if (!entry.thumbnail || entry.thumbnail->empty())
        return {};
    if (QImage* cached = m_pictures.object(&entry))
        return *cached;
    QImage image = QImage::fromData(entry.thumbnail->data(), static_cast<int>(entry.thumbnail->size()));
    if (!image.isNull())
        m_pictures.insert(&entry, new QImage(image));
    return image;
}
