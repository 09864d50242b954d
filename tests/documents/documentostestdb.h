/*
 * Builds, in a temporary folder, an embedded database instance holding the main, accounting
 * register, invoicing, payroll, income and three company databases, fills them with a few rows,
 * and points DocState at it. The constructor sets the environment, the install folder and the
 * engine kind, recreates the instance, and creates each database from its schema script before any
 * row is inserted, so the schemas exist when the inserts run. reiniciar and letra rewrite the
 * shared DocState between tests, and filas reads any query back as pipe-joined strings for
 * comparison. The destructor closes the engine's connections.
 */
#pragma once
// An embedded instance for the document manager's selection and mail tests: the main
// database, the accounting register, invoicing, this year's payroll and three company
// databases, with a few companies, clients, workers and accounts; DocState pointing at it.

#include "basedatos.h"
#include "cadenaconexion.h"
#include "clock.h"
#include "docstate.h"
#include "esquema.h"
#include "ficini.h"
#include "motor.h"
#include "paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

struct DocumentosTestDb
{
    // Owns every file of the instance; members are destroyed after the destructor body, so this
    // folder is removed only after closeAll has run.
    QTemporaryDir tmp;
    QString instalacion, fijo, datos;
    // Server name used by every connection string that cadena and letra build.
    QString servidor = QStringLiteral(".\\PRUEBA");

    // Connection string for database base on the test server, with the same "S" argument that
    // reiniciar stores in DocState.AutenSql.
    QString cadena(const QString &base) const { return bv::ConnectionString::build("S", base, servidor); }
    void ejecutar(const QString &base, const QString &sql) { EjecutarSql(sql, cadena(base)); }
    void crear(const QString &base, const QString &guion)
    {
        // The database is created through master first, because the schema statements must then
        // run inside it.
        EjecutarSql(QStringLiteral("CREATE DATABASE ") + base, cadena("master"));
        // Each statement the named schema script yields is run against the new database in turn.
        for (const QString &st : bv::schemaStatements(guion))
            EjecutarSql(st, cadena(base));
    }

