#ifndef FILECREATOR_H
#define FILECREATOR_H

#include "converter/conversionworker.h"
#include "converter/exportcell.h"

#include <QDateTime>
#include <QSaveFile>
#include <QString>
#include <QTime>
#include <vector>

// Writes the history database of an archive folder as one text file in that
// folder: one line per time stamp, one column per parameter, either in the
// fixed-width form for reading by eye or as tab-separated spreadsheet text.
// Runs on the default database connection that the caller holds open; a
// thread interruption request ends it between two rows. Progress and failures
// are told through the signals of a ConversionWorker.
class FileCreator : public ConversionWorker
{
    Q_OBJECT
public:
    explicit FileCreator(QObject *parent = nullptr);

    // The whole export; true when a complete file was written.
    bool create(const QString &folder, bool spreadsheet, bool human, const QTime &interval,
                const QDateTime &start, const QDateTime &stop, char separator);

    bool readParameters();
    bool writeData();
    bool writeRow(const QDateTime &stamp);
    QString cellText(const QString &text) const;
    bool openOutputFile(const QDateTime &first, const QDateTime &last);

    // After create: the period held no data, so no file was written. That
    // is an answer, not a failure: an old archive has nothing in the last
    // days.
    bool periodEmpty() const { return m_periodEmpty; }
    // The output file's path, set by openOutputFile.
    QString fileName() const { return m_output.fileName(); }
    // The file name (without folder) for data from first to last.
    static QString outputName(const QDateTime &first, const QDateTime &last, const QTime &interval,
                              bool spreadsheet, bool human);

private:
    QString valueText(const ExportCell &cell) const;
    bool closeGroup(const QDateTime &t, int intervalSeconds, int &rowsSinceHeader);
    bool writeLine(const QString &line);
    bool finishFile(bool ok);
    void discardFile();

    bool m_spreadsheet = false;
    bool m_human = false;
    QString m_header;
    QString m_folder;
    QDateTime m_windowStart;
    QTime m_interval;
    // Written beside the final name and renamed once complete, so that a
    // failed or killed export never replaces an earlier one of that name.
    QSaveFile m_output;
    std::vector<ExportCell> m_committed;
    std::vector<ExportCell> m_gathering;
    int m_parameterCount = 0;
    QDateTime m_start;
    QDateTime m_stop;
    char m_separator = '.';
    bool m_periodEmpty = false;
};

#endif
