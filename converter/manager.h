#ifndef MANAGER_H
#define MANAGER_H

#include "converter/conversionworker.h"
#include "converter/parametersample.h"
#include "converter/sampleinsert.h"

#include <QString>

class ParameterReader;

// Writes the history database (HistoryDatabase) through the default "QSQLITE"
// connection of the calling thread. A database update runs:
//
//     Manager manager(folder);            // connect log
//     if (created || rebuild) manager.createTables();
//     manager.completeTables();
//     ParameterReader reader(folder, &db); // connect log and percent
//     manager.importArchive(reader);
//
// and importArchive leaves no statement open on the connection, so it may be
// closed and removed right after. Rows it cannot write are told through the
// log and the console of a ConversionWorker.
class Manager : public ConversionWorker
{
    Q_OBJECT
public:
    explicit Manager(const QString &folder, QObject *parent = nullptr);
    ~Manager() override;

    bool createTables();
    bool importParameterNames();
    // Creates the tables that the database lacks and names the parameters
    // when table parameters holds none: a first run killed before the names
    // were committed, or made with a frame table without parameters, would
    // otherwise leave a database that never exports.
    bool completeTables();
    bool insertParameter(int id, const QString &name);
    bool insertSample(const ParameterSample &sample);

    // Stores every sample of the reader in one transaction, together with
    // the reader's bookkeeping in table files. False when the transaction
    // cannot be begun or committed, when a sample or a row of table files
    // cannot be written, or when the thread was asked to stop (checked
    // between samples): nothing is stored then.
    bool importArchive(ParameterReader &reader);

    // No row this manager was asked to write was refused or passed over (a
    // parameter name, a value that cannot be stored), and the names could
    // be imported whenever they were asked for. Such a gap does not stop
    // the import, so its results do not show it.
    bool complete() const { return m_complete; }

private:
    bool rollBack();

    QString m_folder;
    SampleInsert m_insertSample;
    bool m_complete = true;
};

#endif
