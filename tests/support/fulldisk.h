#ifndef FULLDISK_H
#define FULLDISK_H

#include <QString>
#include <QTemporaryDir>

// A really full file system for save tests: a small tmpfs mounted on a
// temporary folder (needs root; a test skips without it), whose free space a
// filler file takes up on request. RLIMIT_FSIZE is no stand-in: it fails a
// write at once, while a full disk lets a buffered save "succeed".
class FullDisk
{
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // False, with the reason, when the file system could not be mounted.
    bool mounted(QString *why = nullptr) const;
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const;
    // Takes up every free byte; false when the disk did not fill.
    bool fill();
    // Gives the space back.
    void release();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

#endif
