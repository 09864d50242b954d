#pragma once
// An embedded instance with the live databases a restore merges into (built from the schema
// scripts), a copy database of each kind to export pairs from, and a work folder.

#include "../../core/db/dbfixture.h"

#include "cargabcp.h"
#include "esquema.h"

#include <QDir>

struct FusionTestDb : DbFixture
{
    QTemporaryDir trabajo;

    FusionTestDb()
    {
        appState().CarpetaTrabajo = trabajo.path();
        appState().VersionSql = QStringLiteral("8.0");
        appState().CodUsu = QStringLiteral("001");
    }

    // Creates a database with a schema script (nothing created when it exists already).
    static QString base(const QString &nombre, const QString &script)
    {
        const QString cadena = db(nombre);
        if (!ExisteBaseDatos(nombre, master())) {
            create(nombre);
            for (const QString &st : bv::schemaStatements(script)) EjecutarSql(st, cadena);
        }
        return cadena;
    }
    static QString principal() { return base(QStringLiteral("Brivane"), QStringLiteral("brivane")); }
    static QString empreconta() { return base(QStringLiteral("EmpreConta"), QStringLiteral("empreconta")); }
    static QString empresas() { return base(QStringLiteral("Empresas"), QStringLiteral("empresas")); }
    static QString modelos() { return base(QStringLiteral("Modelos"), QStringLiteral("modelos")); }
    static QString bvcon(int code) { return base(QStringLiteral("BvCon%1").arg(code), QStringLiteral("empresa_con")); }
    static QString bvosi(int code) { return base(QStringLiteral("BvOsi%1").arg(code), QStringLiteral("empresa_osi")); }

    // The copy's side: a database of the same kind holding the copy's rows.
    static QString copia(const QString &script) { return base(QStringLiteral("Copia_") + script, script); }

    static void run(const QStringList &sentencias, const QString &cadena)
    {
        for (const QString &s : sentencias) EjecutarSql(s, cadena);
    }

    // Writes the pair <prefijo>.fmt/.dat of the work folder from a table of `cadena`.
    void par(const QString &cadena, const QString &tabla, const QString &prefijo, const QString &donde = {}) const
    {
        const QString w = trabajo.path() + QLatin1Char('/');
        bv::db::engine().exportPair(bv::ConnectionString::parse(cadena),
                                    QStringLiteral("SELECT * FROM ") + tabla + (donde.isEmpty() ? QString() : QStringLiteral(" WHERE ") + donde),
                                    tabla, w + prefijo + QStringLiteral(".fmt"), w + prefijo + QStringLiteral(".dat"));
    }

    // A file of the work folder with some text (markers, stray files).
    void fichero(const QString &nombre, const QByteArray &texto = "x") const
    {
        QFile f(trabajo.path() + QLatin1Char('/') + nombre);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }

    // Names of the tables of a database whose name starts with `prefijo` (temporary tables left).
    static QStringList tablas(const QString &cadena, const QString &prefijo)
    {
        return rows(QStringLiteral("SELECT name FROM sysobjects WHERE xtype = 'U' AND name LIKE '") + prefijo
                        + QStringLiteral("%' ORDER BY name"),
                    cadena);
    }
};
