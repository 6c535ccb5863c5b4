// Text export of a history database of a few million rows, next to the
// sqlite3 command-line program writing the same query as CSV. Both run as
// child processes, so that each one's peak memory is its own.
//
//     bench_export [ROWS]        (default 3000000; 40 parameters)
#include "converter/filecreator.h"
#include "platform/timezone.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const int parameters = 40;

struct ChildRun
{
    bool ok = false;
    double seconds = 0;
    double peakMiB = 0;
};

// Runs a program with standard input and output redirected to files (empty:
// /dev/null) and returns its time and peak resident memory.
ChildRun runChild(const QStringList &args, const QString &in, const QString &out)
{
    std::vector<QByteArray> storage;
    for (const QString &a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : storage)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray inPath = in.isEmpty() ? QByteArray("/dev/null") : in.toLocal8Bit();
    const QByteArray outPath = out.isEmpty() ? QByteArray("/dev/null") : out.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 0, inPath.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    ChildRun run;
    QElapsedTimer timer;
    timer.start();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.peakMiB = usage.ru_maxrss / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The child that exports: the spreadsheet form with the header repeated,
// no thinning, no period, as the console conversion of "-ih -fs" writes it.
int exportChild(const char *folder)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(QString::fromLocal8Bit(folder) + "/history.sqlite");
    if (!db.open())
        return 1;
    FileCreator creator;
    return creator.create(QString::fromLocal8Bit(folder), true, true, QTime(0, 0), QDateTime(),
                          QDateTime(), '.')
               ? 0
               : 1;
}

bool buildDatabase(const QString &folder, long rows)
{
    const long stamps = rows / parameters;
    QString script = "create table parameters(id int primary key, parameter_name varchar(40), "
                     "parameter_show int);\n"
                     "create table data(parameter_id int, time int, data float);\n"
                     "create table files(name text, size int);\n"
                     "begin;\n";
    for (int p = 0; p < parameters; ++p)
        script += QString("insert into parameters values(%1, 'P%1', 1);\n").arg(p);
    // One stamp every 5 s from 2026-01-01; the last parameter (the frame
    // kind) is never 0, so no stamp is dropped.
    script += QString("with recursive n(k) as (select 0 union all select k + 1 from n where k < "
                      "%1), p(i) as (select 0 union all select i + 1 from p where i < %2)\n"
                      "insert into data select i, 1767214800 + 5 * k, ((k * 7 + i * 13) %% "
                      "100000) / 100.0 + (i = %2) from n, p;\ncommit;\n")
                  .arg(stamps - 1)
                  .arg(parameters - 1);
    script.replace("%%", "%");
    const QString scriptPath = folder + "/build.sql";
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(script.toUtf8()) < 0)
        return false;
    f.close();
    return runChild({"sqlite3", folder + "/history.sqlite"}, scriptPath, QString()).ok;
}

void measure(const QString &self, long rows)
{
    QTemporaryDir dir;
    if (!buildDatabase(dir.path(), rows)) {
        std::fprintf(stderr, "bench_export: cannot build the database of %ld rows\n", rows);
        return;
    }
    const ChildRun ours = runChild({self, "--export-child", dir.path()}, QString(), QString());
    const QString csv = dir.path() + "/reference.csv";
    const ChildRun reference = runChild({"sqlite3", "-csv", dir.path() + "/history.sqlite",
                                         "select parameter_id, time, data from data order by time"},
                                        QString(), csv);
    if (!ours.ok || !reference.ok) {
        std::fprintf(stderr, "bench_export: a run failed (export %d, sqlite3 %d)\n", ours.ok,
                     reference.ok);
        return;
    }
    qint64 exportedBytes = 0;
    for (const QFileInfo &file : QDir(dir.path()).entryInfoList({"*.txt"}, QDir::Files))
        exportedBytes += file.size();
    const long r = rows / parameters * parameters;
    std::printf("rows_%ld: %ld rows\n", r, r);
    std::printf("export_time_%ld: %.3f s\n", r, ours.seconds);
    std::printf("export_rate_%ld: %.0f rows/s\n", r, r / ours.seconds);
    std::printf("export_peak_memory_%ld: %.1f MiB\n", r, ours.peakMiB);
    std::printf("export_file_%ld: %.1f MiB\n", r, exportedBytes / 1048576.0);
    std::printf("sqlite3_csv_time_%ld: %.3f s\n", r, reference.seconds);
    std::printf("sqlite3_csv_rate_%ld: %.0f rows/s\n", r, r / reference.seconds);
    std::printf("sqlite3_csv_peak_memory_%ld: %.1f MiB\n", r, reference.peakMiB);
    std::printf("sqlite3_csv_file_%ld: %.1f MiB\n", r, QFileInfo(csv).size() / 1048576.0);
    std::printf("export_vs_sqlite3_rate_%ld: %.2f ratio\n", r, reference.seconds / ours.seconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    initLocalTimeZone();
    QCoreApplication app(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "--export-child") == 0)
        return exportChild(argv[2]);
    const long rows = argc > 1 ? std::atol(argv[1]) : 3000000;
    const QString self = QCoreApplication::applicationFilePath();
    // A quarter of the rows first: the peak memory must not follow the
    // number of rows.
    measure(self, rows / 4);
    measure(self, rows);
    return 0;
}
