// The company register window: load and buttons, sorting, adding, changing, deleting, the
// refresh of one row, the cell styles, Escape, and program starts by double click.
#include <QtTest>

#include "dovode.h"
#include "controles.h"
#include "empresas.h"
#include "empresastestdb.h"
#include "ficini.h"
#include "frmempresas.h"

#include <QToolButton>

#include "standinrecord.h"

using bv::test::recordedLine;

// Each test starts from a fresh EmpresasTestDb made in init and dropped in cleanup. The window is
// driven through its public members (Dat, Grid, Dovode, FraDat and the edit boxes) and through its
// handlers, which some tests call directly.
class TstFrmEmpresas : public QObject
{
    Q_OBJECT

    std::unique_ptr<EmpresasTestDb> t;
    // Path of a file in the test's temporary directory where a program started from the window
    // writes its argument line. init exports it as BV_STANDIN_OUT, and recordedLine reads it back.
    QString out;

    // Name of the main connection held in appState; every SQL statement these tests run goes
    // through it.
    QString P() const { return appState().Conexiones.Principal; }
    // Reads the empresas table ordered by code, one string per row. The expectations below read
    // each row as the chosen columns joined by '|', with '~' where a column is null, as in
    // "1|A|~|~".
    QStringList registro(const QString &cols = QStringLiteral("emp_cod,emp_nif,emp_ndir,emp_con"))
    {
        return EmpresasTestDb::filas(QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM empresas order by emp_cod"));
    }
    // With WA_DeleteOnClose off, an Escape that closes the window only hides it, so the unique_ptr
    // stays the one owner that deletes it.
    std::unique_ptr<FrmEmpresas> abrir()
    {
        auto w = std::make_unique<FrmEmpresas>();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        return w;
    }
    // Makes a cell current (row by register code).
    void situar(FrmEmpresas *w, int codigo, int columna)
    {
        // Rows are matched by comparing emp_cod as text after SinNulo, so the code is found
        // whatever the current sort; the given column is then made current on that row.
        for (int r = 0; r < w->Dat->recordCount(); ++r)
            if (SinNulo(w->Dat->value(r, "emp_cod")) == QString::number(codigo)) {
                w->Grid->setCurrentIndex(w->Dat->index(r, columna));
                return;
            }
        // Reached only when no row has the code; QFAIL ends this helper and marks the test failed.
        QFAIL("no such row");
    }
    // Puts the recording program at the given path under the installation directory, so a launch
    // of that path from the window writes its argument line to out.
    void colocar(const QString &relativo) { QVERIFY(bv::test::placeStandin(t->db->install + QLatin1Char('/') + relativo)); }

private slots:
    // BV_STANDIN_OUT is set before any window opens, so each program started in the test writes
    // into this test's own temporary directory.
    void init()
    {
        t = std::make_unique<EmpresasTestDb>();
        out = t->db->tmp.path() + "/args.bin";
        qputenv("BV_STANDIN_OUT", out.toUtf8());
    }
    void cleanup() { t.reset(); }

    // Starting with the table dropped shows that loading creates it again, down to the baja_fac
    // column. With no rows, loading and adding are enabled, the four row-bound buttons are not,
    // and the detail frame stays hidden.
    void loadCreatesTableAndSetsButtons()
    {
        EjecutarSql("DROP TABLE empresas", P());
        auto w = abrir();
        QVERIFY(ExisteCampo("empresas", "baja_fac", P()));
        QCOMPARE(w->windowTitle(), QString("Empresas"));
        QCOMPARE(w->Dat->recordCount(), 0);
        QVERIFY(w->Grid->isEnabled());
        QCOMPARE(w->Grid->columnCaption(4), QString("Factur."));
        // The code column is marked "A" on load, so the list starts ascending by code.
        QCOMPARE(w->Grid->sortMark(0), QString("A"));
        QVERIFY(w->Dovode->isButtonEnabled(DovodeBar::Cargar));
        QVERIFY(w->Dovode->isButtonEnabled(DovodeBar::Anadir));
        for (int b : {DovodeBar::Borrar, DovodeBar::Modificar, DovodeBar::Actualizar, DovodeBar::Grabar})
            QVERIFY(!w->Dovode->isButtonEnabled(b));
        QVERIFY(w->FraDat->isHidden());
    }

    // User "002" is not the 001 Administrador that the launch tests run as. With one row loaded,
    // none of the five buttons that load or change rows is enabled.
    void otherUsersButtons()
    {
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_con) VALUES (1,'X',1)", P());
        appState().CodUsu = "002";
        auto w = abrir();
        QCOMPARE(w->Dat->recordCount(), 1);
        for (int b : {DovodeBar::Anadir, DovodeBar::Cargar, DovodeBar::Borrar, DovodeBar::Modificar, DovodeBar::Actualizar})
            QVERIFY(!w->Dovode->isButtonEnabled(b));
    }

