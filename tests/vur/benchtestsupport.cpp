/*
 * Installs a Qt message handler that adds debug texts to a process-wide list under a lock and
 * passes other types on to the handler before it.
 */
#include "tests/vur/benchtestsupport.h"

#include <mutex>

namespace {

std::mutex captureLock;
QStringList captured;
QtMessageHandler previousHandler = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtDebugMsg) {
        previousHandler(type, context, text);
        return;
    }
    std::lock_guard<std::mutex> g(captureLock);
    captured << text;
}

} // namespace

DebugCapture::DebugCapture()
{
    std::lock_guard<std::mutex> g(captureLock);
    captured.clear();
    previousHandler = qInstallMessageHandler(capture);
}

DebugCapture::~DebugCapture()
{
    // The list is left as it is; the next DebugCapture clears it.
    qInstallMessageHandler(previousHandler);
}

QStringList DebugCapture::lines() const
{
    std::lock_guard<std::mutex> g(captureLock);
    return captured;
}

