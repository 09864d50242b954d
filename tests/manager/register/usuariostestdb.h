/*
 * Gives each users-window test a database named brivane, built from the brivane schema script, on
 * top of the base fixture's embedded instance. The base constructor runs first and builds the
 * connection strings, so every helper here can use the main connection from the shared app state.
 * addUser writes rows through that connection, and rows and user read them back through it.
 */
#pragma once
// An embedded instance with the main database, the installed programs' folders and helpers
// to add users and read rows back, for the users window's tests.

#include <QDir>
#include <QTreeWidget>

#include "../shell/shelltestdb.h"
#include "scrambler.h"
#include "shelldb.h"

struct UsuariosTestDb : ShellTestDb
{
    UsuariosTestDb()
    {
        // Runs only after the base constructor has set up the master connection that the create
        // statement uses.
        createDatabase(QStringLiteral("brivane"), QStringLiteral("brivane"));
    }

    QString principal() const { return appState().Conexiones.Principal; }

    void installPrograms(const QStringList &folders)
    {
        // mkpath also makes missing parents and accepts folders that already exist, so names
        // listed twice do no harm.
        for (const QString &f : folders)
            QDir().mkpath(install + QLatin1Char('/') + f);
    }

    void addUser(const QString &usu, const QString &nom, const QString &pass,
                 const QString &caduca = QStringLiteral("NULL"), int bloqueo = 0)
    {
        // A non-empty password is upper-cased before Codificar, so "ana1" is stored as the
        // encoding of "ANA1". An empty password is stored as an empty SQL string.
        const QString p = pass.isEmpty() ? QStringLiteral("''") : bv::sqlQuote(Codificar(pass.toUpper()));
        // caduca goes into the SQL unquoted, so callers pass a literal such as NULL or
        // '15/03/2026' with its quotes. The second arg fills only %5.
        EjecutarSql(QStringLiteral("INSERT INTO usuarios (usu, nom, pass, caduca, mostrar, bloqueo, copias) "
                                   "VALUES (%1, %2, %3, %4, 1, %5, 0)")
                        .arg(bv::sqlQuote(usu), bv::sqlQuote(nom), p, caduca)
                        .arg(bloqueo),
                    principal());
    }

    QList<QVariantMap> rows(const QString &sql) const
    {
        return bv::shelldb::rows(sql, principal());
    }

    QVariantMap user(const QString &usu) const
    {
        const auto r = rows(QStringLiteral("SELECT usu,nom,pass,caduca,mostrar,bloqueo,copias FROM "
                                           "usuarios WHERE usu = ")
                            + bv::sqlQuote(usu));
        // An unknown code gives an empty map, not an error.
        return r.isEmpty() ? QVariantMap() : r.first();
    }
};

// Selects the row of a user code in the users list.
inline bool selectUser(QTreeWidget *list, const QString &code)
{
    // Matches on column 1's text and stops at the first match; with no match the selection is left
    // as it was.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(1) == code) {
            list->setCurrentItem(list->topLevelItem(i));
            list->topLevelItem(i)->setSelected(true);
            return true;
        }
    return false;
}