    // Contacts BETA and ALFA are joined to companies 1 and 2 through their NIF and address number
    // 0. Clicks on the name heading sort ascending, then descending, and the mark leaves the code
    // column.
    void headerClicksAlternate()
    {
        t->contacto("Brivane", "direccio", "A", 0, "BETA", "");
        t->contacto("Brivane", "direccio", "B", 0, "ALFA", "");
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir) VALUES (1,'A',0)", P());
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir) VALUES (2,'B',0)", P());
        auto w = abrir();
        QCOMPARE(SinNulo(w->Dat->value(0, "emp_cod")), QString("1"));
        // The heading signal is emitted directly, as a header click would emit it; the window's
        // handler then sorts Dat.
        emit w->Grid->headClick(2);
        // Names come back with two trailing blanks, so the comparisons keep them.
        QCOMPARE(SinNulo(w->Dat->value(0, "dir_raz")), QString("ALFA  "));
        emit w->Grid->headClick(2);
        QCOMPARE(SinNulo(w->Dat->value(0, "dir_raz")), QString("BETA  "));
        QCOMPARE(w->Grid->sortMark(2), QString("D"));
        QCOMPARE(w->Grid->sortMark(0), QString());
        // the detail frame follows the current row
        w->Grid->setCurrentIndex(w->Dat->index(1, 0));
        // After the descending sort, row 1 is ALFA, company 2; both labels carry a leading blank
        // before the value.
        QCOMPARE(w->Lblnom->text(), QString(" ALFA  "));
        QCOMPARE(w->LblCod->text(), QString(" 2"));
    }

    // The grid is wider than its columns: the name column takes the rest, so a long company
    // name shows whole.
    void longNameShowsWhole()
    {
        // The contact's name is given in two parts; dir_raz must start with the first one.
        t->contacto("Brivane", "direccio", "A", 0, "ASESORIA FISCAL Y LABORAL", "DEL NORTE SL");
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir) VALUES (1,'A',0)", P());
        auto w = abrir();
        const QString nombre = SinNulo(w->Dat->value(0, "dir_raz"));
        QVERIFY(nombre.startsWith("ASESORIA"));
        // Width of the trimmed name in the grid's font; the name column must hold it with 8 pixels
        // to spare.
        const int texto = w->Grid->fontMetrics().horizontalAdvance(nombre.trimmed());
        QVERIFY2(texto + 8 <= w->Grid->columnWidth(2), qPrintable(QString::number(w->Grid->columnWidth(2))));
        int total = 0;
        // The 11 columns together must fit inside the viewport, so widening the name column does
        // not push the others past the visible area.
        for (int c = 0; c < 11; ++c)
            total += w->Grid->columnWidth(c);
        QVERIFY(total <= w->Grid->viewport()->width());
    }

    // Codes 1 to 5 are taken, so adding proposes 6. While the frame is open, the grid is disabled
    // and Grabar is enabled.
    void addProposesFirstFreeCodeAndCompletesNif()
    {
        for (int i : {1, 2, 3, 4, 5})
            EjecutarSql(QStringLiteral("INSERT INTO empresas (emp_cod,emp_nif) VALUES (%1,'N%1')").arg(i), P());
        auto w = abrir();
        // From here on, the message boxes the window raises are recorded and answered in turn from
        // messageAnswers.
        bv::ScriptedDialogs dialogs;
        w->Dovode->clickButton(DovodeBar::Anadir);
        QVERIFY(!w->FraDat->isHidden());
        QCOMPARE(w->TxtCod->text(), QString("6"));
        QVERIFY(w->Dovode->isButtonEnabled(DovodeBar::Grabar));
        QVERIFY(!w->Grid->isEnabled());
        // a used code is refused on saving
        w->TxtCod->setText("3");
        // Eight digits without a letter: the save completes the NIF to 12345678Z, as the stored
        // row shows.
        w->Tnif->setText("12345678");
        // Code 3 already exists, so this save is refused with one message and the frame stays open
        // for correction.
        w->Dovode->clickButton(DovodeBar::Grabar);
        QCOMPARE(dialogs.texts(), QStringList({"El código indicado no está disponible"}));
        w->TxtCod->setText("6");
        w->Dovode->clickButton(DovodeBar::Grabar);
        // The new row also gets emp_ren 'N' without it being typed.
        QCOMPARE(registro("emp_cod,emp_nif,emp_ren").last(), QString("6|12345678Z|N"));
        QVERIFY(w->FraDat->isHidden());
        QVERIFY(w->Grid->isEnabled());
    }

    // After each save the list is by code, ascending, and the code heading shows it so.
    void savesLeaveTheCodeHeadingAscending()
    {
        // The table is empty, so the two saves take codes 1 and 2; after each one, row 0 holds
        // code 1.
        auto w = abrir();
        bv::ScriptedDialogs dialogs;
        // Both NIFs are valid, so no prompt is raised and the dialog list must stay empty.
        for (const char *nif : {"12345678Z", "B12345674"}) {
            w->Dovode->clickButton(DovodeBar::Anadir);
            w->Tnif->setText(QString::fromLatin1(nif));
            w->Dovode->clickButton(DovodeBar::Grabar);
            QVERIFY(w->FraDat->isHidden());
            QCOMPARE(w->Grid->sortMark(0), QString("A"));
            QCOMPARE(w->Grid->headPicture(0), 18);  // arrow up
            QCOMPARE(SinNulo(w->Dat->value(0, "emp_cod")), QString("1"));
        }
        QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join("; ")));
    }

    void codeCheckWithTableGone()
    {
        // Leaving the code box checks the code on the database: a failure is shown, and the
        // window goes on.
        auto w = abrir();
        bv::ScriptedDialogs dialogs;
        w->Dovode->clickButton(DovodeBar::Anadir);
        QVERIFY(!w->FraDat->isHidden());
        w->TxtCod->setText("8");
        // Dropping the table after the code is typed makes the check that runs on leaving the box
        // fail on the database.
        EjecutarSql("DROP TABLE empresas", P());
        QFocusEvent salida(QEvent::FocusOut, Qt::TabFocusReason);
        // A focus-out event sent straight to the box runs the check without moving focus anywhere
        // else.
        QCoreApplication::sendEvent(w->TxtCod, &salida);
        QCOMPARE(dialogs.messages.size(), 1);
        // Exactly one message, with flags 16 and naming the empresas table; the edit frame stays
        // open afterwards.
        QCOMPARE(dialogs.messages[0].flags, 16);
        QVERIFY(dialogs.messages[0].prompt.contains("empresas", Qt::CaseInsensitive));
        QVERIFY(!w->FraDat->isHidden());
    }

    void wrongCifAskedTwiceOnEnter()
    {
        auto w = abrir();
        bv::ScriptedDialogs dialogs;
        // Both prompts get answer 6, which these tests use as yes. The invalid B12345675 is then
        // saved as typed, under the first free code 1.
        dialogs.messageAnswers = {6, 6};
        w->Dovode->clickButton(DovodeBar::Anadir);
        w->Tnif->setText("B12345675");
        // Return in the NIF box saves, and the wrong NIF is questioned twice before the row is
        // written.
        QTest::keyClick(w->Tnif, Qt::Key_Return);
        QCOMPARE(dialogs.texts(), QStringList({"Nif erróneo. ¿ Desea Continuar ?", "Nif erróneo. ¿ Desea Continuar ?"}));
        QCOMPARE(registro("emp_cod,emp_nif"), QStringList({"1|B12345675"}));
        // an empty NIF is refused
        dialogs.clear();
        // Adding again and saving with the NIF box left empty gives only the refusal checked
        // below.
        w->Dovode->clickButton(DovodeBar::Anadir);
        w->Dovode->clickButton(DovodeBar::Grabar);
        QCOMPARE(dialogs.texts(), QStringList({"Debe indicar un Nif"}));
    }

    void noFreeCode()
    {
        {
            // All 9999 codes, 1 to 9999, go in as one transaction committed before the window
            // opens. With every code taken, adding finds none and the frame stays hidden.
            bv::db::Transaction tr(P());
            for (int i = 1; i <= 9999; ++i)
                EjecutarSql(QStringLiteral("INSERT INTO empresas (emp_cod) VALUES (%1)").arg(i), P());
            tr.commit();
        }
        auto w = abrir();
        bv::ScriptedDialogs dialogs;
        w->Dovode->clickButton(DovodeBar::Anadir);
        QCOMPARE(dialogs.texts(), QStringList({"No hay códigos disponibles "}));
        QVERIFY(w->FraDat->isHidden());
    }

    void changeKeepsCodeAndDeclinedCheckKeepsRow()
    {
        // Two contacts share the NIF 22222222J, with address numbers 4 and 2. Company 8 starts
        // with another NIF, address 1 and accounting code 3.
        t->contacto("Brivane", "direccio", "22222222J", 4, "RUIZ", "LUIS");
        t->contacto("Brivane", "direccio", "22222222J", 2, "RUIZ", "LUIS");
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_con) VALUES (8,'11111111H',1,3)", P());
        auto w = abrir();
        bv::ScriptedDialogs dialogs;
        situar(w.get(), 8, 0);
        // Space on the current row opens the change. The NIF box holds the stored NIF, and the
        // code box is disabled so the code cannot be changed.
        QTest::keyClick(w->Grid, Qt::Key_Space);
        QVERIFY(!w->FraDat->isHidden());
        QVERIFY(!w->TxtCod->isEnabled());
        QCOMPARE(w->Tnif->text(), QString("11111111H"));
        // a wrong NIF declined: nothing saved, nothing lost
        dialogs.messageAnswers = {7};
        w->Tnif->setText("B1");
        w->Dovode->clickButton(DovodeBar::Grabar);
        QCOMPARE(registro(), QStringList({"8|11111111H|1|3"}));
        w->Tnif->setText("22222222J");
        // Saving the shared NIF takes address number 2, the lower of its two contacts. emp_con,
        // which was 3, is left null by this save.
        w->Dovode->clickButton(DovodeBar::Grabar);
        // the lowest address number of the NIF's contacts; codes looked up again
        QCOMPARE(registro(), QStringList({"8|22222222J|2|~"}));
    }

    void deleteRows_data()
    {
        // Answer 1 deletes the current row, 2 deletes every row and 3 deletes nothing. Row 2 is
        // made current below, so "current" leaves only row 1.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("current") << 1 << QStringList({"1|A|~|~"});
        QTest::newRow("all") << 2 << QStringList();
        QTest::newRow("cancel") << 3 << QStringList({"1|A|~|~", "2|B|~|~"});
    }
    void deleteRows()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, left);
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif) VALUES (1,'A')", P());
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif) VALUES (2,'B')", P());
        auto w = abrir();
        bv::ScriptedDialogs dialogs;
        dialogs.messageAnswers = {answer};
        situar(w.get(), 2, 1);
        QTest::keyClick(w->Grid, Qt::Key_Delete);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].prompt, QString("¿Desea borrar el apunte actual o todos?"));
        QCOMPARE(dialogs.messages[0].btn2, QString("&Todos"));
        QCOMPARE(registro(), left);
        QCOMPARE(w->Dat->recordCount(), left.size());
    }

    // A user other than the administrator reaches no change, whatever the path: keys in the
    // grid, a double click, or the toolbar's handler called with its button hidden.
    void otherUserChangesNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("Delete, all") << "delete";
        QTest::newRow("Space on a row") << "space";
        QTest::newRow("Enter on a row") << "enter";
        QTest::newRow("double click on the code") << "dblclick";
        QTest::newRow("add") << "add";
        QTest::newRow("modify") << "modify";
        QTest::newRow("refresh, all") << "refresh";
        QTest::newRow("reload") << "load";
        QTest::newRow("save") << "save";
    }
    void otherUserChangesNothing()
    {
        QFETCH(QString, path);
        // The rows are set up so that refresh, change and save would each find something to write;
        // antes keeps the table as it was, for the final comparison.
        t->instalar({5});
        t->crear("EmpreConta", "empreconta");
        t->sql("EmpreConta", {"INSERT INTO empconta (emp_cod,apli,emp_cif) VALUES (7,'C','B12345674')"});
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_con) VALUES (1,'B12345674',0,3)", P());
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_con) VALUES (2,'22222222J',0,4)", P());
        const QStringList antes = registro();
        appState().CodUsu = "002";
        auto w = abrir();
        bv::ScriptedDialogs dialogs;
        dialogs.messageAnswers = {2, 6, 6, 6};  // "&Todos", then yes to anything asked
        // Company 1 is made current, so every path has a row to act on.
        situar(w.get(), 1, 0);
        if (path == "delete") {
            QTest::keyClick(w->Grid, Qt::Key_Delete);
        } else if (path == "space") {
            QTest::keyClick(w->Grid, Qt::Key_Space);
        } else if (path == "enter") {
            QTest::keyClick(w->Grid, Qt::Key_Return);
        } else if (path == "dblclick") {
            // The double-click handler is called directly, as the grid would call it.
            w->Grid_DblClick();
        } else if (path == "save") {
            // Saving is reached by showing the frame by hand and calling the toolbar handler with
            // code 1 and a new valid NIF; the row must still keep its old NIF.
            w->FraDat->show();
            w->TxtCod->setText("1");
            w->Tnif->setText("33333333P");
            w->Dovode_Click(DovodeBar::Grabar);
        } else {
            // The remaining paths call the toolbar handler with a button this user has disabled;
            // "load" falls through to Cargar.
            const int boton = path == "add"       ? DovodeBar::Anadir
                              : path == "modify"  ? DovodeBar::Modificar
                              : path == "refresh" ? DovodeBar::Actualizar
                                                  : DovodeBar::Cargar;
            w->Dovode_Click(boton);
        }
        // The save path showed the frame itself, so only the other paths check that it stayed
        // hidden.
        if (path != "save")
            QVERIFY(w->FraDat->isHidden());
        // Not one message may appear on any path: the refusal is silent, and the table must still
        // equal antes.
        QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join("; ")));
        QCOMPARE(registro(), antes);
    }

    void refreshOneRow()
    {
        // The accounting table lists code 7 for NIF B12345674. Company 30 has that NIF with code
        // 1, and company 31 has the short NIF B1.
        t->instalar({5});
        t->crear("EmpreConta", "empreconta");
        t->sql("EmpreConta", {"INSERT INTO empconta (emp_cod,apli,emp_cif) VALUES (7,'C','B12345674')"});
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_con) VALUES (30,'B12345674',0,1)", P());
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_con) VALUES (31,'B1',0,1)", P());
        auto w = abrir();
        bv::ScriptedDialogs dialogs;
        // With answer 1, only the current row is refreshed: company 30 takes code 7 from the
        // accounting table, and company 31 is untouched.
        dialogs.messageAnswers = {1};
        situar(w.get(), 30, 0);
        w->Dovode->clickButton(DovodeBar::Actualizar);
        QCOMPARE(registro(), QStringList({"30|B12345674|0|7", "31|B1|0|1"}));
        QVERIFY(w->FraDat->isHidden());
        // a NIF the user declines to keep: the row stays as it was
        dialogs.clear();
        // Answer 1 again picks the current row, then 7 declines the wrong-NIF prompt that B1
        // raises. The row keeps code 1 and the frame stays hidden.
        dialogs.messageAnswers = {1, 7};
        situar(w.get(), 31, 0);
        w->Dovode->clickButton(DovodeBar::Actualizar);
        QCOMPARE(dialogs.texts().last(), QString("Nif erróneo. ¿ Desea Continuar ?"));
        QCOMPARE(registro(), QStringList({"30|B12345674|0|7", "31|B1|0|1"}));
        QVERIFY(w->FraDat->isHidden());
    }

    void withdrawnCellsStyled()
    {
        // baja_M 'S' gives column 7 (m) the colorPar background, while column 8 (t), with baja_T
        // 'N', gets no background. Both columns still show their values.
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,m,t,baja_M,baja_T) VALUES (1,'A','3','4','S','N')", P());
        auto w = abrir();
        QCOMPARE(w->Dat->index(0, 7).data(Qt::BackgroundRole).value<QColor>(), bv::EmpresasDatos::colorPar());
        QVERIFY(!w->Dat->index(0, 8).data(Qt::BackgroundRole).isValid());
        QCOMPARE(w->Dat->index(0, 7).data().toString(), QString("3"));
        QCOMPARE(w->Dat->index(0, 8).data().toString(), QString("4"));
    }

    void filterBarNarrowsTheList()
    {
        // The companies have NIFs A1 and B2, names BETA and ALFA, and accounting codes 5 and 6, so
        // each filter below matches only company 2.
        t->contacto("Brivane", "direccio", "A1", 0, "BETA", "");
        t->contacto("Brivane", "direccio", "B2", 0, "ALFA", "");
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_con) VALUES (1,'A1',0,5)", P());
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_ndir,emp_con) VALUES (2,'B2',0,6)", P());
        auto w = abrir();
        bv::ScriptedDialogs dialogs;
        w->Dovode->clickButton(DovodeBar::Filtrar);
        QVERIFY(w->Grid->filterBar());
        // The tests filter on NIF "B", name "ALF" and column 10 "6" in turn. QuitarFiltroEmpresas
        // brings back both rows, and Filtrar is clicked again before the next column.
        for (int col : {1, 2, 10}) {
            w->Grid->setFilterText(col, col == 1 ? "B" : col == 2 ? "ALF" : "6");
            emit w->Grid->filterChange(col);
            QCOMPARE(w->Dat->recordCount(), 1);
            QCOMPARE(SinNulo(w->Dat->value(0, "emp_cod")), QString("2"));
            w->QuitarFiltroEmpresas();
            QCOMPARE(w->Dat->recordCount(), 2);
            w->Dovode->clickButton(DovodeBar::Filtrar);
        }
        QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join("; ")));
    }

    void escapeLeavesEditThenFilterThenWindow()
    {
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif) VALUES (1,'A')", P());
        auto w = abrir();
        w->Dovode->clickButton(DovodeBar::Anadir);
        // Each Escape, sent as a key release, undoes one level: the open add is dropped without
        // writing a row, then the filter bar closes, and only the third hides the window.
        QTest::keyRelease(w.get(), Qt::Key_Escape);
        QVERIFY(w->FraDat->isHidden());
        QCOMPARE(registro("emp_cod"), QStringList({"1"}));
        w->Dovode->clickButton(DovodeBar::Filtrar);
        QVERIFY(w->Grid->filterBar());
        QTest::keyRelease(w.get(), Qt::Key_Escape);
        QVERIFY(!w->Grid->filterBar());
        QVERIFY(w->isVisible());
        QTest::keyRelease(w.get(), Qt::Key_Escape);
        QVERIFY(!w->isVisible());
    }

    // Esc typed in a box of the edit strip leaves editing as it does elsewhere in the window.
    void escapeInTheEditStrip_data()
    {
        QTest::addColumn<QString>("caja");
        QTest::newRow("NIF") << QStringLiteral("Tnif");
        QTest::newRow("code") << QStringLiteral("TxtCod");
    }
    void escapeInTheEditStrip()
    {
        QFETCH(QString, caja);
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif) VALUES (1,'A')", P());
        auto w = abrir();
        // hasFocus holds only in the active window, so the test waits for activation before
        // setFocus, then QTRY_VERIFY polls until focus arrives.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->Dovode->clickButton(DovodeBar::Anadir);
        QVERIFY(!w->FraDat->isHidden());
        auto *box = w->findChild<QLineEdit *>(caja);
        QVERIFY(box);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        bv::ScriptedDialogs dialogs;
        // keyClick delivers Escape to the box itself; the frame closes, the window stays open and
        // no row is added.
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(w->FraDat->isHidden());
        QVERIFY(w->isVisible());
        QCOMPARE(registro("emp_cod"), QStringList({"1"}));
    }

    void doubleClickStarts_data()
    {
        QTest::addColumn<int>("columna");
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QString>("args");
        // The expected argument line is user code, user name and the clicked cell's value: 7 from
        // emp_con, 12 from emp_osi, 40 from m, or the NIF for income tax, since emp_ren is 'S'.
        QTest::newRow("accounting") << 10 << "Bvcon/Conta26.Exe" << "001;Administrador;7";
        QTest::newRow("estimation") << 3 << "BVosi/Dav26.Exe" << "001;Administrador;12";
        QTest::newRow("payroll M") << 7 << "Bvnom/NomSql26.Exe" << "001;Administrador;40";
        QTest::newRow("income tax by NIF, year before") << 9 << "Bvren/Renta25.Exe" << "001;Administrador;B12345674";
    }
    void doubleClickStarts()
    {
        QFETCH(int, columna);
        QFETCH(QString, programa);
        QFETCH(QString, args);
        t->instalar({1, 3, 4, 5});
        // The row's program path gets the recording program, whose written line is compared below.
        colocar(programa);
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_osi,emp_con,m,g,emp_ren) "
                    "VALUES (1,'B12345674',12,7,'40','41','S')", P());
        auto w = abrir();
        bv::ScriptedDialogs dialogs;
        situar(w.get(), 1, columna);
        w->Grid_DblClick();
        QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join("; ")));
        // The program runs apart from the test, so QTRY_COMPARE polls until the line has been
        // written.
        QTRY_COMPARE(recordedLine(out), args);
        // Starting payroll for M also writes Regimen M into Nomina.ini under the fixed directory.
        if (columna == 7)
            QCOMPARE(LeerIni("Confi", "Regimen", t->db->fixed + "/Nomina.ini"), QString("M"));
    }

    void doubleClickRefusals()
    {
        t->instalar({5});
        colocar("Bvcon/Conta26.Exe");
        // Company 1 has no emp_osi and has emp_ren 'N'. User 002 is denied accounting 'C' on
        // company 7, and the row for company 99 concerns neither.
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif,emp_con,emp_ren,emp_osi) VALUES (1,'A',7,'N',NULL)", P());
        EjecutarSql("INSERT INTO permisos (emp,usu,apli,deneg) VALUES ('7','002','C',1)", P());
        EjecutarSql("INSERT INTO permisos (emp,usu,apli,deneg) VALUES ('99','002','O',1)", P());
        bv::ScriptedDialogs dialogs;
        {
            auto w = abrir();
            // empty cell, and a declaration flag other than "S": nothing
            situar(w.get(), 1, 3);
            w->Grid_DblClick();
            situar(w.get(), 1, 9);
            w->Grid_DblClick();
            QVERIFY(dialogs.texts().isEmpty());
            // the program not installed
            situar(w.get(), 1, 3);
            // Giving emp_osi a value and reloading with RefrescarLista fills the estimation cell,
            // so the click reaches the check that its program is installed.
            EjecutarSql("UPDATE empresas SET emp_osi = 5", P());
            w->RefrescarLista();
            situar(w.get(), 1, 3);
            w->Grid_DblClick();
            QCOMPARE(dialogs.texts().size(), 1);
            QVERIFY(dialogs.texts()[0].startsWith("No tiene instalada la aplicación de BvOsi\r\n\r\nConsulte con su distribuidor "));
            // the administrator's name cell enters the change
            situar(w.get(), 1, 2);
            // As administrator, a double click on the name cell opens the change frame.
            w->Grid_DblClick();
            QVERIFY(!w->FraDat->isHidden());
        }
        dialogs.clear();
        // Reopened as user 002, the name cell no longer opens the change.
        appState().CodUsu = "002";
        auto w = abrir();
        situar(w.get(), 1, 2);
        w->Grid_DblClick();
        QVERIFY(w->FraDat->isHidden());
        // the accounting code is shown empty to this user; the check by key still refuses it
        QVERIFY(!PermisoEmpresa("7", "C", ""));
        // The one message comes from the PermisoEmpresa call itself, and "<nothing>" shows that no
        // program wrote its arguments.
        QCOMPARE(dialogs.texts(), QStringList({"No tiene acceso a la empresa o declaración: 7"}));
        QCOMPARE(recordedLine(out), QString("<nothing>"));
    }

    void olderInvoicingStartsWithoutArguments()
    {
        // Only an invoicing program at bvfac/bvfacsql.exe is placed. A double click on column 4
        // starts it with an empty argument line.
        colocar("bvfac/bvfacsql.exe");
        EjecutarSql("INSERT INTO empresas (emp_cod,emp_nif) VALUES (1,'A')", P());
        auto w = abrir();
        bv::ScriptedDialogs dialogs;
        situar(w.get(), 1, 4);
        w->Grid_DblClick();
        QTRY_COMPARE(recordedLine(out), QString(""));
        QVERIFY(dialogs.texts().isEmpty());
    }
};

// QTEST_MAIN builds the application and runs every private slot, with init before each test and
// cleanup after; each _data slot gives the rows for its test.
QTEST_MAIN(TstFrmEmpresas)
#include "tst_frmempresas.moc"
