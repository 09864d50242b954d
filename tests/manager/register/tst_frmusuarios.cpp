// Users window on a real embedded instance: the list, the next code, adding and modifying
// users with their name and password rules, the Administrator's exemptions, deleting,
// unblocking, and leaving with Esc.
#include <QtTest>

#include "balloontip.h"
#include "bvlabel7.h"
#include "clock.h"
#include "controles.h"
#include "dialogs.h"
#include "frmusuarios.h"
#include "ganchos.h"
#include "registro_usuarios.h"
#include "sqlitecrudo.h"
#include "usuariostestdb.h"

namespace {

// Refusal shown when the name matches another user's, with letters compared regardless of case, so
// "ana" clashes with "Ana".
const QString kNombreRepetido =
    QStringLiteral("No puede añadir el Usuario, ya existe otro Usuario con ese Nombre.");
// Refusal shown when the password matches another user's after upper-casing, so "ana1" and "ANA1"
// both clash with Ana's.
const QString kClaveRepetida =
    QStringLiteral("No puede Incluir el Password especificado. Introduzca otro Password.");

// Sends only the key press, synchronously, to the given widget; no release follows, so the tests
// see what the press alone does.
void pressEsc(QWidget *w)
{
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

// init fixes the clock and registers administrator 001 with password ADMIN, so every test starts
// with that one user and with scripted dialogs.
class TstFrmUsuarios : public QObject
{
    Q_OBJECT

    std::unique_ptr<UsuariosTestDb> db;
    // Created after db and destroyed before it; tests read its texts and messages and queue
    // answers in messageAnswers.
    std::unique_ptr<bv::ScriptedDialogs> dlg;

    // The window is shown without exec, so the test drives it from the same thread while the
    // unique_ptr owns it.
    std::unique_ptr<FrmUsuarios> open()
    {
        auto f = std::make_unique<FrmUsuarios>();
        f->show();
        return f;
    }

private slots:
    // With the clock at 5 July 2024, a new user's default expiry is 5 July 2026, the date the add
    // page shows below.
    void init()
    {
        bv::Clock::setFixed(QDateTime(QDate(2024, 7, 5), QTime(10, 0)));
        db = std::make_unique<UsuariosTestDb>();
        dlg = std::make_unique<bv::ScriptedDialogs>();
        db->addUser("001", "Administrador", "ADMIN");
    }
    void cleanup()
    {
        // Teardown runs in the reverse order of init; resetting the clock gives later tests the
        // real time again.
        dlg.reset();
        db.reset();
        bv::Clock::reset();
    }

    // Only the administrator gets the window, whatever path asks for it.
    void windowOnlyForTheAdministrator_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<bool>("abre");
        QTest::newRow("administrator") << "001" << true;
        QTest::newRow("another user") << "002" << false;
    }
    void windowOnlyForTheAdministrator()
    {
        QFETCH(QString, usuario);
        QFETCH(bool, abre);
        db->addUser("002", "Ana", "a1");
        appState().CodUsu = usuario;
        // The hooks are cleared, then instalarUsuarios registers the users window; showUsers then
        // acts for the code set in appState.
        bv::shellHooks() = bv::ShellHooks();
        bv::instalarUsuarios();
        bool abierta = false;
        // When the window opens modally, this timer fires inside its loop, notes the window and
        // rejects it so showUsers returns. For 002 nothing opens, and the timer fires during qWait
        // instead.
        QTimer::singleShot(200, this, [&] {
            if (auto *f = qobject_cast<FrmUsuarios *>(QApplication::activeModalWidget())) {
                abierta = true;
                f->reject();
            }
        });
        bv::shellHooks().showUsers();
        // A 300 ms wait outlasts the 200 ms timer, so abierta holds the outcome before the
        // lambda's captures go out of scope.
        QTest::qWait(300);
        QCOMPARE(abierta, abre);
        // Cleared again, so the installed hook reaches no later test.
        bv::shellHooks() = bv::ShellHooks();
    }

    void listShowsUsers()
    {
        db->addUser("002", "Ana", "a1", "'15/03/2025'", 1);
        db->addUser("003", "Luis", "l1", "'01/01/1900'");
        auto f = open();
        QCOMPARE(f->windowTitle(), QStringLiteral("Mantenimiento de Usuarios"));
        QCOMPARE(f->pagina(), 0);
        // Three items: the administrator plus the two added. Items are identified by the code in
        // column 1, not by position.
        QCOMPARE(f->ListView1->topLevelItemCount(), 3);
        QTreeWidgetItem *ana = nullptr, *luis = nullptr, *admin = nullptr;
        for (int i = 0; i < 3; ++i) {
            QTreeWidgetItem *it = f->ListView1->topLevelItem(i);
            (it->text(1) == "002" ? ana : it->text(1) == "003" ? luis : admin) = it;
        }
        QCOMPARE(ana->text(0), QStringLiteral("Ana"));
        QCOMPARE(ana->text(2), QStringLiteral("15/03/2025"));
        QCOMPARE(ana->text(3), QStringLiteral("SI"));
        QCOMPARE(ana->text(4), QStringLiteral("NO"));
        QCOMPARE(ana->text(5), QStringLiteral("SI"));
        // No expiry: a missing date and a date of 1900 alike.
        QCOMPARE(luis->text(2), QString());
        QCOMPARE(admin->text(2), QString());
        // The add label is enabled on the list page; the next test shows it disabled while the add
        // page is open.
        QVERIFY(f->LblAgregar->Enabled());
    }

    void nextCode_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("expected");
        // The next code is the highest plus one, padded to three digits. A gap below 005 is not
        // filled, 011 gives 012, and deleting 006, the highest, makes 006 free again.
        QTest::newRow("gap kept") << QStringList{"005"} << QString() << "006";
        QTest::newRow("last deleted") << QStringList{"005", "006"} << "006" << "006";
        QTest::newRow("two digits") << QStringList{"011"} << QString() << "012";
    }
    void nextCode()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, deleted);
        QFETCH(QString, expected);
        for (const QString &c : codes)
            db->addUser(c, "U" + c, "P" + c);
        auto f = open();
        // The delete, answered 6, happens before adding, so the next code comes from the rows
        // left.
        if (!deleted.isEmpty()) {
            QVERIFY(selectUser(f->ListView1, deleted));
            dlg->messageAnswers = {6};
            f->LblBorrar->clicked();
            QVERIFY(db->user(deleted).isEmpty());
        }
        f->LblAgregar->clicked();
        QCOMPARE(f->pagina(), 1);
        QCOMPARE(f->Txtcod->text(), expected);
        QCOMPARE(f->Cmdaceptar->caption(), QStringLiteral("Añadir"));
        QCOMPARE(f->LblTitDat->text(), QStringLiteral(" Añadir Usuario "));
        QVERIFY(f->Chkmos->isChecked());
        QVERIFY(!f->Chkcopias->isChecked());
        QVERIFY(!f->Lblbloq->isVisible());
        QCOMPARE(f->Txtcad->date(), QDate(2026, 7, 5));
        QVERIFY(!f->LblAgregar->Enabled());
    }

    void noCodeLeftStaysOnList()
    {
        // Code 999 is the highest here, so adding after it raises one message.
        db->addUser("999", "Ultimo", "U9");
        auto f = open();
        f->LblAgregar->clicked();
        // No user "000" can be made: the list stays.
        QCOMPARE(f->pagina(), 0);
        QCOMPARE(dlg->messages.size(), 1);
    }

    void addUser_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusal");
        // An empty password is saved empty and a typed one upper-cased, and a quote in the name is
        // saved as typed. The last three rows are refused for clashing with Ana.
        QTest::newRow("no password") << "Pepe" << "" << QString();
        QTest::newRow("password upper-cased") << "Pepe" << "clave" << QString();
        QTest::newRow("quote in name") << "O'Neill" << "x1" << QString();
        QTest::newRow("same name other case") << "ana" << "x2" << kNombreRepetido;
        QTest::newRow("another user's password") << "Pepe" << "ana1" << kClaveRepetida;
        QTest::newRow("another user's password, other case") << "Pepe" << "ANA1" << kClaveRepetida;
    }
    void addUser()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        db->addUser("002", "Ana", "ana1");
        auto f = open();
        f->LblAgregar->clicked();
        f->Txtnom->setText(name);
        f->Txtpass->setText(password);
        f->Chkcopias->setChecked(true);
        // A new user takes code 003, the next after 001 and 002. On refusal, the page keeps the
        // typed password and 003 is not written.
        f->Cmdaceptar->click();
        if (!refusal.isEmpty()) {
            QCOMPARE(dlg->texts(), QStringList{refusal});
            QCOMPARE(f->pagina(), 1);
            QCOMPARE(f->Txtpass->text(), password);
            QVERIFY(db->user("003").isEmpty());
            return;
        }
        QVERIFY(dlg->texts().isEmpty());
        QCOMPARE(f->pagina(), 0);
        const QVariantMap u = db->user("003");
        QCOMPARE(u.value("nom").toString(), name);
        // The stored password is Codificar of the upper-cased text; an empty password stays empty
        // after SinNulo.
        QCOMPARE(SinNulo(u.value("pass")), password.isEmpty() ? QString() : Codificar(password.toUpper()));
        // Show is checked by default and copies was ticked, so both are stored as 1; bloqueo
        // starts at 0 and expiry is the default from the fixed clock.
        QCOMPARE(u.value("mostrar").toInt(), 1);
        QCOMPARE(u.value("copias").toInt(), 1);
        QCOMPARE(u.value("bloqueo").toInt(), 0);
        QCOMPARE(bv::shelldb::fechaValida(u.value("caduca")), QDate(2026, 7, 5));
        QCOMPARE(f->ListView1->topLevelItemCount(), 3);
    }

    // An impossible expiry date is never saved as "no expiry": the save names the field and
    // shows the date again, whether or not the box was left before the click.
    void impossibleExpiryRefused_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<bool>("leftTheBox");
        QTest::newRow("new user, box left") << true << true;
        QTest::newRow("new user, straight to the button") << true << false;
        QTest::newRow("change, box left") << false << true;
    }
    void impossibleExpiryRefused()
    {
        QFETCH(bool, adding);
        QFETCH(bool, leftTheBox);
        db->addUser("002", "Ana", "ana1", "'15/03/2025'");
        auto f = open();
        if (adding) {
            f->LblAgregar->clicked();
            f->Txtnom->setText("Pepe");
        } else {
            QVERIFY(selectUser(f->ListView1, "002"));
            f->LblPropiedades->clicked();
        }
        // The date is typed key by key into an emptied box, so the box holds the impossible text
        // as a user would leave it.
        f->Txtcad->setFocus();
        f->Txtcad->clear();
        QTest::keyClicks(f->Txtcad, "31/02/2027");
        if (leftTheBox)
            f->Txtcad->normalise();  // what leaving the box does
        f->Cmdaceptar->click();
        // One refusal naming the field and the date. The page stays, the text is kept, and nothing
        // is written: there is no user 003, and Ana keeps 15/03/2025.
        QCOMPARE(dlg->texts().size(), 1);
        QVERIFY2(dlg->texts().first().startsWith("La fecha del campo «Caduca» no es válida: 31/02/2027"),
                 qPrintable(dlg->texts().first()));
        QCOMPARE(f->pagina(), 1);
        QCOMPARE(f->Txtcad->text(), QStringLiteral("31/02/2027"));
        if (adding)
            QVERIFY(db->user("003").isEmpty());
        else
            QCOMPARE(bv::shelldb::fechaValida(db->user("002").value("caduca")), QDate(2025, 3, 15));
        // Corrected, it is saved.
        dlg->clear();
        f->Txtcad->setText("28/02/2027");
        f->Cmdaceptar->click();
        QVERIFY(dlg->texts().isEmpty());
        // 28/02/2027 exists, so the same click now saves it, under 003 for a new user or over
        // Ana's date.
        QCOMPARE(bv::shelldb::fechaValida(db->user(adding ? "003" : "002").value("caduca")), QDate(2027, 2, 28));
    }

    void modifyUser()
    {
        // Ana's password was stored upper-cased, so the modify page shows it as ANA1.
        db->addUser("002", "Ana", "ana1", "'15/03/2025'");
        db->addUser("003", "Luis", "luis1");
        auto f = open();
        QVERIFY(selectUser(f->ListView1, "002"));
        f->LblPropiedades->clicked();
        QCOMPARE(f->pagina(), 1);
        QCOMPARE(f->Cmdaceptar->caption(), QStringLiteral("Modificar"));
        QCOMPARE(f->LblTitDat->text(), QStringLiteral(" Modificar Propiedades del Usuario "));
        QCOMPARE(f->Lblnomusu->text(), QStringLiteral("Ana"));
        QCOMPARE(f->Txtcod->text(), QStringLiteral("002"));
        // The stored password comes back decoded, in upper case, in the password box.
        QCOMPARE(f->Txtpass->text(), QStringLiteral("ANA1"));
        QCOMPARE(f->Txtcad->date(), QDate(2025, 3, 15));
        QVERIFY(f->Chkmos->isVisible());
        // Renaming to another user's name is not tested; an emptied date means no expiry.
        f->Txtnom->setText("Luis");
        f->Txtcad->clear();
        f->Cmdaceptar->click();
        // The save goes through with no message: the name changes, the password stays ANA1, and
        // the emptied date is stored as no valid date.
        QVERIFY(dlg->texts().isEmpty());
        const QVariantMap u = db->user("002");
        QCOMPARE(u.value("nom").toString(), QStringLiteral("Luis"));
        QCOMPARE(u.value("pass").toString(), Codificar("ANA1"));
        QVERIFY(!bv::shelldb::fechaValida(u.value("caduca")).isValid());
    }

    void passwordRefusalOnChange()
    {
        db->addUser("002", "Ana", "ana1");
        // Luis and Eva are both created without a password.
        db->addUser("003", "Luis", "");
        db->addUser("004", "Eva", "");
        auto f = open();
        // Luis takes Ana's password: refused; the page stays as typed.
        QVERIFY(selectUser(f->ListView1, "003"));
        f->LblPropiedades->clicked();
        f->Txtpass->setText("ana1");
        f->Cmdaceptar->click();
        // The lower-case "ana1" clashes with Ana's ANA1, so Luis's stored password stays null.
        QCOMPARE(dlg->texts(), QStringList{kClaveRepetida});
        QCOMPARE(f->pagina(), 1);
        QCOMPARE(SinNulo(db->user("003").value("pass")), QString());
        // Empty passwords are never compared: Luis keeps none although Eva has none either.
        dlg->clear();
        f->Txtpass->clear();
        f->Txtnom->setText("Luis M.");
        f->Cmdaceptar->click();
        QVERIFY(dlg->texts().isEmpty());
        QCOMPARE(db->user("003").value("nom").toString(), QStringLiteral("Luis M."));
        // Saving Ana again with her own password is accepted.
        QVERIFY(selectUser(f->ListView1, "002"));
        f->LblPropiedades->clicked();
        // Ana's own password does not count as a clash with herself, so the save returns to the
        // list.
        f->Cmdaceptar->click();
        QVERIFY(dlg->texts().isEmpty());
        QCOMPARE(f->pagina(), 0);
    }

    // Another computer adds a user with the code this page shows: the new user takes the next
    // free code instead of failing on the taken one.
    void codeTakenMeanwhile()
    {
        auto f = open();
        // The page proposes 002 before Ana is added behind its back.
        f->LblAgregar->clicked();
        QCOMPARE(f->Txtcod->text(), QStringLiteral("002"));
        f->Txtnom->setText("Pepe");
        f->Txtpass->setText("p1");
        db->addUser("002", "Ana", "a1");
        // The click saves Pepe under 003 with no message; Ana keeps 002 and the list shows three
        // users.
        f->Cmdaceptar->click();
        QVERIFY2(dlg->texts().isEmpty(), qPrintable(dlg->texts().join('|')));
        QCOMPARE(f->pagina(), 0);
        QCOMPARE(db->user("002").value("nom").toString(), QStringLiteral("Ana"));
        QCOMPARE(db->user("003").value("nom").toString(), QStringLiteral("Pepe"));
        QCOMPARE(f->ListView1->topLevelItemCount(), 3);
    }

    // Another computer deletes the user whose properties are open: the save says that nothing
    // was saved, and no user comes back.
    void userDeletedMeanwhile()
    {
        db->addUser("002", "Ana", "a1");
        auto f = open();
        QVERIFY(selectUser(f->ListView1, "002"));
        f->LblPropiedades->clicked();
        // Ana is removed directly in the database while her page is open.
        EjecutarSql("DELETE FROM usuarios WHERE usu = '002'", db->principal());
        f->Txtpass->setText("nueva");
        f->Cmdaceptar->click();
        QCOMPARE(dlg->messages.size(), 1);
        QCOMPARE(dlg->messages[0].prompt,
                 QStringLiteral("No se han guardado los cambios: el usuario Ana (código 002) ya no "
                                "existe; lo han borrado desde otro equipo."));
        // After the message, the window returns to the list, reloaded with only the administrator,
        // and Ana is not written back.
        QCOMPARE(f->pagina(), 0);
        QVERIFY(db->user("002").isEmpty());
        QCOMPARE(f->ListView1->topLevelItemCount(), 1);
    }

    void saveWithTableGone()
    {
        // The check before saving fails on the database: the message, and the window goes on.
        auto f = open();
        f->LblAgregar->clicked();
        f->Txtnom->setText("Pepe");
        f->Txtpass->setText("p1");
        // Dropping the table makes the check before saving fail.
        EjecutarSql("DROP TABLE usuarios", db->principal());
        f->Cmdaceptar->click();
        QCOMPARE(dlg->messages.size(), 1);
        // One message, with flags 16 and naming the usuarios table; the add page stays open and
        // keeps the typed password.
        QCOMPARE(dlg->messages[0].flags, 16);
        QVERIFY(dlg->messages[0].prompt.contains("usuarios", Qt::CaseInsensitive));
        QCOMPARE(f->pagina(), 1);
        QCOMPARE(f->Txtpass->text(), QStringLiteral("p1"));
    }

    void impossibleStoredDate()
    {
        db->addUser("002", "Ana", "ana1");
        db->addUser("003", "Luis", "l1", "'15/03/2025'");
        // rawSqlite writes the impossible text straight into the SQLite file under NomServidor;
        // the test expects an empty string back.
        QCOMPARE(bv::test::rawSqlite(appState().NomServidor, "brivane",
                                     "UPDATE usuarios SET caduca = '31/02/2024' WHERE usu = '002'"),
                 QString());
        auto f = open();
        // Loading tolerates the bad date: no message, all three users listed, Ana with an empty
        // expiry and Luis with his own.
        QVERIFY(dlg->texts().isEmpty());
        QCOMPARE(f->ListView1->topLevelItemCount(), 3);
        QVERIFY(selectUser(f->ListView1, "002"));
        QCOMPARE(f->ListView1->currentItem()->text(2), QString());
        QVERIFY(selectUser(f->ListView1, "003"));
        QCOMPARE(f->ListView1->currentItem()->text(2), QStringLiteral("15/03/2025"));
        // Her card opens with an empty date and can be saved.
        QVERIFY(selectUser(f->ListView1, "002"));
        f->LblPropiedades->clicked();
        QVERIFY(dlg->texts().isEmpty());
        QCOMPARE(f->pagina(), 1);
        QCOMPARE(f->Txtnom->text(), QStringLiteral("Ana"));
        // Once trimmed and with '/' removed, the date box holds no digits.
        QCOMPARE(f->Txtcad->text().trimmed().remove('/'), QString());
        f->Cmdaceptar->click();
        QVERIFY(dlg->texts().isEmpty());
        QCOMPARE(f->pagina(), 0);
    }

    void propertiesNeedChoice()
    {
        auto f = open();
        // With neither a current nor a selected item, properties has no user to open.
        f->ListView1->setCurrentItem(nullptr);  // no row selected, none with the focus
        f->ListView1->clearSelection();
        f->LblPropiedades->clicked();
        QCOMPARE(dlg->texts(),
                 QStringList{QStringLiteral("Debe elegir el usuario antes de ver sus propiedades.")});
        QCOMPARE(f->pagina(), 0);
    }

    void administrator_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("saved");
        // For the administrator, blanks count as empty: both of these rows are refused, and ADMIN
        // stays.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("typed") << "nueva" << true;
    }
    void administrator()
    {
        QFETCH(QString, password);
        QFETCH(bool, saved);
        // Both flags are set to 0 first, to show that the save writes them back as 1.
        EjecutarSql("UPDATE usuarios SET mostrar = 0, copias = 0 WHERE usu = '001'", db->principal());
        auto f = open();
        QVERIFY(selectUser(f->ListView1, "001"));
        f->LblPropiedades->clicked();
        // The administrator's page hides both boxes.
        QVERIFY(!f->Chkmos->isVisible());
        QVERIFY(!f->Chkcopias->isVisible());
        f->Txtpass->setText(password);
        f->Cmdaceptar->click();
        const QVariantMap u = db->user("001");
        if (!saved) {
            QCOMPARE(dlg->texts(), QStringList{QStringLiteral("El PassWord no puede estar en blanco")});
            QCOMPARE(f->pagina(), 1);
            QCOMPARE(u.value("pass").toString(), Codificar("ADMIN"));
            return;
        }
        // The new password is saved upper-cased, as NUEVA.
        QCOMPARE(u.value("pass").toString(), Codificar("NUEVA"));
        QCOMPARE(u.value("mostrar").toInt(), 1);
        QCOMPARE(u.value("copias").toInt(), 1);
    }

    void deleteUser_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("gone");
        // Answer 6 deletes and 7 declines; the administrator is refused before any question,
        // whatever the answer.
        QTest::newRow("yes") << "002" << 6 << true;
        QTest::newRow("no") << "002" << 7 << false;
        QTest::newRow("administrator") << "001" << 6 << false;
    }
    void deleteUser()
    {
        QFETCH(QString, code);
        QFETCH(int, answer);
        QFETCH(bool, gone);
        db->addUser("002", "Ana", "ana1");
        // Users 001 and 002 each get a permission row, so the counts show that only the deleted
        // user's row goes.
        for (const QString &u : {QStringLiteral("001"), QStringLiteral("002")})
            EjecutarSql("INSERT INTO permisos (emp,usu,apli,regimen,deneg,lectura) VALUES ('1','" + u
                            + "','C','',1,0)",
                        db->principal());
        auto f = open();
        QVERIFY(selectUser(f->ListView1, code));
        dlg->messageAnswers = {answer};
        f->LblBorrar->clicked();
        QCOMPARE(dlg->messages.size(), 1);
        if (code == "001") {
            QCOMPARE(dlg->messages[0].prompt, QStringLiteral("El Administrador no se puede Borrar"));
            QCOMPARE(dlg->messages[0].flags, 16);
            // After the refusal, the administrator's item is still selected.
            QVERIFY(f->ListView1->currentItem()->isSelected());
        } else {
            QCOMPARE(dlg->messages[0].prompt, QStringLiteral("¿ Está seguro de Borrar el Usuario Ana"));
            QCOMPARE(dlg->messages[0].flags, 292);
        }
        QCOMPARE(db->user(code).isEmpty(), gone);
        // The permission rows go only when the user goes; the other user's row stays, leaving 1
        // row or 2.
        QCOMPARE(db->rows("SELECT emp FROM permisos WHERE usu = '" + code + "'").isEmpty(), gone);
        QCOMPARE(db->rows("SELECT emp FROM permisos").size(), gone ? 1 : 2);
    }

    void deleteIsOneTransaction()
    {
        // The second statement fails: the user stays, with the permission rows.
        db->addUser("002", "Ana", "ana1");
        EjecutarSql("INSERT INTO permisos (emp,usu,apli,regimen,deneg,lectura) VALUES ('1','002','C','',1,0)",
                    db->principal());
        // The trigger aborts any delete on permisos; the test expects rawSqlite to return an empty
        // string.
        QCOMPARE(bv::test::rawSqlite(appState().NomServidor, "brivane",
                                     "CREATE TRIGGER falla BEFORE DELETE ON permisos "
                                     "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"),
                 QString());
        auto f = open();
        QVERIFY(selectUser(f->ListView1, "002"));
        // The delete is confirmed with 6. The failing permission delete undoes the user delete as
        // well, and a second message with flags 16 follows the question.
        dlg->messageAnswers = {6};
        f->LblBorrar->clicked();
        QCOMPARE(dlg->messages.size(), 2);
        QCOMPARE(dlg->messages[1].flags, 16);
        QVERIFY(!db->user("002").isEmpty());
        QCOMPARE(db->rows("SELECT emp FROM permisos WHERE usu = '002'").size(), 1);
        // The list still shows the administrator and Ana.
        QCOMPARE(f->ListView1->topLevelItemCount(), 2);
    }

    void unblock()
    {
        // Ana is created blocked and with no expiry, so the unblock label shows on her page.
        db->addUser("002", "Ana", "ana1", "NULL", 1);
        auto f = open();
        QVERIFY(selectUser(f->ListView1, "002"));
        f->LblPropiedades->clicked();
        QVERIFY(f->Lblbloq->isVisible());
        f->Txtnom->setText("Cambiado");
        // Unblocking saves only bloqueo = 0 and returns to the list; the name typed on the page is
        // dropped.
        f->Lblbloq->clicked();
        QCOMPARE(dlg->texts(), QStringList{QStringLiteral("Usuario desbloqueado")});
        QCOMPARE(f->pagina(), 0);
        const QVariantMap u = db->user("002");
        QCOMPARE(u.value("bloqueo").toInt(), 0);
        QCOMPARE(u.value("nom").toString(), QStringLiteral("Ana"));
    }

    void escape()
    {
        db->addUser("002", "Ana", "ana1");
        auto f = open();
        QVERIFY(selectUser(f->ListView1, "002"));
        f->LblPropiedades->clicked();
        f->Txtnom->setText("Otro");
        f->Txtnom->setFocus();
        // The first Esc, in the name box, leaves the page without saving; the second, on the list,
        // closes the window.
        pressEsc(f->Txtnom);
        QCOMPARE(f->pagina(), 0);
        QVERIFY(f->isVisible());
        QCOMPARE(db->user("002").value("nom").toString(), QStringLiteral("Ana"));
        pressEsc(f->ListView1);
        QVERIFY(!f->isVisible());
    }
};

// QTEST_MAIN builds the application and runs every private slot, with init before each test and
// cleanup after.
QTEST_MAIN(TstFrmUsuarios)
#include "tst_frmusuarios.moc"
