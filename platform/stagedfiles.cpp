/*
 * Writes each new file into a temporary folder and moves them all over their targets in commit().
 * That takes two passes: the first checks every target and sets the rights, the second only
 * renames. After a failed commit the names and the temporary folder remain until discard() or the
 * destructor.
 */
#include "platform/stagedfiles.h"

#include "platform/checkedsave.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

StagedFiles::StagedFiles(const QString &folder) : m_folder(folder) {}

StagedFiles::~StagedFiles() = default;

QString StagedFiles::targetPath(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name;
}

QString StagedFiles::stagedPath(const QString &name) const
{
    // Empty before the first file is staged; after that a path is formed whether or not the name
    // was staged.
    return m_aside ? m_aside->filePath(name) : QString();
}

bool StagedFiles::stage(const QString &name, const QByteArray &bytes, QString *error)
{
    // Seen now, a folder at a file's name fails the run before its end.
    if (!replacesPlainFile(targetPath(name), error))
        return false;
    if (!m_aside) {
        m_aside.reset(new QTemporaryDir(m_folder + QStringLiteral("/.staged-XXXXXX")));
        if (!m_aside->isValid()) {
            *error = m_aside->errorString();
            // Dropped, so that the next stage() tries to make the folder again instead of using an
            // invalid one.
            m_aside.reset();
            return false;
        }
    }
    if (!saveWholeFile(m_aside->filePath(name), bytes, error))
        return false;
    // Listed only after a save succeeded, and once only: a second rename of the same name would
    // find its staged file already moved.
    if (!m_names.contains(name))
        m_names << name;
    return true;
}

bool StagedFiles::commit(QString *path, QString *error)
{
    for (const QString &name : qAsConst(m_names)) {
        *path = targetPath(name);
        if (!replacesPlainFile(*path, error))
            return false;
        QFile staged(m_aside->filePath(name));
        if (!staged.open(QIODevice::ReadOnly)) {
            *error = staged.errorString();
            return false;
        }
        if (!keepRightsOf(*path, staged.handle(), error))
            return false;
    }
    for (const QString &name : qAsConst(m_names)) {
        const QString staged = m_aside->filePath(name);
        *path = targetPath(name);
        if (std::rename(QFile::encodeName(staged).constData(),
                        QFile::encodeName(*path).constData()) != 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    path->clear();
    discard();
    return true;
}

void StagedFiles::discard()
{
    // Destroying the QTemporaryDir removes the folder with what is left in it.
    m_aside.reset();
    m_names.clear();
}