    // yy: the payroll database's year (the clock's).
    explicit DocumentosTestDb(const QString &yy = QString::number(bv::Clock::today().year() % 100).rightJustified(2, '0'))
    {
        instalacion = tmp.path() + "/inst";
        fijo = tmp.path() + "/dedazire";
        datos = instalacion + "/datos";
        QDir().mkpath(datos);
        QDir().mkpath(fijo);
        // fijo is exported as DEDAZIRE_DIR before the engine is set up.
        qputenv("DEDAZIRE_DIR", fijo.toUtf8());
        bv::paths::setInstallFolder(instalacion);
        bv::db::setEngineKind(bv::db::EngineKind::Embedded);
        // Open connections are closed before createInstance, so the new instance starts with none
        // left from an earlier one.
        bv::db::engine().closeAll();
        bv::db::engine().createInstance(bv::ConnectionString::parse(cadena("master")));
        // DocState is reset once here; tests call reiniciar again to undo what letra sets.
        reiniciar();

        crear("Brivane", "brivane");
        crear("EmpreConta", "empreconta");
        crear("Empresas", "empresas");
        // Payroll and income databases carry the two-digit year: the default is the clock's year
        // modulo 100, padded, so 2005 gives "05", Nomina05 and Renta05.
        crear("Nomina" + yy, "nomina");
        crear("Renta" + yy, "renta");
        crear("BvEmp1", "empresa_fac");
        crear("BvCon1", "empresa_con");
        crear("BvOsi3", "empresa_osi");

        // Inserts an address row keyed by NIF and address number; the arguments go inside
        // single-quoted literals as they are, so none may contain a quote.
        auto dir = [&](const QString &base, const QString &tabla, const QString &nif, int ndir,
                       const QString &a1, const QString &a2, const QString &nom, const QString &email = {}) {
            ejecutar(base, QString("INSERT INTO %1 (dir_nif, dir_ndir, dir_ape1, dir_ape2, dir_nom, dir_email) "
                                   "VALUES ('%2', %3, '%4', '%5', '%6', '%7')")
                               .arg(tabla, nif).arg(ndir).arg(a1, a2, nom, email));
        };
        // Payroll: companies 007 (General) and 008 (Agrario), workers of 007.
        dir("Brivane", "direccio", "B07", 0, "NOMINAS SIETE", "", "");
        dir("Brivane", "direccio", "B08", 0, "NOMINAS OCHO", "", "");
        dir("Brivane", "direccio", "11111111H", 0, "GARCIA", "LOPEZ", "ANA");
        dir("Brivane", "direccio", "22222222J", 0, "PEREZ", "RUIZ", "LUIS");
        dir("Brivane", "direccio", "33333333P", 0, "SANZ", "GIL", "EVA");
        // The year's payroll database, used by obrero below.
        const QString n = "Nomina" + yy;
        ejecutar(n, "INSERT INTO empresas (empcod, regimen, empcif, ndir) VALUES ('007', 'G', 'B07', 0)");
        ejecutar(n, "INSERT INTO empresas (empcod, regimen, empcif, ndir) VALUES ('008', 'A', 'B08', 0)");
        // Adds a regime G worker to datos and personal, hired 01/01/2010; an empty baja is stored
        // as the leave date 01/01/1900.
        auto obrero = [&](const QString &cod, const QString &dni, const QString &baja) {
            ejecutar(n, QString("INSERT INTO datos (opecod, regimen, opedni, ndir) VALUES ('%1', 'G', '%2', 0)").arg(cod, dni));
            ejecutar(n, QString("INSERT INTO personal (opecod, regimen, opealt, opebaj) VALUES ('%1', 'G', '01/01/2010', %2)")
                            .arg(cod, "'" + (baja.isEmpty() ? QString("01/01/1900") : baja) + "'"));
        };
        obrero("007001", "11111111H", "");
        obrero("007002", "22222222J", "31/12/2009");  // left long ago
        obrero("008001", "33333333P", "");            // another company
        // Accounting register: accounting 1 and 2, modules 3; invoicing 1 and 2.
        dir("EmpreConta", "dircon", "B01", 0, "CONTA UNO", "", "");
        dir("EmpreConta", "dircon", "B02", 0, "CONTA DOS", "", "");
        dir("EmpreConta", "dircon", "B03", 0, "MODULOS TRES", "", "");
        dir("EmpreConta", "dircon", "F01", 0, "FACTURAS UNO", "", "");
        dir("EmpreConta", "dircon", "F02", 0, "FACTURAS DOS", "", "");
        dir("EmpreConta", "dircon", "C01", 0, "CLIENTE", "PRIMERO", "", "uno@ejemplo.es");
        dir("EmpreConta", "dircon", "C02", 0, "CLIENTE", "SEGUNDO", "", "");
        // apli 'C' marks companies 1 and 2 and 'O' company 3 in the register.
        ejecutar("EmpreConta", "INSERT INTO empconta (emp_cod, apli, emp_cif, ndir) VALUES (1, 'C', 'B01', 0)");
        ejecutar("EmpreConta", "INSERT INTO empconta (emp_cod, apli, emp_cif, ndir) VALUES (2, 'C', 'B02', 0)");
        ejecutar("EmpreConta", "INSERT INTO empconta (emp_cod, apli, emp_cif, ndir) VALUES (3, 'O', 'B03', 0)");
        ejecutar("Empresas", "INSERT INTO empresas (emp_cod, emp_nom, emp_cif, emp_ndir) VALUES (1, 'Facturas Uno SL', 'F01', 0)");
        ejecutar("Empresas", "INSERT INTO empresas (emp_cod, emp_nom, emp_cif, emp_ndir) VALUES (2, 'Facturas Dos SL', 'F02', 0)");
        // Clients of invoicing company 1 point at the register's C01 and C02 addresses; only C01
        // has an e-mail.
        ejecutar("BvEmp1", "INSERT INTO clientes (cli_cod, cli_nif, cli_ndircli) VALUES (1, 'C01', 0)");
        ejecutar("BvEmp1", "INSERT INTO clientes (cli_cod, cli_nif, cli_ndircli) VALUES (2, 'C02', 0)");
        // The four accounts cover May_Baja 'N', NULL and 'S', so tests see a leave flag, its
        // absence and an explicit no.
        for (const char *m : {"INSERT INTO mayor (may_cuenta, may_titulo, may_nif, May_Baja) VALUES ('4300001', 'CLIENTE A', 'M1', 'N')",
                              "INSERT INTO mayor (may_cuenta, may_titulo, may_nif, May_Baja) VALUES ('4000001', 'PROVEEDOR B', 'M2', NULL)",
                              "INSERT INTO mayor (may_cuenta, may_titulo, may_nif, May_Baja) VALUES ('4300002', 'CLIENTE DE BAJA', 'M3', 'S')",
                              "INSERT INTO mayor (may_cuenta, may_titulo, may_nif, May_Baja) VALUES ('5700001', 'CAJA', 'M4', NULL)"})
            ejecutar("BvCon1", m);
        // The BvOsi3 account gets no May_Baja value at all.
        ejecutar("BvOsi3", "INSERT INTO mayor (may_cuenta, may_titulo, may_nif) VALUES ('4100001', 'ACREEDOR C', 'M5')");
        // User 002: accounting company 2 denied, payroll 007 denied in regime A only,
        // invoicing 2 denied; read-only rows do not deny.
        ejecutar("Brivane", "INSERT INTO permisos (emp, usu, apli, regimen, deneg, lectura) VALUES ('2', '002', 'C', NULL, 1, 0)");
        // Company 007 is registered with regimen G, while this denial names regime A only.
        ejecutar("Brivane", "INSERT INTO permisos (emp, usu, apli, regimen, deneg, lectura) VALUES ('007', '002', 'N', 'A', 1, 0)");
        ejecutar("Brivane", "INSERT INTO permisos (emp, usu, apli, regimen, deneg, lectura) VALUES ('2', '002', 'F', NULL, 1, 0)");
        // The only row with deneg 0 and lectura 1: the read-only case.
        ejecutar("Brivane", "INSERT INTO permisos (emp, usu, apli, regimen, deneg, lectura) VALUES ('1', '002', 'F', NULL, 0, 1)");
        // Company 3 is the register's only one with apli 'O'.
        ejecutar("Brivane", "INSERT INTO permisos (emp, usu, apli, regimen, deneg, lectura) VALUES ('3', '002', 'O', NULL, 1, 0)");
    }
    ~DocumentosTestDb() { bv::db::engine().closeAll(); }

