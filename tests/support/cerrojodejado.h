#pragma once
// A lock file as a run leaves it behind: the lines a run writes in it (its process, program and
// computer, the computer's and the boot's ids), and the file itself, written at a lock's name,
// empty where a run was killed before it could write in it, and as old as asked.
//
//     QVERIFY(bv::test::dejarCerrojo(carpeta + ".lock", {}, 3600));  // empty, an hour old
//     QVERIFY(bv::test::dejarCerrojo(carpeta + ".lock", bv::test::lineasDeCerrojo(pid)));
//     QVERIFY(bv::test::dejarCerrojo(carpeta + ".lock", bv::test::lineasDeOtroEquipo(), 2 * 86400));

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QSysInfo>

#include "safefiles.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace bv::test {

// The name of this test's program file, as a run of it writes it in its lock.
inline QString estePrograma()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// The lines a run of `programa` with process `pid`, on this computer and in boot `arranque`,
// writes in its lock.
inline QByteArray lineasDeCerrojo(qint64 pid, const QString &programa = estePrograma(),
                                  const QByteArray &arranque = QSysInfo::bootUniqueId())
{
    return QByteArray::number(pid) + '\n' + programa.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n'
           + QSysInfo::machineUniqueId() + '\n' + arranque + '\n';
}

// The lines a run with process `pid` on another computer, `equipo`, writes in its lock.
inline QByteArray lineasDeOtroEquipo(const QString &equipo = QStringLiteral("OTROPC"), qint64 pid = 4242)
{
    return QByteArray::number(pid) + '\n' + estePrograma().toUtf8() + '\n' + equipo.toUtf8() + '\n'
           + QByteArray("0123456789abcdef0123456789abcdef\n") + QByteArray("fedcba98-7654-3210-fedc-ba9876543210\n");
}

// Writes `lineas` at `ruta` as a lock left `antiguedad` seconds ago.
// (Written under another name and put at its own once the share has let it go: a share may stamp
// a file as its server closes it, a moment after the close, and will not rename a file it still
// holds. Its times are set then, both: a share may take neither where one is left out.)
inline bool dejarCerrojo(const QString &ruta, const QByteArray &lineas, int antiguedad = 0)
{
    const QString nuevo = ruta + QStringLiteral(".nuevo");
    {
        QFile f(nuevo);
        if (!f.open(QIODevice::WriteOnly) || f.write(lineas) != lineas.size() || !f.flush())
            return false;
    }
    if (!bv::safefiles::unlessBusy([&] {
            return ::rename(QFile::encodeName(nuevo).constData(), QFile::encodeName(ruta).constData()) == 0;
        }))
        return false;
    if (antiguedad == 0)
        return true;
    struct timespec veces[2] {};
    veces[0].tv_sec = veces[1].tv_sec = ::time(nullptr) - antiguedad;
    return ::utimensat(AT_FDCWD, QFile::encodeName(ruta).constData(), veces, 0) == 0
           && QFileInfo(ruta).lastModified().secsTo(QDateTime::currentDateTime()) >= antiguedad - 60;
}

} // namespace bv::test
