// Login and password change against a real embedded instance: attempts counted per user,
// blocking, the administrator's exemption, expiry and renewal, a missing password, the
// remembered user, guards for no choice and an unreachable server.
#include <QtTest>

#include <QComboBox>

#include "clock.h"
#include "controles.h"
#include "dialogs.h"
#include "frmclave.h"
#include "scrambler.h"
#include "shelldb.h"
#include "shelltestdb.h"

namespace {

// Shown when the chosen user's bloqueo column is already set, even if the typed password is right;
// kLockedNow below is the text of the third failed attempt, the one that sets the column.
const QString kBlocked = QStringLiteral("EL usuario está bloqueado\r\n\r\nConsulte con el administrador para desbloquearlo");
const QString kLockedNow = QStringLiteral("Usuario Bloqueado\r\n\r\nContacte con el administrador para desbloquearlo");

// Builds the expected wrong-password text: left is the number of attempts still remaining, and
// admin drops the blocking warning. For example, wrong(2, false) is the "le quedan 2 Intentos "
// line followed by the three-attempt warning. The trailing space after Intentos must be kept,
// because texts are compared exactly.
QString wrong(int left, bool admin)
{
    QString m = QStringLiteral("Clave de Acceso Incorrecta\r\n\r\n le quedan %1 Intentos ").arg(left);
    // Only ordinary users get the blocking warning, because the administrator is never blocked
    // (see administratorNeverBlocked).
    if (!admin)
        m += QStringLiteral("\r\n\r\nCon 3 intentos fallidos el usuario se bloqueará");
    return m;
}

// Answers the password window that the login opens modally.
void answerPasswordWindow(const QString &p1, const QString &p2, bool save)
{
    // Deferred with a zero-delay single shot so that it runs inside the modal loop of the password
    // window. The helper must be called before the click that opens that window, because the click
    // only returns once the window closes.
    QTimer::singleShot(0, [=] {
        // The active modal widget must be the password window. A failed QVERIFY here only returns
        // from the lambda: the failure is recorded, but the window is left unanswered.
        auto *c = qobject_cast<FrmcambClave *>(QApplication::activeModalWidget());
        QVERIFY(c);
        c->TxtPass1->setText(p1);
        c->TxtPass2->setText(p2);
        (save ? c->CmdGra : c->cmdSal)->click();
    });
}

} // namespace

// Every test starts from init with a fresh database and four users: 001 is the administrator, 002
// and 003 are ordinary shown users, and 004 has mostrar 0. The static attempt counter is cleared
// and the clock is fixed to one known day, so expiry rows can compare against it.
class TstFrmClave : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellTestDb> db;

    // Connection string of the main database, passed to every SQL helper below.
    QString principal() const { return appState().Conexiones.Principal; }
    // pass "NULL" becomes SQL NULL and an empty pass becomes an empty quoted string. Any other
    // pass is upper-cased and then encoded with Codificar. caduca goes into the SQL text as given,
    // so it must be NULL or a quoted date. bloqueo always starts at 0.
    void addUser(const QString &usu, const QString &nom, const QString &pass, const QString &caduca = "NULL",
                 int mostrar = 1, int copias = 1)
    {
        // Upper-casing before encoding is what lets "CLAVE" log in as "clave" in
        // successRemembersUser.
        const QString p = pass == "NULL" ? pass : bv::sqlQuote(pass.isEmpty() ? pass : Codificar(pass.toUpper()));
        EjecutarSql(QString("INSERT INTO usuarios (usu, nom, pass, caduca, mostrar, bloqueo, copias) "
                            "VALUES ('%1', %2, %3, %4, %5, 0, %6)")
                        .arg(usu, bv::sqlQuote(nom), p, caduca)
                        .arg(mostrar)
                        .arg(copias),
                    principal());
    }
    // Reads one column of one user's row. It gives an invalid QVariant when no row has that code.
    QVariant column(const QString &usu, const QString &col)
    {
        Recordset rs;
        AbrirConsulta(rs, "SELECT " + col + " FROM usuarios WHERE usu = '" + usu + "'", 0, principal());
        return rs.EOF_() ? QVariant() : rs.value(0);
    }
    // Each combo item is the name padded to 50 characters followed by the three-character code, so
    // mid(50) yields the code. The final QCOMPARE fails the test when no item carries that code;
    // because it sits inside a helper, it only returns from the helper.
    void choose(FrmClave &f, const QString &usu)
    {
        for (int i = 0; i < f.Cmb->count(); ++i)
            if (f.Cmb->itemText(i).mid(50).trimmed() == usu)
                f.Cmb->setCurrentIndex(i);
        QCOMPARE(f.Cmb->currentText().mid(50).trimmed(), usu);
    }
    // One attempt: choose the user, type, accept.
    void attempt(FrmClave &f, const QString &usu, const QString &pass)
    {
        choose(f, usu);
        f.Txtpass->setText(pass);
        // Acceptance runs inside click(), so Correcto, result() and the scripted dialog texts are
        // already set when attempt returns.
        f.cmdAceptar->click();
    }

