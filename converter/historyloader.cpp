#include "converter/historyloader.h"

#include "converter/historydatabase.h"
#include "converter/paramitemmodeldb.h"
#include "platform/freememory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <algorithm>

namespace {

// Posted from a read's thread when its model has reported its end.
class HandOverEvent : public QEvent
{
public:
    explicit HandOverEvent(QThread *thread) : QEvent(type()), thread(thread) {}
    static Type type()
    {
        static const Type registered = Type(registerEventType());
        return registered;
    }
    QThread *const thread;
};

} // namespace

HistoryLoader::HistoryLoader(QObject *parent) : QObject(parent)
{
    // With the window, not when the first file is waited for.
    HistoryDatabase::prepareReading();
}

HistoryLoader::~HistoryLoader()
{
    for (const Read &read : reads)
        read.thread->requestInterruption();
    for (const Read &read : reads) {
        read.thread->wait();
        delete read.thread;
        if (!read.handedOver)
            delete read.model;
    }
}

bool HistoryLoader::isLoading() const
{
    return std::any_of(reads.begin(), reads.end(), [](const Read &read) { return !read.handedOver; });
}

bool HistoryLoader::isReading(const ParamItemModelDB *model) const
{
    return std::any_of(reads.begin(), reads.end(), [this, model](const Read &read) {
        return read.model == model && read.thread == latest && !read.handedOver;
    });
}

void HistoryLoader::load(ParamItemModelDB *model, const QString &fileName)
{
    for (const Read &read : reads)
        read.thread->requestInterruption();
    QThread *thread = QThread::create([model, fileName] {
        model->query(fileName);
        // What the read dropped on its way (the driver's pages, grown and
        // sorted copies) would stay resident beside the model.
        returnFreedMemory();
    });
    reads.append({thread, model, false});
    latest = thread;
    // Runs in the read's thread. Ahead of the window's own queued reaction
    // to the end (its progress bar), so that the window changes once.
    connect(
        model, &ParamItemModelDB::queryEnd, this,
        [this, thread] {
            QCoreApplication::postEvent(this, new HandOverEvent(thread), Qt::HighEventPriority);
        },
        Qt::DirectConnection);
    connect(thread, &QThread::finished, this, [this, thread] { ended(thread); });
    thread->start();
}

bool HistoryLoader::event(QEvent *event)
{
    if (event->type() != HandOverEvent::type())
        return QObject::event(event);
    handOver(static_cast<HandOverEvent *>(event)->thread);
    return true;
}

// The model is complete: its thread only finishes sending queryEnd, which
// Qt lets run beside what this thread does with the model.
void HistoryLoader::handOver(QThread *thread)
{
    if (thread != latest)
        return;
    for (Read &read : reads) {
        if (read.thread == thread) {
            read.handedOver = true;
            latest = nullptr;
            emit loaded(read.model);
            return;
        }
    }
}

void HistoryLoader::ended(QThread *thread)
{
    int i = 0;
    while (i < reads.size() && reads[i].thread != thread)
        ++i;
    if (i == reads.size())
        return;
    const Read read = reads.takeAt(i);
    read.thread->wait();
    delete read.thread;
    if (read.handedOver)
        return;
    if (thread == latest) {
        latest = nullptr;
        emit loaded(read.model);
    } else {
        delete read.model;
    }
}
