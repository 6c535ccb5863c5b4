// Import of a generated archive folder into a new history database, next to
// the sqlite3 program's .import of the same rows in one transaction, measured
// in the same run. The peak memory of the import is taken for a folder a
// quarter the size too: it must not grow with the folder.
//
//     bench_archiveimport [FRAMES] [WORK_FOLDER]      (default 1000000 frames)
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct Run
{
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
};

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs a program with stdin and stdout redirected to files (empty: none),
// and measures its wall time and peak resident memory.
Run run(const std::vector<QByteArray> &arguments, const QByteArray &input = {},
        const QByteArray &output = {})
{
    std::vector<char *> argv;
    for (const QByteArray &a : arguments)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    const double start = now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!input.isEmpty()) {
            const int fd = open(input.constData(), O_RDONLY);
            dup2(fd, 0);
        }
        const int fd = output.isEmpty()
                           ? open("/dev/null", O_WRONLY)
                           : open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(open("/dev/null", O_WRONLY), 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Run result;
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        result.seconds = now() - start;
        result.peakKiB = usage.ru_maxrss;
        result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return result;
}

bool generate(const QString &folder, long frames)
{
    return run({"/usr/bin/python3", TERVANE_SOURCE_DIR "/tests/support/archivegen.py", "generate",
                QFile::encodeName(folder), "--frames", QByteArray::number(qlonglong(frames)),
                "--files", "20", "--step", "3"})
        .ok;
}

Run import(const QString &folder)
{
    return run({HISTORYIMPORT, QFile::encodeName(folder), "--quiet"});
}

long countRows(const QString &database)
{
    const QString out = database + ".count";
    const QByteArray path = QFile::encodeName(out);
    if (!run({"/usr/bin/sqlite3", QFile::encodeName(database), "select count(*) from data"}, {},
             path)
             .ok)
        return -1;
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLong() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    const long frames = argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir temporary;
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    const QString big = work + "/big";
    const QString quarter = work + "/quarter";
    QDir(big).removeRecursively();
    QDir(quarter).removeRecursively();
    if (!generate(big, frames) || !generate(quarter, frames / 4)) {
        std::fputs("bench_archiveimport: cannot generate the archive folders\n", stderr);
        return 1;
    }

    const Run small = import(quarter);
    const Run full = import(big);
    const QString database = big + "/history.sqlite";
    const long rows = countRows(database);
    if (!small.ok || !full.ok || rows <= 0) {
        std::fputs("bench_archiveimport: the import failed\n", stderr);
        return 1;
    }

    // The same rows through the sqlite3 program: exported as CSV, then
    // imported into a new database with the same table, in one transaction.
    const QString csv = work + "/rows.csv";
    const QString script = work + "/import.sql";
    const QString reference = work + "/reference.sqlite";
    QFile::remove(reference);
    {
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("create table data(parameter_id int, time int, data float);\n"
                   ".mode csv\nbegin;\n.import " +
                   QFile::encodeName(csv) + " data\ncommit;\n");
    }
    if (!run({"/usr/bin/sqlite3", "-csv", QFile::encodeName(database), "select * from data"}, {},
             QFile::encodeName(csv))
             .ok) {
        std::fputs("bench_archiveimport: cannot export the rows\n", stderr);
        return 1;
    }
    const Run cli =
        run({"/usr/bin/sqlite3", QFile::encodeName(reference)}, QFile::encodeName(script));
    if (!cli.ok || countRows(reference) != rows) {
        std::fputs("bench_archiveimport: the sqlite3 import failed\n", stderr);
        return 1;
    }

    const double rate = double(rows) / full.seconds;
    const double cliRate = double(rows) / cli.seconds;
    std::printf("archive_frames: %ld frames\n", frames);
    std::printf("archive_rows: %ld rows\n", rows);
    std::printf("import_time: %.3f s\n", full.seconds);
    std::printf("import_rate: %.0f rows/s\n", rate);
    std::printf("sqlite3_import_time: %.3f s\n", cli.seconds);
    std::printf("sqlite3_import_rate: %.0f rows/s\n", cliRate);
    std::printf("import_rate_ratio: %.2f\n", rate / cliRate);
    std::printf("import_peak_memory: %ld KiB\n", full.peakKiB);
    std::printf("import_peak_memory_quarter_folder: %ld KiB\n", small.peakKiB);
    std::printf("sqlite3_import_peak_memory: %ld KiB\n", cli.peakKiB);
    return 0;
}
