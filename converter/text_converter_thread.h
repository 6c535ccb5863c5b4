#ifndef TEXT_CONVERTER_THREAD_H
#define TEXT_CONVERTER_THREAD_H

#include "converter/conversionthread.h"

#include <QDateTime>
#include <QString>
#include <QTime>

// One conversion of an archive folder: updates (or creates, or rebuilds) the
// folder's "history.sqlite", then exports it as text. The workers live on
// the stack of run; their log and percent reach the thread object's own
// signals through ilog and ppercent. requestInterruption stops a conversion
// between two samples or two rows: the import is rolled back, the database
// closed, and no partial text file is left. A folder with neither archive
// files nor a history database is refused with one log line.
class text_converter_thread : public ConversionThread
{
    Q_OBJECT
public:
    enum Flag { Spreadsheet = 1, Human = 2, Rebuild = 4 };

    text_converter_thread(const QString &folder, int flags, const QTime &interval, char separator,
                          const QDateTime &start, const QDateTime &stop, QObject *parent = nullptr);

    // succeeded(): the database was updated and the text file written
    // ("Готово"); false when a "[!!]" line ended the conversion.

signals:
    // The process has no SQL driver: a text the window shows in a box (the
    // run goes on, and fails when it opens the database).
    void missingDrivers(const QString &text);

protected:
    void run() override;

private:
    bool hasInput();
    bool convert();
    bool clearDatabase();
    bool importFolder(bool created);
    bool exportText();
    void reportMissingDrivers();

    QTime m_interval;
    QString m_folder;
    int m_flags;
    QDateTime m_start;
    QDateTime m_stop;
    char m_separator;
};

#endif
