// SPDX-License-Identifier: Apache-2.0
#include "ui/components/ImageLoader.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>

namespace tw::ui {

// The cache budget is counted in KiB, so about 64 MiB of images. With one thread, decodes run one
// at a time in the order they were requested. ImageFacts is registered so that it can pass through
// queued signals.
ImageLoader::ImageLoader(QObject* parent) : QObject(parent), cache_(64 * 1024) {
    qRegisterMetaType<ImageFacts>();
    pool_.setMaxThreadCount(1);
}

ImageLoader::~ImageLoader() {
    // Stale work is dropped and the destructor waits for any decode already running.
    Cancel();
}

bool ImageLoader::CanDecode(const QString& path) {
    // Decided by the file suffix alone, against the formats the installed image plugins read.
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    return !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix);
}

// Size and modification time are in the key, so a changed file misses the cache. The box is in it
// too, so each size is cached on its own.
QString ImageLoader::Key(const QString& path, QSize box) {
    const QFileInfo info(path);
    return QString("%1|%2|%3|%4x%5")
        .arg(path)
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(box.width())
        .arg(box.height());
}

void ImageLoader::Request(const QString& path, QSize box, int tag) {
    const QString key = Key(path, box);
    if (const Cached* cached = cache_.object(key)) {
        // The entry is copied now because the cache may evict it before the queued call runs.
        const Cached copy = *cached;
        // Answered from the event loop like the others, so callers see one order of events.
        QMetaObject::invokeMethod(
            this, [this, path, copy, tag] { emit Loaded(path, copy.image, copy.facts, tag); },
            Qt::QueuedConnection);
        return;
    }
    // Tasks and deliveries remember the generation current at request time, so a Cancel in between
    // drops them.
    const int generation = generation_.load();
    pool_.start([this, key, path, box, tag, generation] {
        if (generation != generation_.load()) return;
        QImageReader reader(path);
        reader.setAutoTransform(true);
        ImageFacts facts;
        const QSize full = reader.size();
        // Formats that can decode straight to a smaller size do so: far less work for a photo.
        if (full.isValid() && (full.width() > box.width() || full.height() > box.height()))
            reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
        QImage image = reader.read();
        if (!image.isNull()) {
            // The facts give the file's own dimensions, not those of the scaled image.
            facts.width = full.isValid() ? full.width() : image.width();
            facts.height = full.isValid() ? full.height() : image.height();
            facts.colours = image.colorCount();
            facts.bitsPerPixel = image.depth();
            // The image is scaled again if the reader did not apply the requested size.
            if (image.width() > box.width() || image.height() > box.height())
                image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        // The result is handed back through the object's event loop, so Deliver and the signals
        // run on its thread.
        QMetaObject::invokeMethod(
            this,
            [this, key, path, image, facts, tag, generation] {
                Deliver(key, path, image, facts, tag, generation);
            },
            Qt::QueuedConnection);
    });
}

void ImageLoader::Deliver(const QString& key, const QString& path, const QImage& image,
                          const ImageFacts& facts, int tag, int generation) {
    if (generation != generation_.load()) return;
    if (image.isNull()) {
        emit Failed(path, tag);
        return;
    }
    // The cost is the image size in KiB, at least 1. Example: a 200×150 image at 32 bits is 120000
    // bytes, which costs 117.
    const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    cache_.insert(key, new Cached{image, facts}, cost);
    emit Loaded(path, image, facts, tag);
}

void ImageLoader::Cancel() {
    // Bumping the generation discards deliveries already queued. clear() drops tasks not yet
    // started, and waitForDone waits for a running one.
    ++generation_;
    pool_.clear();
    pool_.waitForDone();
}

}  // namespace tw::ui
