#ifndef FOLDERREADER_H
#define FOLDERREADER_H

#include "converter/archivetime.h"
#include "converter/conversionworker.h"
#include "converter/parametersample.h"

#include <QFile>
#include <QFileInfoList>
#include <QString>
#include <QStringList>

#include <memory>

class FileLedger;
class QSqlDatabase;

// Walks the archive files of one folder in name order and hands out its valid
// frames. With the history database it reads only what the database does not
// hold yet (FileLedger): whole new files and new recordings under an old
// name, the grown part of a file, nothing of a copy of a file read before.
// It tells of the files it reads, and of those it cannot, through the signals
// of a ConversionWorker.
class FolderReader : public ConversionWorker
{
    Q_OBJECT
public:
    static constexpr int frameSize = 15;

    FolderReader(const QString &folder, QSqlDatabase *database, QObject *parent = nullptr);
    ~FolderReader() override;

    // The folder's archive files, in the order they are read.
    static QFileInfoList archiveFiles(const QString &folder);
    // Archive files whose names the locale cannot decode (bytes), which
    // archiveFiles cannot list.
    static QList<QByteArray> undecodableArchiveNames(const QString &folder);
    // The folder holds archive files, under names the locale can decode or
    // not: a conversion refuses a folder that holds none.
    static bool holdsArchiveFiles(const QString &folder);

    bool openNextFile();
    bool readFrameBytes(char *frame);
    bool resync(char *frame);
    int readFrame(ParameterSample &sample);

    // A caller that needs the instant of a sample alone (seconds; the
    // history import) spares the date-time the reader would otherwise make
    // for every frame; `time` then stays invalid.
    void setDateTimes(bool on) { m_dateTimes = on; }

    // A statement on table files failed: the reading ended there, and what
    // was read since the import began must not be kept, or the files it
    // came from would be read and stored again by the next run.
    bool bookkeepingFailed() const { return m_bookkeepingFailed; }
    // Archive files that did not open in this pass (names without the
    // folder; a name the locale cannot decode with its bytes as \xHH):
    // their frames are missing from what was handed out.
    QStringList unreadFiles() const { return m_unreadFiles; }

private:
    bool loadLedger();
    bool failBookkeeping();
    void finishFile();
    void findMarker();
    void reportUndecodableNames();
    void reportUnopened();
    void reportRefusedRecord();

    QString m_folder;
    QSqlDatabase *m_database;
    QFileInfoList m_files;
    QFile m_file;
    int m_next = 0;
    bool m_bookkeepingFailed = false;
    QStringList m_unreadFiles;
    QList<QByteArray> m_undecodable; // archive files QDir cannot list

    ArchiveClock m_clock;
    bool m_dateTimes = true;
    QString m_fileName;                   // name of the current file, without the folder
    qint64 m_consumed = 0;                // bytes of the current file that hold no unread frame
    QByteArray m_head;                    // the current file's first bytes, its mark in the ledger
    std::unique_ptr<FileLedger> m_ledger; // with the database, from the first file on
};

#endif
