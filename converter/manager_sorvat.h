#ifndef MANAGER_SORVAT_H
#define MANAGER_SORVAT_H

#include "converter/conversionworker.h"
#include "converter/sorvatrecord.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ParameterReader;
struct ParameterSample;
class StagedFiles;

// Writes the samples of an archive folder into the daily archive files of the
// other control station, in that folder: one record per moment, appended to
// "dd.MM.yy.sva" of the moment's day, which goes on in "dd.MM.yy_1.sva",
// "_2" ... once it holds 1094 records. Each file starts as a copy of the
// template "header.dat" of the working directory; records overwrite it from
// byte 2504 on.
//
// Moments and days are the device clock's reading of each sample (the packed
// time word of its frame), not the instant it stands for: a frame stamped
// inside the hour a zone skips keeps its 02:30, and a day is what the device
// wrote.
//
// No earlier file is replaced until the run has written every day whole:
// each file's new content is kept aside (StagedFiles) when the file is
// closed (at the end of its day, when it is full, at the end of the run),
// and only a run that ends well puts them all in place and then removes the
// continuations an earlier run left beyond a day's new ones. A run that
// fails or is stopped leaves the folder as it found it, every earlier file
// byte for byte and no new one, also for a day it had left and would have
// come back to (the device clock set back, a daylight-saving night). A day
// met again in the same run goes on from what this run wrote of it.
//
// Runs in the calling thread (the export's worker, or the console) and
// speaks through the signals of a ConversionWorker. A thread interruption
// request ends the export between two samples, with whole records only.
class manager_sorvat : public ConversionWorker
{
    Q_OBJECT
public:
    static constexpr qint64 recordsStart = 2504; // byte of a daily file's first record
    static constexpr qint64 fileLimit = 63728;   // a file past this goes on in the next one
    // The template (and a daily file read back) may take at most this much: a
    // daily file's records end by byte 63784, and the station's header takes
    // a few kB.
    static constexpr qint64 maxFileBytes = 64 * 1024;

    explicit manager_sorvat(QObject *parent = nullptr);
    ~manager_sorvat() override;

    // The whole export of the folder: true when every sample was written and
    // every file put in place, false when the folder holds no archive
    // files, a file could not be prepared or written, the reader could not
    // read all of the folder, or the thread was asked to stop; the folder's
    // files are then as they were.
    bool process(const QString &folder);
    bool convert();
    // Starts the named file of the folder afresh from the template, ready for
    // its first record; the file on disk is replaced at the end of the run.
    bool openTarget(const QString &name);
    // The record's moment bytes from a sample's time word.
    void splitDateTime(SorvatRecord &record, quint32 timeWord);
    // Appends the record to those of the current file, which are kept aside
    // with it when it is closed.
    void writeRecord(const SorvatRecord &record);
    // Keeps the current file's whole new content aside.
    bool closeTarget();

public slots:
    void ilog(QString text);
    void ppercent(int value);

private:
    // Where a day that this run has written goes on.
    struct DayEnd
    {
        int continuation;
        qint64 position;
    };

    bool openDay(quint32 day);
    bool openContinuation();
    bool reopenTarget(const QString &name, qint64 position);
    bool startTarget(const QString &name);
    bool putInPlace();
    void listEarlierContinuations();
    bool removeStaleContinuations();
    qint64 recordsEnd() const { return m_recordsFrom + qint64(m_records.size()); }
    bool reportOpenFailure(const QString &path, const QString &reason);
    bool reportWriteFailure(const QString &path, const QString &reason);
    QString pathOf(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
    static QString dayName(quint32 day);
    static QString fileName(quint32 day, int continuation);

    QString m_folder;
    QByteArray m_template; // "header.dat" as this run read it
    std::unique_ptr<StagedFiles> m_staged; // this run's files, until they are all whole
    // The current file's new content: m_content (the template, or what this
    // run wrote of the file before) with the records of m_records laid over
    // it from m_recordsFrom on.
    QString m_targetName; // empty: no file is open
    QByteArray m_content;
    std::vector<char> m_records;
    qint64 m_recordsFrom = 0;
    int m_continuation = 0;
    // Days are the date part of a time word (its bits 17 and up).
    quint32 m_day = 0;             // the day of the current file
    QHash<quint32, DayEnd> m_days; // every day written in this run
    QHash<QString, QStringList> m_earlier; // continuations of earlier runs, by day
};

#endif
