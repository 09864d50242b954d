#pragma once
// A fresh embedded instance for the agenda's tests: a temporary fixed folder, the main
// database Brivane on this computer's BRIVANE instance, and AgendaState set from a launch
// line for user 001 with the administrator login.

#include "../core/db/dbfixture.h"

#include "arranque.h"
#include "basedatos.h"
#include "motor.h"
#include "sysnames.h"

#include <QTemporaryDir>
#include <QtTest>

struct AgendaTestDb
{
    QTemporaryDir dir;

    explicit AgendaTestDb(bool crearTabla = true)
    {
        qputenv("DEDAZIRE_DIR", dir.path().toUtf8());
        bv::db::setEngineKind(bv::db::EngineKind::Embedded);
        bv::db::engine().closeAll();
        resetAgendaState();
        bv::db::engine().createInstance(bv::ConnectionString::parse(master()));
        EjecutarSql(QStringLiteral("CREATE DATABASE Brivane"), master());
        LeerLineaComandos(QStringLiteral("001|S|") + servidor());
        if (crearTabla) CrearTablaTareas();
    }
    ~AgendaTestDb() { bv::db::engine().closeAll(); }

    static QString servidor() { return bv::computerName() + QStringLiteral("\\BRIVANE"); }
    static QString master() { return bv::ConnectionString::build(QStringLiteral("S"), {}, servidor()); }
    static QString cadena() { return AgendaState.CadenaConexion; }

    static void ejecutar(const QString &sql) { EjecutarSql(sql, cadena()); }
    // All rows of a query, each row's values joined by "|" (Null as "NULL").
    static QStringList filas(const QString &sql) { return DbFixture::rows(sql, cadena()); }
};
