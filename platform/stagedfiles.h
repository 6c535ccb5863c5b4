#ifndef STAGEDFILES_H
#define STAGEDFILES_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The new files of one run that writes several files into a folder, kept
// aside until the run has written every one of them whole: each is saved
// through the checked save into a hidden folder of the run's own inside the
// folder (the same file system, so that the move is a rename), and only
// commit() puts them in place, over the earlier files of their names. Until
// then, and for good when the run is dropped instead, every earlier file
// stays byte for byte and no new one appears; what was kept aside goes with
// the object. A file may be staged again (a run that comes back to it); the
// last content counts.
//
// One thread; no lock. The names are plain file names within the folder.
class StagedFiles
{
public:
    explicit StagedFiles(const QString &folder);
    ~StagedFiles();
    StagedFiles(const StagedFiles &) = delete;
    StagedFiles &operator=(const StagedFiles &) = delete;

    // Keeps these bytes aside as the new content of the named file. False,
    // with the reason, when the file's place is taken by anything but a
    // plain file (a folder, a FIFO) or the bytes could not be saved whole
    // (a full disk).
    bool stage(const QString &name, const QByteArray &bytes, QString *error);
    bool isStaged(const QString &name) const { return m_names.contains(name); }
    // Where a staged file's content lies, to be read back.
    QString stagedPath(const QString &name) const;
    // Moves every staged file over its name in the folder, each keeping the
    // access rights of the file it replaces. Every name is checked, and its
    // rights given to the new file, first, so that one taken meanwhile by a
    // folder or a FIFO fails the commit before any file is replaced. False,
    // with the path of the file that failed and the reason.
    bool commit(QString *path, QString *error);
    // Drops what was kept aside; the folder stays as it was.
    void discard();

private:
    QString targetPath(const QString &name) const;

    QString m_folder;
    std::unique_ptr<QTemporaryDir> m_aside; // made with the first file
    QStringList m_names;                    // in the order first staged
};

#endif
