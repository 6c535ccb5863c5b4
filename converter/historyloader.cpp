#include "converter/historyloader.h"

#include "converter/paramitemmodeldb.h"
#include "platform/freememory.h"

#include <QThread>

HistoryLoader::HistoryLoader(QObject *parent) : QObject(parent) {}

HistoryLoader::~HistoryLoader()
{
    for (const Read &read : reads)
        read.thread->requestInterruption();
    for (const Read &read : reads) {
        read.thread->wait();
        delete read.thread;
        delete read.model;
    }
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
    reads.append({thread, model});
    latest = thread;
    connect(thread, &QThread::finished, this, [this, thread] { ended(thread); });
    thread->start();
}

void HistoryLoader::ended(QThread *thread)
{
    int i = 0;
    while (i < reads.size() && reads[i].thread != thread)
        ++i;
    if (i == reads.size())
        return;
    const Read read = reads.takeAt(i);
    const bool isLatest = thread == latest;
    if (isLatest)
        latest = nullptr;
    read.thread->wait();
    delete read.thread;
    if (isLatest)
        emit loaded(read.model);
    else
        delete read.model;
}
