#ifndef CONVERSIONWORKER_H
#define CONVERSIONWORKER_H

#include <QObject>
#include <QString>

// What one part of a conversion (the archive reader, the database writer,
// the text export, the daily archive export) has to tell: lines for the
// window's log, its progress in percent, and the text of the console. A
// worker never prints: the entry function or the window that runs the
// conversion decides where each goes (printConsoleText puts the console's
// text on the standard streams). The signals come from the thread that does
// the work, in the order it happens.
class ConversionWorker : public QObject
{
    Q_OBJECT
public:
    // Where a console text belongs: progress and the failures met on the
    // way on standard output; a folder refused before any work on standard
    // error.
    enum Stream { StandardOutput, StandardError };

    using QObject::QObject;

signals:
    void log(const QString &text);
    void percent(int value);
    // The text as it is printed, line end included where there is one.
    void console(const QString &text, ConversionWorker::Stream stream);

protected:
    void writeConsole(const QString &text, Stream stream = StandardOutput)
    {
        emit console(text, stream);
    }
};

#endif
