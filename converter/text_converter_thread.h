#ifndef TEXT_CONVERTER_THREAD_H
#define TEXT_CONVERTER_THREAD_H

#include <QDateTime>
#include <QString>
#include <QThread>
#include <QTime>
#include <atomic>

// One conversion of an archive folder: updates (or creates, or rebuilds) the
// folder's "history.sqlite", then exports it as text. The workers live on
// the stack of run; their log and percent reach the thread object's own
// signals through ilog and ppercent. requestInterruption stops a conversion
// between two samples or two rows: the import is rolled back, the database
// closed, and no partial text file is left.
class text_converter_thread : public QThread
{
    Q_OBJECT
public:
    enum Flag { Spreadsheet = 1, Human = 2, Rebuild = 4 };

    text_converter_thread(const QString &folder, int flags, const QTime &interval, char separator,
                          const QDateTime &start, const QDateTime &stop, QObject *parent = nullptr);

    // After the thread has finished: true when the database was updated and
    // the text file written ("Готово"), false when a "[!!]" line ended it.
    bool succeeded() const { return m_succeeded; }

signals:
    void log(QString text);
    void percent(int value);

public slots:
    void ilog(QString text);
    void ppercent(int value);

protected:
    void run() override;

private:
    bool convert();
    bool clearDatabase();
    bool importFolder(bool created);
    bool exportText();
    void reportMissingDrivers();
    template <typename Worker, typename Signal>
    void watchForWarnings(Worker *worker, Signal signal);

    QTime m_interval;
    QString m_folder;
    int m_flags;
    QDateTime m_start;
    QDateTime m_stop;
    char m_separator;
    std::atomic_bool m_succeeded{false};
    bool m_warned = false; // used by the worker only
};

#endif
