// Makes the thumbnails of the grid's tiles on a fixed pool of worker threads: one job per tile
// that is drawn and has no cached thumbnail, each job reading through its own reader. Results
// come back to the main thread, which alone writes the entry's cache (encoded bytes: a small
// JPEG picture, the text of a text file, or nothing to show). Decoded pictures are kept in a
// bounded cache, so scrolling does not hold more of them than a few screens of tiles.
#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "Results/core/ThumbnailPlan.h"

class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int kWorkers = 4;
    static constexpr int kDecodedImages = 400;

    explicit ThumbnailLoader(QObject* parent = nullptr);
    ~ThumbnailLoader() override; // waits for the running jobs; queued ones are dropped

    void setReaders(ThumbnailReaders readers) { m_readers = std::move(readers); }
    // Starts a job for the tile unless one already runs for the entry. The tile is named by
    // its row and the generation of the list it showed, and both come back with the result.
    void request(const NSFileDataPtr& entry, int row, uint64_t generation);
    // Jobs for entries that keep answers false are dropped before they read.
    void cancelUnless(const std::function<bool(const NSFileData*)>& keep);
    void cancelAll();
    // Waits until every job has ended and its result was delivered; for tests and shutdown.
    void waitForIdle();
    // At quit: queued jobs are dropped, running ones cancelled, and the workers get at most the
    // wait; true when none still runs.
    bool stopForQuit(std::chrono::milliseconds wait);
    int running() const { return static_cast<int>(m_inFlight.size()); }
    int maxWorkers() const { return m_pool.maxThreadCount(); }

    // The picture of an entry's cache, decoded once and kept while it is among the recent ones.
    QImage picture(const NSFileData& entry);
    void dropPictures() { m_pictures.clear(); }

    // A picture scaled so its longer side is at most 108 and encoded as JPEG, at a lower
    // quality while it is above 1,536 KB; empty when it cannot be encoded.
    static QByteArray imageThumb(const QImage& image);

signals:
    // The entry's cache was filled for the tile at row of the list of that generation.
    void thumbnailReady(const NSFileData* entry, int row, quint64 generation);

private:
    struct Flight {
        std::shared_ptr<std::atomic<bool>> cancelled;
        uint64_t id = 0;
    };
    void finished(const NSFileDataPtr& entry, ThumbnailBytes bytes, bool ran, uint64_t id, int row,
                  uint64_t generation);

    QThreadPool m_pool;
    ThumbnailReaders m_readers;
    std::unordered_map<const NSFileData*, Flight> m_inFlight;
    // Deep hits whose read gave nothing, by the generation of the list that asked: read again
    // when shown in a new list, not at every repaint of the same one.
    std::unordered_map<const NSFileData*, uint64_t> m_gaveNothing;
    uint64_t m_nextId = 0;
    QCache<const NSFileData*, QImage> m_pictures;
};
