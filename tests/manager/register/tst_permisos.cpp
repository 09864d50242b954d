// Permissions page of the users window on real accounting, payroll, invoicing and income-tax
// databases: marks loaded from permisos, toggled, marked by column, sorted, and saved so that
// only the user's rows of that program (and payroll regime) are replaced.
#include <QtTest>

#include <QComboBox>

#include "balloontip.h"
#include "bvlabel7.h"
#include "clock.h"
#include "controles.h"
#include "dialogs.h"
#include "frmusuarios.h"
#include "usuariostestdb.h"

namespace {

// Connection string to the named database, built from the authentication and server settings held
// in appState().
QString cadena(const QString &base)
{
    return bv::ConnectionString::build(appState().AutenSql, base, appState().NomServidor);
}

} // namespace

class TstPermisos : public QObject
{
    Q_OBJECT

    std::unique_ptr<UsuariosTestDb> db;
    std::unique_ptr<bv::ScriptedDialogs> dlg;

    void perm(const QString &emp, const QString &usu, const QString &apli, const QString &regimen,
              int deneg, int lectura)
    {
        // Inserts one permisos row into the main database. regimen is empty except for payroll,
        // and deneg and lectura are the flags the grid shows as marks in columns 2 and 3.
        EjecutarSql(QStringLiteral("INSERT INTO permisos (emp,usu,apli,regimen,deneg,lectura) VALUES "
                                   "('%1','%2','%3','%4',%5,%6)")
                        .arg(emp, usu, apli, regimen)
                        .arg(deneg)
                        .arg(lectura),
                    db->principal());
    }

    // Opens the page of a program for user 002.
    std::unique_ptr<FrmUsuarios> page(const QString &letter, const QString &user = "002")
    {
        auto f = std::make_unique<FrmUsuarios>();
        f->show();
        // A null result means the user is not in the list, so callers check it with QVERIFY before
        // using it.
        if (!selectUser(f->ListView1, user))
            return nullptr;
        f->LblPermisos->clicked();
        const int i = f->CmbApli->findText(letter, Qt::MatchStartsWith);
        // Activation is emitted only when the permissions page really opened and the program is
        // not the first entry. Otherwise the page keeps the program it opened with, as for the
        // administrator or with nothing installed.
        if (i > 0 && f->pagina() == 3) {
            f->CmbApli->setCurrentIndex(i);
            emit f->CmbApli->activated(i);
        }
        return f;
    }

    int rowOf(FrmUsuarios *f, const QString &key)
    {
        // Returns the grid row whose column 0 equals key, or -1. UpperBound(1) is the last row
        // index, so with three companies it is 2.
        for (int r = 0; r <= f->MatrizPermisos.UpperBound(1); ++r)
            if (SinNulo(f->MatrizPermisos.Value(r, 0)) == key)
                return r;
        return -1;
    }

    void doubleClick(FrmUsuarios *f, int row, int col)
    {
        // Sets the current cell before emitting dblClick, so the handler finds the cell through
        // the grid's current index.
        f->Grid->setCurrentIndex(f->Grid->model()->index(row, col));
        emit f->Grid->dblClick();
    }

    QStringList saved(const QString &where)
    {
        QStringList out;
        // Each matching permisos row becomes one string: emp, dec, cod, usu, apli, regimen, deneg
        // and lectura joined by bars. For example, "1|||002|C||1|0" is accounting company 1 denied
        // to user 002, with no declarant, code or regime.
        for (const QVariantMap &r : db->rows("SELECT emp,dec,cod,usu,apli,regimen,deneg,lectura FROM "
                                             "permisos WHERE "
                                             + where + " ORDER BY apli,regimen,emp,dec"))
            out << QStringList{SinNulo(r["emp"]), SinNulo(r["dec"]), SinNulo(r["cod"]),
                               SinNulo(r["usu"]), SinNulo(r["apli"]), SinNulo(r["regimen"]),
                               SinNulo(r["deneg"]), SinNulo(r["lectura"])}
                       .join('|');
        return out;
    }

private slots:
    void nothingInstalledSaysSo()
    {
        // With every program folder removed, nothing counts as installed, so opening the
        // permissions page only shows a message and stays on page 0. init() still runs before this
        // test, as it does before each test.
        for (const char *p : {"BvOsi", "BvFac", "BvNom", "BvRen", "BvCon"})
            QDir(db->install + "/" + p).removeRecursively();
        auto f = std::make_unique<FrmUsuarios>();
        f->show();
        QVERIFY(selectUser(f->ListView1, "002"));
        f->LblPermisos->clicked();
        QCOMPARE(dlg->texts(), QStringList{"No hay ningún programa instalado: no hay permisos que asignar."});
        QCOMPARE(f->pagina(), 0);
    }