    // DocState back to this instance, user 001, no company.
    void reiniciar()
    {
        resetDocState();
        DocState.NomServidor = servidor;
        DocState.AutenSql = "S";
        DocState.RutaDatos = datos;
        DocState.CodUsu = "001";
    }

    // DocState's connection strings as the command line of a letter makes them.
    void letra(const QString &l, const QString &codEmpresa = "0")
    {
        DocState.LetraAplicacion = l;
        DocState.CodEmpresa = codEmpresa;
        // BasesDeAplicacion gets the clock's full four-digit year and true; its principal database
        // and, when tieneEmpresa, its company database become DocState's strings.
        const BasesAplicacion b = BasesDeAplicacion(l, codEmpresa, QString::number(bv::Clock::today().year()), true);
        DocState.CadenaPrincipal = CadenaConexion(servidor, "S", b.principal);
        // Without a company database the company string falls back to the main one, so both are
        // set after every call.
        DocState.CadenaEmpresa = b.tieneEmpresa ? CadenaConexion(servidor, "S", b.empresa) : DocState.CadenaPrincipal;
    }

    // Runs sql forward-only and returns one string per row, its trimmed cells joined by '|': a row
    // (1, ' B01 ') gives "1|B01".
    static QStringList filas(const QString &sql, const QString &cadena)
    {
        Recordset rs;
        AbrirConsulta(rs, sql, adOpenForwardOnly, cadena);
        QStringList out;
        while (!rs.EOF_()) {
            QStringList celdas;
            for (int i = 0; i < rs.fieldCount(); ++i)
                celdas << SinNulo(rs.value(i)).trimmed();
            out << celdas.join('|');
            rs.MoveNext();
        }
        CerrarConsulta(rs);
        return out;
    }
};