private slots:
    void init()
    {
        db = std::make_unique<ShellTestDb>();
        db->createDatabase("Brivane", "brivane");
        addUser("001", "Administrador", "admin");
        addUser("002", "María López Sánchez", "clave");
        addUser("003", "Javier Ruiz Ortega", "otra");
        addUser("004", "Oculto", "x", "NULL", 0);
        // The attempt counter is static and outlives each FrmClave, so failures from an earlier
        // test would otherwise carry over.
        FrmClave::reiniciarIntentos();
        // Expiry decisions in expiry, renewal and the session test are all measured against this
        // fixed moment.
        bv::Clock::setFixed(QDateTime(QDate(2025, 6, 10), QTime(9, 30)));
    }
    void cleanup()
    {
        // Restores the real clock and drops the database, so the next init rebuilds everything.
        bv::Clock::reset();
        db.reset();
    }

    // Even after its mostrar is set to 0, the administrator 001 stays listed, while 004 stays
    // hidden. Each item is exactly 53 characters: 50 for the padded name plus the code.
    void listsShownUsersAndAdministrator()
    {
        EjecutarSql("UPDATE usuarios SET mostrar = 0 WHERE usu = '001'", principal());
        FrmClave f;
        QVERIFY(f.listaCargada());
        QStringList codes;
        for (int i = 0; i < f.Cmb->count(); ++i) {
            QCOMPARE(f.Cmb->itemText(i).size(), 53);
            codes << f.Cmb->itemText(i).mid(50);
        }
        codes.sort();
        QCOMPARE(codes, (QStringList{"001", "002", "003"}));
        // Nothing is preselected, because no user has been remembered in the machine settings yet.
        QCOMPARE(f.Cmb->currentIndex(), -1);
    }

    // A successful login writes the user's code under Confi/CodUsu in the machine settings file,
    // and a later form preselects that user. The inner block destroys the first form before the
    // file is read and the second form is built.
    void successRemembersUser()
    {
        bv::ScriptedDialogs d;
        {
            FrmClave f;
            attempt(f, "002", "CLAVE");  // not case sensitive
            QVERIFY(f.Correcto);
            QVERIFY(!f.Admin);
            QCOMPARE(f.result(), int(QDialog::Accepted));
            QCOMPARE(appState().CodUsu, QString("002"));
            QCOMPARE(appState().NomUsu, QString("María López Sánchez"));
        }
        QCOMPARE(LeerIni("Confi", "CodUsu", bv::paths::machineSettingsFile()), QString("002"));
        FrmClave again;
        QCOMPARE(again.Cmb->currentText().mid(50), QString("002"));
        // A successful login raises no message at all.
        QVERIFY(d.texts().isEmpty());
    }

    void threeFailuresBlockUser()
    {
        bv::ScriptedDialogs d;
        {
            FrmClave f;
            attempt(f, "002", "mal1");
            attempt(f, "002", "mal2");
            // The form is never shown, so a result of 0 is what shows it has neither accepted nor
            // rejected after two failures.
            QVERIFY(f.isVisible() || f.result() == 0);
            attempt(f, "002", "mal3");
            QVERIFY(!f.Correcto);
            QCOMPARE(f.result(), int(QDialog::Rejected));
        }
        // The remaining count falls from 2 to 1. The third failure shows the blocking text instead
        // of a count, and the first message carries flags 16.
        QCOMPARE(d.texts(), (QStringList{wrong(2, false), wrong(1, false), kLockedNow}));
        QCOMPARE(d.messages.at(0).flags, 16);
        QCOMPARE(column("002", "bloqueo").toInt(), 1);

        // Cleared so that only the second form's messages are compared. The block lives in the
        // database, so a new form still refuses the user.
        d.clear();
        FrmClave f;
        attempt(f, "002", "clave");  // even the right password
        QVERIFY(!f.Correcto);
        QCOMPARE(d.texts(), QStringList{kBlocked});
    }

    // For 001 the third failure shows no message; the form simply rejects, and bloqueo stays 0.
    void administratorNeverBlocked()
    {
        bv::ScriptedDialogs d;
        FrmClave f;
        attempt(f, "001", "a");
        attempt(f, "001", "b");
        attempt(f, "001", "c");
        QCOMPARE(d.texts(), (QStringList{wrong(2, true), wrong(1, true)}));
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QCOMPARE(column("001", "bloqueo").toInt(), 0);
    }

    // Failures are counted per user code. After two failures for 002, the first failure for 003
    // still reports 2 left and does not block, while 002 keeps its count of 2. A success resets
    // only that user's counter to 0.
    void attemptsCountPerUser()
    {
        bv::ScriptedDialogs d;
        FrmClave f;
        attempt(f, "002", "mal");
        attempt(f, "002", "mal");
        attempt(f, "003", "mal");
        QCOMPARE(d.texts().last(), wrong(2, false));
        QCOMPARE(column("003", "bloqueo").toInt(), 0);
        QCOMPARE(FrmClave::intentos("002"), 2);
        attempt(f, "003", "otra");
        QVERIFY(f.Correcto);
        QCOMPARE(FrmClave::intentos("003"), 0);
    }

    // caduca is a quoted dd/mm/yyyy literal compared with the fixed day. A date on or before that
    // day asks for renewal; a later date does not. The 1900 date counts as no expiry, and 001 is
    // never asked, even with a past date.
    void expiry_data()
    {
        QTest::addColumn<QString>("usu");
        QTest::addColumn<QString>("caduca");
        QTest::addColumn<bool>("asked");
        QTest::newRow("today") << "002" << "'10/06/2025'" << true;
        QTest::newRow("yesterday") << "002" << "'09/06/2025'" << true;
        QTest::newRow("tomorrow") << "002" << "'11/06/2025'" << false;
        QTest::newRow("1900 means none") << "002" << "'01/01/1900'" << false;
        QTest::newRow("administrator never") << "001" << "'01/01/2020'" << false;
    }
    void expiry()
    {
        QFETCH(QString, usu);
        QFETCH(QString, caduca);
        QFETCH(bool, asked);
        EjecutarSql("UPDATE usuarios SET caduca = " + caduca + " WHERE usu = '" + usu + "'", principal());
        bv::ScriptedDialogs d;
        // Answer 7 declines the renewal question, so the login is refused.
        d.messageAnswers << 7;
        FrmClave f;
        attempt(f, usu, usu == "001" ? "admin" : "clave");
        if (asked) {
            QCOMPARE(d.texts(), QStringList{"La contraseña está caducada\r\n\r\nDesea renobarla ahora"});
            QCOMPARE(d.messages.first().flags, 36);
            QVERIFY(!f.Correcto);
            // A declined renewal is not counted as a failed attempt.
            QCOMPARE(FrmClave::intentos(usu), 0);
        } else {
            QVERIFY(d.texts().isEmpty());
            QVERIFY(f.Correcto);
        }
    }

    // Answer 6 accepts renewal. The password window then stores the new password upper-cased and
    // encoded, and moves caduca two years past the fixed day. The login itself is not granted by
    // the renewal: the user must try again with the new password.
    void renewal()
    {
        EjecutarSql("UPDATE usuarios SET caduca = '10/06/2025' WHERE usu = '002'", principal());
        bv::ScriptedDialogs d;
        d.messageAnswers << 6;
        FrmClave f;
        // Scheduled before the attempt, because the password window opens inside the click and
        // blocks until it is answered.
        answerPasswordWindow("nueva", "nueva", true);
        attempt(f, "002", "clave");
        QVERIFY(!f.Correcto);  // the user types the new password and accepts again
        QCOMPARE(bv::shelldb::fechaValida(column("002", "caduca")), QDate(2027, 6, 10));
        QCOMPARE(column("002", "pass").toString(), Codificar("NUEVA"));
        attempt(f, "002", "nueva");
        QVERIFY(f.Correcto);
    }

    // The unlock asks for a user while a session runs: an access that is not granted leaves
    // the session with its own user, whoever was chosen in the list.
    void sessionKeepsItsUserWithoutAccess_data()
    {
        // preparar is optional SQL run before the form is built, giving an expired or blocked
        // user. intentos is how many times the same attempt is repeated.
        QTest::addColumn<QString>("preparar");
        QTest::addColumn<QString>("usu");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<int>("intentos");
        QTest::newRow("wrong password, then cancel") << QString() << "001" << "mal" << 1;
        QTest::newRow("three wrong passwords") << QString() << "001" << "mal" << 3;
        QTest::newRow("expired, not renewed, then cancel")
            << "UPDATE usuarios SET caduca = '01/06/2025' WHERE usu = '002'" << "002" << "clave" << 1;
        QTest::newRow("blocked, then cancel")
            << "UPDATE usuarios SET bloqueo = 1 WHERE usu = '002'" << "002" << "clave" << 1;
    }
    void sessionKeepsItsUserWithoutAccess()
    {
        QFETCH(QString, preparar);
        QFETCH(QString, usu);
        QFETCH(QString, pass);
        QFETCH(int, intentos);
        if (!preparar.isEmpty())
            EjecutarSql(preparar, principal());
        // Sets a running session's user, which every row must leave untouched.
        appState().CodUsu = "003";
        appState().NomUsu = "Javier Ruiz Ortega";
        bv::ScriptedDialogs d;
        // Queued answers go to the message boxes in the order they appear. None of them is 6, the
        // answer renewal uses to accept.
        d.messageAnswers << 1 << 1 << 7;
        FrmClave f;
        for (int i = 0; i < intentos; ++i)
            attempt(f, usu, pass);
        // A result of 0 means the form is still open, so it is cancelled. In the three-failure row
        // the form has already rejected itself.
        if (f.result() == 0)
            f.cmdSal->click();
        QVERIFY(!f.Correcto);
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QCOMPARE(appState().CodUsu, QString("003"));
        QCOMPARE(appState().NomUsu, QString("Javier Ruiz Ortega"));
    }

    // stored "" puts an empty string in pass and "NULL" puts SQL NULL. save chooses between the
    // password window's save button and its exit button.
    void emptyOrNullPassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("save");
        QTest::newRow("empty, saved") << "" << true;
        QTest::newRow("null, saved") << "NULL" << true;
        QTest::newRow("empty, left") << "" << false;
    }
    // A user with no password who types nothing is sent straight to the password window rather
    // than shown an error. Saving stores the new encoded password and logs the user in. Leaving
    // keeps the login form open. In both cases no attempt is counted and no message appears.
    void emptyOrNullPassword()
    {
        QFETCH(QString, stored);
        QFETCH(bool, save);
        addUser("005", "Nuevo", stored);
        bv::ScriptedDialogs d;
        FrmClave f;
        answerPasswordWindow("primera", "primera", save);
        attempt(f, "005", "");
        QCOMPARE(f.Correcto, save);
        QCOMPARE(FrmClave::intentos("005"), 0);
        if (save) {
            QCOMPARE(column("005", "pass").toString(), Codificar("PRIMERA"));
            QCOMPARE(appState().CodUsu, QString("005"));
        } else {
            QCOMPARE(f.result(), 0);  // still open
        }
        QVERIFY(d.texts().isEmpty());
    }

    // Blank means only spaces, so the text is trimmed before the check. The match between the two
    // fields is case-sensitive, even though storage upper-cases the password. Reusing another
    // user's password is allowed.
    void passwordWindowRules_data()
    {
        QTest::addColumn<QString>("p1");
        QTest::addColumn<QString>("p2");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank") << "   " << "   " << "El Password no puede estar en blanco.";
        QTest::newRow("differ") << "abc" << "abd" << "Las Claves no coinciden. Repita la introducción";
        QTest::newRow("differ in case") << "abc" << "ABC" << "Las Claves no coinciden. Repita la introducción";
        QTest::newRow("another user's password is accepted") << "otra" << "otra" << "";
    }
    void passwordWindowRules()
    {
        QFETCH(QString, p1);
        QFETCH(QString, p2);
        QFETCH(QString, message);
        bv::ScriptedDialogs d;
        FrmcambClave c("002", "María López Sánchez");
        // The title ends with two spaces, and it is compared exactly.
        QCOMPARE(c.LblTit->text(), QString("Teclear Password del usuario: María López Sánchez  "));
        c.TxtPass1->setText(p1);
        c.TxtPass2->setText(p2);
        c.CmdGra->click();
        if (message.isEmpty()) {
            QVERIFY(d.texts().isEmpty());
            // MPass keeps the typed text as it was, while the stored column holds the upper-cased,
            // encoded form.
            QCOMPARE(c.MPass, p1);
            QCOMPARE(column("002", "pass").toString(), Codificar(p1.toUpper()));
        } else {
            QCOMPARE(d.texts(), QStringList{message});
            // A refusal clears both fields and leaves MPass empty.
            QVERIFY(c.TxtPass1->text().isEmpty() && c.TxtPass2->text().isEmpty());
            QVERIFY(c.MPass.isEmpty());
        }
    }

    // Adding (true) fails when another user already has the name, and the comparison ignores case.
    // Editing (false) user 002 while keeping its own name passes.
    void newUserNameMustBeUnique()
    {
        bv::ScriptedDialogs d;
        QVERIFY(!ValidarUsuarioClave(true, "maría lópez sánchez", "009", "x"));
        QCOMPARE(d.texts(), QStringList{"No puede añadir el Usuario, ya existe otro Usuario con ese Nombre."});
        QVERIFY(ValidarUsuarioClave(true, "Otro Nombre", "009", "clave"));
        QVERIFY(ValidarUsuarioClave(false, "María López Sánchez", "002", "otra"));
    }

    // A single quote in the password survives saving, and the later login matches it without
    // regard to case.
    void quoteInPasswordIsStored()
    {
        bv::ScriptedDialogs d;
        FrmcambClave c("002", "María");
        c.TxtPass1->setText("o'k");
        c.TxtPass2->setText("o'k");
        c.CmdGra->click();
        QVERIFY(d.texts().isEmpty());
        FrmClave f;
        attempt(f, "002", "O'K");
        QVERIFY(f.Correcto);
    }

    // A name of exactly 50 characters fills the padding width completely, so the code still starts
    // at position 50, and NomUsu keeps the whole name.
    void fiftyCharacterName()
    {
        const QString name(50, QChar(u'ñ'));
        addUser("006", name, "cincuenta");
        FrmClave f;
        attempt(f, "006", "cincuenta");
        QVERIFY(f.Correcto);
        QCOMPARE(appState().CodUsu, QString("006"));
        QCOMPARE(appState().NomUsu, name);
    }

    // copias makes the login also check the user's copias column, which the test sets to 0 for
    // 003. admin makes the login admit only the administrator.
    void permissions_data()
    {
        QTest::addColumn<bool>("copias");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("usu");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("correcto");
        QTest::newRow("copies refused") << true << false << "003"
            << "El Usuario no tiene permisos para realizar copias\r\n\r\nContacte con el administrador" << false;
        QTest::newRow("copies granted") << true << false << "002" << "" << true;
        QTest::newRow("copies, administrator") << true << false << "001" << "" << true;
        QTest::newRow("administrator only") << false << true << "002"
            << "Esta opción sólo puede ser gestionada por el administrador\r\n\r\nContacte con el administrador" << false;
    }
    void permissions()
    {
        QFETCH(bool, copias);
        QFETCH(bool, admin);
        QFETCH(QString, usu);
        QFETCH(QString, message);
        QFETCH(bool, correcto);
        EjecutarSql("UPDATE usuarios SET copias = 0 WHERE usu = '003'", principal());
        bv::ScriptedDialogs d;
        FrmClave f;
        // Both flags are set after construction and before the attempt, so the acceptance reads
        // them.
        f.Copias = copias;
        f.Admin = admin;
        attempt(f, usu, usu == "001" ? "admin" : usu == "002" ? "clave" : "otra");
        QCOMPARE(f.Correcto, correcto);
        QCOMPARE(d.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        if (correcto)
            QCOMPARE(f.Admin, usu == "001");
        // With copies asked, the user is not remembered.
        QCOMPARE(LeerIni("Confi", "CodUsu", bv::paths::machineSettingsFile()), QString());
    }

    // With no item chosen, the login asks for a user and makes no attempt.
    void noUserChosen()
    {
        bv::ScriptedDialogs d;
        FrmClave f;
        f.Cmb->setCurrentIndex(-1);
        f.Txtpass->setText("x");
        f.cmdAceptar->click();
        QVERIFY(!f.Correcto);
        QCOMPARE(d.texts(), QStringList{"Seleccione un usuario de la lista."});
    }

    // Points the main connection at a machine that does not answer. Loading the list fails with
    // exactly one message carrying flags 16; the test fixes only that its text is not empty.
    void unreachableServer()
    {
        appState().Conexiones.Principal =
            "Provider=SQLOLEDB.1;Persist Security Info=true;User ID=sa;Password=x;"
            "Initial Catalog=Brivane;Data Source=OTRAMAQUINA\\BRIVANE";
        bv::ScriptedDialogs d;
        FrmClave f;
        QVERIFY(!f.listaCargada());
        QCOMPARE(d.messages.size(), 1);
        QCOMPARE(d.messages.first().flags, 16);
        QVERIFY(!d.messages.first().prompt.isEmpty());
    }
};

QTEST_MAIN(TstFrmClave)
#include "tst_frmclave.moc"