    void init()
    {
        bv::Clock::setFixed(QDateTime(QDate(2024, 7, 5), QTime(10, 0)));
        db = std::make_unique<UsuariosTestDb>();
        dlg = std::make_unique<bv::ScriptedDialogs>();
        db->addUser("001", "Administrador", "ADMIN");
        db->addUser("002", "Ana", "ana1");
        db->installPrograms({"BvOsi", "BvFac", "BvNom", "BvRen", "BvCon"});

        // Accounting has companies 1 to 3 for C and company 1 for O, named through dircon by tax
        // id. D4 has no accounting company; it matches income-tax declarant D4.
        db->createDatabase("EmpreConta", "empreconta");
        const QString ec = cadena("EmpreConta");
        for (const auto &[cod, apli, nif] : QList<std::tuple<int, QString, QString>>{
                 {1, "C", "A1"}, {2, "C", "B2"}, {3, "C", "C3"}, {1, "O", "A1"}})
            EjecutarSql(QStringLiteral("INSERT INTO empconta (emp_cod,apli,emp_cif,ndir) VALUES (%1,'%2','%3',0)")
                            .arg(cod)
                            .arg(apli, nif),
                        ec);
        for (const auto &[nif, ape] : QList<std::pair<QString, QString>>{
                 {"A1", "Alfa"}, {"B2", "Beta"}, {"C3", "Gamma"}, {"D4", "Delta"}})
            EjecutarSql("INSERT INTO dircon (dir_nif,dir_ndir,dir_ape1,dir_ape2,dir_nom) VALUES ('" + nif
                            + "',0,'" + ape + "','','')",
                        ec);

        // Payroll has two companies under regime G and one under A. They are named in the main
        // database's direccio as "Emp" plus the tax id, which is why regime A shows "Emp C3".
        db->createDatabase("Nomina24", "nomina");
        for (const auto &[cod, reg, nif] : QList<std::tuple<QString, QString, QString>>{
                 {"1", "G", "A1"}, {"2", "G", "B2"}, {"1", "A", "C3"}})
            EjecutarSql("INSERT INTO empresas (empcod,regimen,empcif,ndir) VALUES ('" + cod + "','" + reg
                            + "','" + nif + "',0)",
                        cadena("Nomina24"));
        for (const QString &nif : {QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")})
            EjecutarSql("INSERT INTO direccio (dir_nif,dir_ndir,dir_ape1,dir_ape2,dir_nom) VALUES ('" + nif
                            + "',0,'Emp " + nif + "','','')",
                        db->principal());

        db->createDatabase("Renta23", "renta");
        // Income tax keys its rows by declarant: A1 with code 1 and D4 with code 2.
        EjecutarSql("INSERT INTO personal (dec,cod,ndir) VALUES ('A1',1,0)", cadena("Renta23"));
        EjecutarSql("INSERT INTO personal (dec,cod,ndir) VALUES ('D4',2,0)", cadena("Renta23"));

        db->createDatabase("Empresas", "empresas");
        // Invoicing companies 1 and 2.
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nom) VALUES (1,'Fac Uno')", cadena("Empresas"));
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nom) VALUES (2,'Fac Dos')", cadena("Empresas"));
    }
    void cleanup()
    {
        dlg.reset();
        db.reset();
        bv::Clock::reset();
    }

