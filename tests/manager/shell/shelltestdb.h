#pragma once
// A fresh embedded instance for the shell's tests: a fixed folder in a temporary directory,
// an installation folder, the workstation file naming the embedded engine, and the
// connection strings built for this computer's BRIVANE instance.

#include <QDir>
#include <QTemporaryDir>

#include "appstate.h"
#include "basedatos.h"
#include "esquema.h"
#include "ficini.h"
#include "motor.h"
#include "paths.h"
#include "sysnames.h"

struct ShellTestDb
{
    QTemporaryDir tmp;
    QString install;
    QString fixed;

    ShellTestDb()
    {
        install = tmp.path() + QStringLiteral("/gestor");
        fixed = tmp.path() + QStringLiteral("/dedazire");
        QDir().mkpath(install + QStringLiteral("/datos"));
        QDir().mkpath(fixed);
        qputenv("DEDAZIRE_DIR", fixed.toUtf8());
        bv::db::engine().closeAll();
        bv::paths::setInstallFolder(install);
        resetAppState();
        AppState &s = appState();
        s.RutaInstalacion = install;
        s.NomServidor = bv::computerName() + QStringLiteral("\\BRIVANE");
        s.AutenSql = QStringLiteral("S");
        GrabarIni(QStringLiteral("Confi"), QStringLiteral("MotorSql"), QStringLiteral("SQLite"),
                  fixed + QStringLiteral("/VurUdo.ini"));
        GrabarIni(QStringLiteral("Confi"), QStringLiteral("NomServidor"), s.NomServidor,
                  install + QStringLiteral("/VurUdo.ini"));
        CrearCadenasConexion();
        bv::db::engine().createInstance(bv::ConnectionString::parse(s.Conexiones.Master));
    }
    ~ShellTestDb() { bv::db::engine().closeAll(); }

    // Creates a database and runs a schema script on it.
    void createDatabase(const QString &name, const QString &script = {})
    {
        EjecutarSql(QStringLiteral("CREATE DATABASE ") + name, appState().Conexiones.Master);
        if (script.isEmpty())
            return;
        const QString cadena = bv::ConnectionString::build(appState().AutenSql, name,
                                                       appState().NomServidor);
        for (const QString &st : bv::schemaStatements(script))
            EjecutarSql(st, cadena);
    }
};
