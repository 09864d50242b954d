#pragma once
// The databases a copy reads, built from the schema scripts on a DbFixture instance.

#include "../../core/db/dbfixture.h"

#include "esquema.h"

// Runs a schema script on a new database, or on the existing one when `additive`.
inline void buildSchema(const QString &script, const QString &database, bool additive = false)
{
    const QString cadena = additive ? DbFixture::db(database) : DbFixture::create(database);
    for (const QString &st : bv::schemaStatements(script))
        EjecutarSql(st, cadena);
}

// The shared databases, company 12 of the accounting, tax and invoicing programs, and the
// 2011 income-tax database.
inline void buildCopyDatabases()
{
    buildSchema(QStringLiteral("brivane"), QStringLiteral("Brivane"));
    buildSchema(QStringLiteral("comun"), QStringLiteral("Comun"));
    buildSchema(QStringLiteral("empreconta"), QStringLiteral("EmpreConta"));
    buildSchema(QStringLiteral("empresas"), QStringLiteral("Empresas"));
    buildSchema(QStringLiteral("empresas_nueva"), QStringLiteral("Empresas"), true);
    buildSchema(QStringLiteral("modelos"), QStringLiteral("Modelos"));
    buildSchema(QStringLiteral("empresa_con"), QStringLiteral("BvCon12"));
    buildSchema(QStringLiteral("empresa_osi"), QStringLiteral("BvOsi12"));
    buildSchema(QStringLiteral("empresa_fac"), QStringLiteral("BvEmp12"));
    buildSchema(QStringLiteral("renta"), QStringLiteral("Renta11"));
}
