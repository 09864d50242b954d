#pragma once
// A sample installation in a temporary folder, made by the sample builder, with this process
// pointed at it: the fixed folder, the installation folder, the administrator signed in and
// the connection strings of the sample's server. The shipped databases are attached as the
// manager's first start does it (the caller passes that routine, or leaves them unattached).

#include "appstate.h"
#include "basedatos.h"
#include "clock.h"
#include "motor.h"
#include "muestra.h"
#include "paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

struct MuestraTestDb
{
    QTemporaryDir tmp;
    QString install;
    QString fixed;
    QString datos;
    QString error;
    bool ok = false;

    MuestraTestDb()
    {
        install = tmp.path() + QStringLiteral("/gestor");
        fixed = tmp.path() + QStringLiteral("/dedazire");
        datos = install + QStringLiteral("/datos");
        // Pointed at the new fixed folder first: nothing may make the previous sample's folder
        // again after that sample was removed.
        qputenv("DEDAZIRE_DIR", fixed.toUtf8());
        bv::db::engine().closeAll();
        ok = bv::muestra::crear(install, fixed, QString(), &error);
        bv::paths::setInstallFolder(install);
        resetAppState();
        AppState &s = appState();
        s.RutaInstalacion = install;
        s.NomServidor = bv::muestra::servidor();
        s.AutenSql = QStringLiteral("S");
        s.CodUsu = QStringLiteral("001");
        s.NomUsu = QStringLiteral("Usuario");
        CrearCadenasConexion();
    }
    ~MuestraTestDb() { bv::db::engine().closeAll(); }

    QString cadena(const QString &base) const
    {
        return bv::ConnectionString::build(QStringLiteral("S"), base, bv::muestra::servidor());
    }

    // The first column of every row of a statement, on the server.
    static QStringList columna(const QString &sql, const QString &cadena)
    {
        QStringList out;
        Recordset rs;
        AbrirConsulta(rs, sql, adOpenForwardOnly, cadena);
        for (; !rs.EOF_(); rs.MoveNext())
            out << SinNulo(rs.value(0));
        CerrarConsulta(rs);
        return out;
    }
};
