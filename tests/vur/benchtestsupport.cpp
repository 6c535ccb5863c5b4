#include "tests/vur/benchtestsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>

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
    qInstallMessageHandler(previousHandler);
}

QStringList DebugCapture::lines() const
{
    std::lock_guard<std::mutex> g(captureLock);
    return captured;
}

QStringList comboItems(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

MessageBoxAnswerer::MessageBoxAnswerer()
{
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxAnswerer::answer);
    m_timer.start(10);
}

void MessageBoxAnswerer::answer()
{
    if (auto box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        m_texts << box->text();
        box->done(QMessageBox::Ok);
    }
}
