#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace bv::paths {

namespace {
QString g_installFolder;
}

QString fixedFolder()
{
    QString dir = qEnvironmentVariable("DEDAZIRE_DIR");
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.local/share/dedazire");
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

QString installFolder()
{
    if (!g_installFolder.isEmpty())
        return g_installFolder;
    if (QCoreApplication::instance())
        return QDir::cleanPath(QCoreApplication::applicationDirPath());
    return QDir::currentPath();
}

void setInstallFolder(const QString &folder)
{
    g_installFolder = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString findNoCase(const QString &folder, const QString &name)
{
    QString current = folder;
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))
                                  .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    bool exists = QFileInfo::exists(current);
    for (const QString &part : parts) {
        const QString base = current.endsWith(QLatin1Char('/')) ? current : current + QLatin1Char('/');
        QString next = base + part;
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
    if (p.startsWith(fixed + QLatin1Char('/'), Qt::CaseInsensitive))
        return findNoCase(fixedFolder(), p.mid(fixed.size() + 1));
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':'))  // another drive: no such thing here
        return p;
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

} // namespace bv::paths