    void accountingMarksAndSave()
    {
        // Company 2 is read-only and company 3 denied. A row for program O and a row for user 003
        // are added as well; the save must leave both alone.
        perm("2", "002", "C", "", 0, 1);
        perm("3", "002", "C", "", 1, 0);
        perm("1", "002", "O", "", 1, 0);
        perm("1", "003", "C", "", 1, 0);
        auto f = page("C");
        QVERIFY(f);
        QCOMPARE(f->pagina(), 3);
        QCOMPARE(f->Lblnomusu1->text(), QStringLiteral("Ana"));
        QCOMPARE(appState().LetraAplicacion, QStringLiteral("C"));
        // Accounting shows the read-only column and no regime box, and its three companies give
        // three rows.
        QVERIFY(!f->txtRegimen->isVisible());
        QVERIFY(!f->Grid->isColumnHidden(3));
        QCOMPARE(f->Grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Solo Lectura"));
        QCOMPARE(f->MatrizPermisos.UpperBound(1), 2);
        const int r1 = rowOf(f.get(), "1"), r2 = rowOf(f.get(), "2"), r3 = rowOf(f.get(), "3");
        QCOMPARE(f->MatrizPermisos.Value(r1, 1).toString().trimmed(), QStringLiteral("Alfa"));
        // No row: no mark at all.
        QVERIFY(!f->MatrizPermisos.Value(r1, 2).isValid() || f->MatrizPermisos.Value(r1, 2).isNull());
        QVERIFY(FrmUsuarios::marcado(f->MatrizPermisos.Value(r2, 3)));
        QVERIFY(FrmUsuarios::marcado(f->MatrizPermisos.Value(r3, 2)));

        // Marks deny on company 1 and clears it on company 3, which then has no mark at all.
        doubleClick(f.get(), r1, 2);
        QVERIFY(f->Cambios);
        QVERIFY(FrmUsuarios::marcado(f->MatrizPermisos.Value(r1, 2)));
        doubleClick(f.get(), r3, 2);
        QVERIFY(!FrmUsuarios::marcado(f->MatrizPermisos.Value(r3, 2)));
        // Neither the name nor the code column toggles.
        doubleClick(f.get(), r3, 1);
        QVERIFY(!FrmUsuarios::marcado(f->MatrizPermisos.Value(r3, 2)));

        // The save replaces only user 002's C rows. Company 1 is written denied and company 2
        // read-only; company 3 has no mark and is dropped. The O row and user 003's row stay as
        // they were.
        f->Cmdgra->click();
        QCOMPARE(f->pagina(), 0);
        QCOMPARE(saved("usu = '002'"),
                 (QStringList{"1|||002|C||1|0", "2|||002|C||0|1", "1|||002|O||1|0"}));
        QCOMPARE(saved("usu = '003'"), QStringList{"1|||003|C||1|0"});
    }

    void payrollRegime()
    {
        // Payroll opens on regime G with two companies, hides the read-only column and shows the
        // regime box.
        perm("1", "002", "N", "G", 1, 0);
        perm("1", "002", "N", "A", 1, 0);
        auto f = page("N");
        QVERIFY(f);
        QVERIFY(f->txtRegimen->isVisible());
        QVERIFY(f->Grid->isColumnHidden(3));
        QCOMPARE(f->txtRegimen->text(), QStringLiteral("G"));
        QCOMPARE(f->MatrizPermisos.UpperBound(1), 1);

        // Enter in the regime box reloads the grid for A, which holds only company 1 of that
        // regime, tax id C3.
        f->txtRegimen->setText("A");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(f->txtRegimen, &enter);
        QCOMPARE(f->MatrizPermisos.UpperBound(1), 0);
        QCOMPARE(f->MatrizPermisos.Value(0, 1).toString().trimmed(), QStringLiteral("Emp C3"));
        // The double click clears the existing deny mark, so saving regime A leaves it no rows.
        doubleClick(f.get(), 0, 2);
        f->Cmdgra->click();
        // Regime A lost its only row; regime G is untouched.
        QCOMPARE(saved("usu = '002'"), QStringList{"1|||002|N|G|1|0"});
    }

    void regimeResetBeforeLoad()
    {
        // A second opening starts on regime G in the box and in the grid alike.
        auto f = page("N");
        QVERIFY(f);
        f->txtRegimen->setText("A");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(f->txtRegimen, &enter);
        f->Cmdvol->click();
        QVERIFY(selectUser(f->ListView1, "002"));
        f->LblPermisos->clicked();
        const int i = f->CmbApli->findText("N", Qt::MatchStartsWith);
        f->CmbApli->setCurrentIndex(i);
        emit f->CmbApli->activated(i);
        QCOMPARE(f->txtRegimen->text(), QStringLiteral("G"));
        QCOMPARE(f->MatrizPermisos.UpperBound(1), 1);
    }

    void failedSaveKeepsRows()
    {
        auto f = page("N");
        QVERIFY(f);
        doubleClick(f.get(), 0, 2);
        // The table loses a column the save writes: its INSERT fails after the DELETE ran.
        EjecutarSql("DROP TABLE permisos", db->principal());
        EjecutarSql("CREATE TABLE permisos (emp nvarchar(10), usu nvarchar(3), apli nvarchar(1), "
                    "regimen nvarchar(1), deneg int)",
                    db->principal());
        EjecutarSql("INSERT INTO permisos (emp,usu,apli,regimen,deneg) VALUES ('2','002','N','G',1)",
                    db->principal());
        f->Cmdgra->click();
        QCOMPARE(dlg->messages.size(), 1);
        QCOMPARE(f->pagina(), 3);
        QVERIFY(FrmUsuarios::marcado(f->MatrizPermisos.Value(0, 2)));
        QCOMPARE(db->rows("SELECT emp FROM permisos WHERE usu = '002'").size(), 1);
    }

    void invoicingKeepsReadOnly()
    {
        // Invoicing hides the read-only column, yet company 2's read-only row is written back with
        // lectura 1 beside the new deny on company 1.
        perm("2", "002", "F", "", 0, 1);
        auto f = page("F");
        QVERIFY(f);
        QVERIFY(f->Grid->isColumnHidden(3));
        doubleClick(f.get(), rowOf(f.get(), "1"), 2);
        f->Cmdgra->click();
        QCOMPARE(saved("usu = '002'"), (QStringList{"1|||002|F||1|0", "2|||002|F||0|1"}));
    }

    void incomeTax()
    {
        auto f = page("R");
        QVERIFY(f);
        // Income tax keys its rows by declarant and puts Denegar in column 3 instead of Solo
        // Lectura.
        QCOMPARE(f->Grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Declarante"));
        QCOMPARE(f->Grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Denegar"));
        const int r = rowOf(f.get(), "D4");
        // The name column toggles "Denegar" too.
        doubleClick(f.get(), r, 2);
        QVERIFY(FrmUsuarios::marcado(f->MatrizPermisos.Value(r, 3)));
        // Whole column: no question for income tax.
        f->CmdDesmar->click();
        QVERIFY(dlg->messages.isEmpty());
        QVERIFY(!FrmUsuarios::marcado(f->MatrizPermisos.Value(r, 3)));
        doubleClick(f.get(), r, 3);
        // Saved with an empty emp, declarant D4 and its code 2.
        f->Cmdgra->click();
        QCOMPARE(saved("usu = '002'"), QStringList{"|D4|2|002|R||1|0"});
        // Loaded back with its mark.
        f = page("R");
        QVERIFY(FrmUsuarios::marcado(f->MatrizPermisos.Value(rowOf(f.get(), "D4"), 3)));
    }

    void markColumn_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("column");
        // Answer 1 marks the Denegar column, 2 marks the Solo lectura column and 3 cancels; column
        // -1 means no column gets marked.
        QTest::newRow("Denegar") << 1 << 2;
        QTest::newRow("Solo lectura") << 2 << 3;
        QTest::newRow("Cancelar") << 3 << -1;
    }
    void markColumn()
    {
        QFETCH(int, answer);
        QFETCH(int, column);
        auto f = page("C");
        QVERIFY(f);
        dlg->messageAnswers = {answer};
        f->CmdMarca->click();
        QCOMPARE(dlg->messages.size(), 1);
        QCOMPARE(dlg->messages[0].prompt, QStringLiteral("¿Desea realizar la operación sobre la columna?"));
        QCOMPARE(dlg->messages[0].btn3, QStringLiteral("&Cancelar"));
        // Each of the three rows is checked in both mark columns, and Cambios is set only when a
        // column was marked.
        for (int r = 0; r <= 2; ++r)
            for (int c : {2, 3})
                QCOMPARE(FrmUsuarios::marcado(f->MatrizPermisos.Value(r, c)), c == column);
        QCOMPARE(f->Cambios, column >= 0);
    }

    void sortByHeader()
    {
        auto f = page("C");
        QVERIFY(f);
        // One click on the code header brings company 3 to the top. One click on the name header
        // puts Alfa, company 1, first, and a second click reverses that order so Gamma leads.
        emit f->Grid->headClick(0);
        QCOMPARE(SinNulo(f->MatrizPermisos.Value(0, 0)), QStringLiteral("3"));
        emit f->Grid->headClick(1);
        QCOMPARE(SinNulo(f->MatrizPermisos.Value(0, 0)), QStringLiteral("1"));
        emit f->Grid->headClick(1);
        QCOMPARE(SinNulo(f->MatrizPermisos.Value(0, 1)).trimmed(), QStringLiteral("Gamma"));
    }

    void backWithChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rows");
        QTest::newRow("save") << 6 << 1;
        QTest::newRow("drop") << 7 << 0;
    }
    void backWithChanges()
    {
        QFETCH(int, answer);
        QFETCH(int, rows);
        auto f = page("C");
        QVERIFY(f);
        f->Cmdvol->click();  // nothing changed: no question
        QVERIFY(dlg->messages.isEmpty());
        QCOMPARE(f->pagina(), 0);
        QVERIFY(selectUser(f->ListView1, "002"));
        f->LblPermisos->clicked();
        // After a change, leaving asks whether to save. The answer of the "save" row writes one
        // row and that of the "drop" row writes none; both return to page 0.
        doubleClick(f.get(), 0, 2);
        dlg->messageAnswers = {answer};
        f->Cmdvol->click();
        QCOMPARE(dlg->texts(), QStringList{QStringLiteral("Realizó cambios en los permisos para el usuario"
                                                          "\r\n\r\n¿ Desea Guardar estos cambios ?")});
        QCOMPARE(dlg->messages[0].flags, 36);
        QCOMPARE(f->pagina(), 0);
        QCOMPARE(saved("usu = '002'").size(), rows);
    }

    // A row reached with the keyboard is current without being selected: it is the user.
    void focusedRowIsTheUser_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("selected") << true;
        QTest::newRow("focused only") << false;
    }
    void focusedRowIsTheUser()
    {
        QFETCH(bool, selected);
        auto f = std::make_unique<FrmUsuarios>();
        f->show();
        QTreeWidgetItem *ana = nullptr;
        for (int i = 0; i < f->ListView1->topLevelItemCount(); ++i)
            if (f->ListView1->topLevelItem(i)->text(1) == "002")
                ana = f->ListView1->topLevelItem(i);
        QVERIFY(ana);
        f->ListView1->clearSelection();
        // NoUpdate makes the item current without selecting it. Either way the page must open for
        // Ana with no message.
        f->ListView1->setCurrentItem(ana, 0, selected ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
        QCOMPARE(f->ListView1->selectedItems().isEmpty(), !selected);
        f->LblPermisos->clicked();
        QVERIFY2(dlg->texts().isEmpty(), qPrintable(dlg->texts().join("; ")));
        QCOMPARE(f->pagina(), 3);
        QCOMPARE(f->Lblnomusu1->text(), QStringLiteral("Ana"));
    }

    void administratorRefused()
    {
        // The administrator is refused with a message and the page never opens. page() still
        // returns the window because the user was found.
        auto f = page("C", "001");
        QVERIFY(f);
        QCOMPARE(dlg->texts(), QStringList{QStringLiteral("El Usuario administrador no es configurable")});
        QCOMPARE(f->pagina(), 0);
    }

    void noProgramInstalled()
    {
        for (const char *p : {"BvOsi", "BvFac", "BvNom", "BvRen", "BvCon"})
            QDir(db->install + "/" + p).removeRecursively();
        // With nothing installed the program box is empty and the page stays at 0. page() skips
        // activation because findText gives -1.
        auto f = page("C");
        QVERIFY(f);
        QCOMPARE(f->CmbApli->count(), 0);
        QCOMPARE(f->pagina(), 0);
    }

    void escapeClosesWithoutQuestion()
    {
        auto f = page("C");
        QVERIFY(f);
        doubleClick(f.get(), 0, 2);
        // Escape on the grid hides the window at once: no question is asked and the pending mark
        // is not saved.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(f->Grid, &esc);
        QVERIFY(!f->isVisible());
        QVERIFY(dlg->messages.isEmpty());
        QVERIFY(saved("usu = '002'").isEmpty());
    }
};

QTEST_MAIN(TstPermisos)
#include "tst_permisos.moc"
