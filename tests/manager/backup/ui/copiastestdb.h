#pragma once
// An installation for the copy and restore runs: the main, companies' and common databases with
// the sample rows, company 1 of the accounting program, the first user signed in, the given
// programs' folders, and an empty folder for the copies.

#include "shelltestdb.h"

#include <QStringList>

struct CopiasTestDb : ShellTestDb
{
    QString destino;  // the copies' folder, ending in '/'

    CopiasTestDb(const QString &carpeta, const QStringList &programas)
    {
        createDatabase(QStringLiteral("Brivane"), QStringLiteral("brivane"));
        createDatabase(QStringLiteral("EmpreConta"), QStringLiteral("empreconta"));
        createDatabase(QStringLiteral("Comun"), QStringLiteral("comun"));
        createDatabase(QStringLiteral("BvCon1"), QStringLiteral("empresa_con"));
        bv::runSchema(QStringLiteral("muestra"), appState().Conexiones.Principal);
        appState().CodUsu = QStringLiteral("001");
        appState().NomUsu = QStringLiteral("Administrador");
        for (const QString &d : programas)
            QDir(install).mkpath(d);
        destino = tmp.path() + QLatin1Char('/') + carpeta + QLatin1Char('/');
        QDir().mkpath(destino);
    }
};
