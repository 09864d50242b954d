#pragma once
// A lock file as a run leaves it behind: the lines a run writes in it (its process, program and
// computer, the computer's and the boot's ids), and the file itself, written at a lock's name,
// empty where a run was killed before it could write in it, and as old as asked.
//
//     QVERIFY(bv::test::dejarCerrojo(carpeta + ".lock", {}, 3600));  // empty, an hour old
//     QVERIFY(bv::test::dejarCerrojo(carpeta + ".lock", bv::test::lineasDeCerrojo(pid)));

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QSysInfo>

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

// Writes `lineas` at `ruta` as a lock left `antiguedad` seconds ago.
inline bool dejarCerrojo(const QString &ruta, const QByteArray &lineas, int antiguedad = 0)
{
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write(lineas) == lineas.size() && f.flush()
           && (antiguedad == 0
               || f.setFileTime(QDateTime::currentDateTime().addSecs(-antiguedad), QFileDevice::FileModificationTime));
}

} // namespace bv::test
