/*
 * Maps the Windows-style paths found in settings and command lines onto this machine's folders.
 * local() turns backslashes into slashes, sends the c:\dedazire prefix to fixedFolder(), and
 * passes the rest to findNoCase(), which walks the path one part at a time and matches existing
 * entries without regard to case. installFolder() uses the value given to setInstallFolder()
 * first, then the running program's folder, then the current folder. keepToOwner() removes group
 * and other permission bits from a file or folder that this user owns.
 */
#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bv::paths {

namespace {
QString g_installFolder;

// Only works out the name and creates nothing, so isMachineSettingsFile() can ask without making
// the folder.
QString fixedFolderName()
{
    QString dir = qEnvironmentVariable("DEDAZIRE_DIR");
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.local/share/dedazire");
    return dir;
}

// One form of a folder however it was written: links resolved where it exists.
QString sameFolder(const QString &folder)
{
    const QFileInfo fi(folder);
    // canonicalFilePath() is empty for a path that does not exist, so a missing folder falls back
    // to its cleaned absolute form and two spellings of it still compare equal.
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}
} // namespace

QString fixedFolder()
{
    const QString dir = fixedFolderName();
    // The result of mkpath is not checked: the cleaned name comes back whether or not the folder
    // could be made.
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

QString installFolder()
{
    if (!g_installFolder.isEmpty())
        return g_installFolder;
    // Without a QCoreApplication the program's folder cannot be asked for, so the current folder
    // is used.
    if (QCoreApplication::instance())
        return QDir::cleanPath(QCoreApplication::applicationDirPath());
    return QDir::currentPath();
}

void setInstallFolder(const QString &folder)
{
    // An empty folder clears the setting, and installFolder() goes back to its fallbacks.
    g_installFolder = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString findNoCase(const QString &folder, const QString &name)
{
    QString current = folder;
    // Both separators split the path, and doubled ones give no empty part: "Sub\\\\x.ini" gives
    // Sub and x.ini.
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))
                                  .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Stays true only while every part so far exists. After a missing part nothing more is listed,
    // so the remaining parts keep the case they were given.
    bool exists = QFileInfo::exists(current);
    for (const QString &part : parts) {
        // Avoids a doubled slash when the folder is "/", which is what local() passes for absolute
        // paths.
        const QString base = current.endsWith(QLatin1Char('/')) ? current : current + QLatin1Char('/');
        QString next = base + part;
        // An exact-case hit skips the listing. Otherwise the first entry that matches without
        // regard to case wins, in the order the folder lists them.
        if (exists && !QFileInfo::exists(next)) {
            const QStringList entries =
                QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot);
            for (const QString &e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    next = base + e;
                    break;
                }
            }
        }
        exists = exists && QFileInfo::exists(next);
        current = next;
    }
    return current;
}

QString local(const QString &windowsPath)
{
    QString p = windowsPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QString fixed = QStringLiteral("c:/dedazire");
    if (p.compare(fixed, Qt::CaseInsensitive) == 0)
        return fixedFolder();
    // For example, "C:\Dedazire\Data\x.txt" becomes findNoCase(fixedFolder(), "Data/x.txt").
    if (p.startsWith(fixed + QLatin1Char('/'), Qt::CaseInsensitive))
        return findNoCase(fixedFolder(), p.mid(fixed.size() + 1));
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':'))  // another drive: no such thing here
        return p;
    // An absolute path is searched from the root. Anything else is taken relative to the current
    // folder.
    if (p.startsWith(QLatin1Char('/')))
        return findNoCase(QStringLiteral("/"), p.mid(1));
    return findNoCase(QDir::currentPath(), p);
}

QString machineSettingsFile()
{
    return findNoCase(fixedFolder(), QStringLiteral("VurUdo.ini"));
}

QString sharedSettingsFile()
{
    return findNoCase(installFolder(), QStringLiteral("VurUdo.ini"));
}

bool isMachineSettingsFile(const QString &file)
{
    const QFileInfo fi(file);
    // Both sides go through sameFolder(), so links and ".." spellings of the fixed folder still
    // compare equal.
    return fi.fileName().compare(QLatin1String("VurUdo.ini"), Qt::CaseInsensitive) == 0
        && sameFolder(fi.absolutePath()) == sameFolder(fixedFolderName());
}

void keepToOwner(const QString &path)
{
#ifdef Q_OS_UNIX
    // The file or folder itself, opened as what was looked at (never through a link, never
    // waiting on a FIFO), and changed through that handle.
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    // lstat does not follow links, so a link fails both type tests and is left alone. A file with
    // no group or other bits set (077) already has nothing to remove.
    if (::lstat(name.constData(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        || st.st_uid != ::geteuid() || !(st.st_mode & 077))
        return;
    // O_NOFOLLOW refuses a link put at the name after lstat, and O_NONBLOCK keeps a FIFO put there
    // from blocking the open.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat now {};
    // The device and inode must match what lstat saw. The mask 07700 keeps the owner's bits and
    // the setuid, setgid and sticky bits: 0755 becomes 0700, and 02775 becomes 02700.
    if (::fstat(fd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino && now.st_uid == ::geteuid())
        ::fchmod(fd, now.st_mode & 07700);
    ::close(fd);
#else
    Q_UNUSED(path);
#endif
}

} // namespace bv::paths
