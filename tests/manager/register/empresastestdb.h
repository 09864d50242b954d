#pragma once
// The register's test instance: the main database, the programs' databases on demand (named
// for the fixed date 15/06/2026: Nomina26, Renta25), installed program folders, and helpers
// to fill them.

#include "../shell/shelltestdb.h"

#include "clock.h"
#include "dialogs.h"

#include <memory>

struct EmpresasTestDb
{
    std::unique_ptr<ShellTestDb> db;

    explicit EmpresasTestDb(const QDate &today = QDate(2026, 6, 15))
    {
        bv::Clock::setFixed(QDateTime(today, QTime(10, 0)));
        db = std::make_unique<ShellTestDb>();
        db->createDatabase(QStringLiteral("Brivane"), QStringLiteral("brivane"));
        AppState &s = appState();
        s.CodUsu = QStringLiteral("001");
        s.NomUsu = QStringLiteral("Administrador");
    }
    ~EmpresasTestDb()
    {
        db.reset();
        bv::Clock::reset();
    }

    static QString cadena(const QString &base)
    {
        return bv::ConnectionString::build(appState().AutenSql, base, appState().NomServidor);
    }
    // Creates a program database with its script ("empreconta", "nomina", "renta", "empresas").
    void crear(const QString &base, const QString &script) { db->createDatabase(base, script); }
    void sql(const QString &base, const QStringList &sentencias)
    {
        for (const QString &s : sentencias)
            EjecutarSql(s, cadena(base));
    }
    // The program folders (BvOsi, BvFac, BvNom, BvRen, BvCon) of the codes given.
    void instalar(std::initializer_list<int> codigos)
    {
        static const char *const f[] = {"BvOsi", "BvFac", "BvNom", "BvRen", "BvCon"};
        for (int c : codigos)
            QDir().mkpath(db->install + QLatin1Char('/') + QLatin1String(f[c - 1]));
    }
    // The rows of a query on the main database, each as its values joined by "|".
    static QStringList filas(const QString &consulta, const QString &base = QStringLiteral("Brivane"))
    {
        Recordset rs;
        AbrirConsulta(rs, consulta, adOpenForwardOnly, cadena(base));
        QStringList out;
        for (; !rs.EOF_(); rs.MoveNext()) {
            QStringList v;
            for (int i = 0; i < rs.fieldCount(); ++i)
                v << (rs.value(i).isValid() && !rs.value(i).isNull() ? SinNulo(rs.value(i)) : QStringLiteral("~"));
            out << v.join(QLatin1Char('|'));
        }
        return out;
    }
    void contacto(const QString &base, const QString &tabla, const QString &nif, int ndir, const QString &ape1,
                  const QString &nom, const QString &tel = QString())
    {
        EjecutarSql(QStringLiteral("INSERT INTO %1 (dir_nif,dir_ndir,dir_ape1,dir_ape2,dir_nom,dir_dom,dir_tel,dir_pob) "
                                   "VALUES (%2,%3,%4,'',%5,'Mayor','%6','Soria')")
                        .arg(tabla, bv::sqlQuote(nif), QString::number(ndir), bv::sqlQuote(ape1), bv::sqlQuote(nom), tel),
                    cadena(base));
    }
};
