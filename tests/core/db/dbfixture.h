#pragma once
// A fresh embedded instance ".\PRUEBA" in a temporary fixed folder, with the connection
// strings of the ConnectionSet pointing at it.

#include "appstate.h"
#include "basedatos.h"
#include "motor.h"

#include <QTemporaryDir>
#include <QtTest>

struct DbFixture
{
    QTemporaryDir dir;
    DbFixture()
    {
        qputenv("DEDAZIRE_DIR", dir.path().toUtf8());
        bv::db::setEngineKind(bv::db::EngineKind::Embedded);
        bv::db::engine().closeAll();
        resetAppState();
        appState().NomServidor = QStringLiteral(".\\PRUEBA");
        appState().AutenSql = QStringLiteral("S");
        CrearCadenasConexion();
        bv::db::engine().createInstance(bv::ConnectionString::parse(master()));
    }
    ~DbFixture() { bv::db::engine().closeAll(); }

    static QString master() { return appState().Conexiones.Master; }
    static QString db(const QString &name)
    {
        return bv::ConnectionString::build(QStringLiteral("S"), name, appState().NomServidor);
    }
    // Creates a database and returns its connection string.
    static QString create(const QString &name)
    {
        EjecutarSql(QStringLiteral("CREATE DATABASE ") + name, master());
        return db(name);
    }
    // All rows of a query, each row's values joined by "|" (Null as "NULL").
    static QStringList rows(const QString &sql, const QString &cadena)
    {
        Recordset rs;
        AbrirConsulta(rs, sql, adOpenForwardOnly, cadena);
        QStringList out;
        while (!rs.EOF_()) {
            QStringList cells;
            for (int i = 0; i < rs.fieldCount(); ++i) {
                const QVariant v = rs.value(i);
                cells << (v.isValid() ? SinNulo(v) : QStringLiteral("NULL"));
            }
            out << cells.join(QLatin1Char('|'));
            rs.MoveNext();
        }
        CerrarConsulta(rs);
        return out;
    }
};
