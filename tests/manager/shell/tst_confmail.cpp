// The ConfMail table on the embedded engine: creation and upgrades from each generation, the
// user's general row saved and read back through the tab, the mode rules and the presets.
#include <QtTest>

#include "frmbase.h"
#include "motorsqlite.h"
#include "basedatos.h"
#include "confmail.h"
#include "controles.h"
#include "dialogs.h"
#include "primerarranque.h"
#include "scrambler.h"
#include "shelltestdb.h"

namespace {

// First generation: six columns, without Outlook, VisMsg, Portal, Apli or CodUsu.
const QString kGen1 = "CREATE TABLE ConfMail ([Email] [nvarchar] (50) NULL, [Smtp] [nvarchar] (50) NULL, "
                      "[Puerto] [nvarchar] (5) NULL, [Ssl] [nvarchar] (1) NULL, "
                      "[Usuario] [nvarchar] (50) NULL, [Password] [nvarchar] (30) NULL)";
// Second generation: the first one plus Outlook and VisMsg.
const QString kGen2 = "CREATE TABLE ConfMail ([Email] [nvarchar] (50) NULL, [Smtp] [nvarchar] (50) NULL, "
                      "[Puerto] [nvarchar] (5) NULL, [Ssl] [nvarchar] (1) NULL, "
                      "[Usuario] [nvarchar] (50) NULL, [Password] [nvarchar] (30) NULL, "
                      "[Outlook] [nvarchar] (1) NULL, [VisMsg] [nvarchar] (1) NULL)";

QString cs()
{
    return appState().Conexiones.Principal;
}

// Selects all eleven columns, so it only works on a fully upgraded table. Keys are lower-case
// column names, and nulls become strings through SinNulo.
QList<QVariantMap> rows(const QString &where = {})
{
    QList<QVariantMap> out;
    Recordset rs;
    AbrirConsulta(rs, "SELECT Email, Smtp, Puerto, Ssl, Usuario, Password, Outlook, VisMsg, Portal, "
                      "Apli, CodUsu FROM ConfMail " + where, 0, cs());
    while (!rs.EOF_()) {
        QVariantMap m;
        for (int i = 0; i < rs.fieldCount(); ++i)
            m.insert(rs.column(i).name.toLower(), SinNulo(rs.value(i)));
        out << m;
        rs.MoveNext();
    }
    return out;
}

// Returns the columns found, in this fixed order, so the result can be compared with an ordered
// list.
QStringList columns()
{
    QStringList out;
    for (const QString c : {"Email", "Smtp", "Puerto", "Ssl", "Usuario", "Password", "Outlook",
                            "VisMsg", "Portal", "Apli", "CodUsu"})
        if (ProbarColumna("ConfMail", c, cs()))
            out << c;
    return out;
}

// Sends a synthetic focus-out, so the handler that fills in presets runs without a window having
// focus.
void focusOut(QWidget *w)
{
    QFocusEvent e(QEvent::FocusOut);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

class TstConfMail : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellTestDb> db;

private slots:
    // Each test gets a fresh Brivane database; the current user is 001.
    void init()
    {
        db = std::make_unique<ShellTestDb>();
        db->createDatabase("Brivane");
        appState().CodUsu = "001";
    }
    void cleanup() { db.reset(); }

    // With no table, CrearTablaConfMail creates all eleven columns. Older generations are brought
    // to eight columns and a third-generation table is left as it is. ActualizarConfMail then
    // always ends with eleven. Rows of the older generations get Apli G and the current user as
    // CodUsu.
    void upgrades_data()
    {
        QTest::addColumn<QString>("create");
        QTest::addColumn<QStringList>("afterDialog");
        QTest::addColumn<bool>("rowsBecomeAdmin");

        const QStringList eight{"Email", "Smtp", "Puerto", "Ssl", "Usuario", "Password", "Outlook",
                                "VisMsg"};
        const QStringList all = eight + QStringList{"Portal", "Apli", "CodUsu"};
        QTest::newRow("no table") << QString() << all << false;
        QTest::newRow("first generation") << kGen1 << eight << true;
        QTest::newRow("second generation") << kGen2 << eight << true;
        QTest::newRow("third generation") << bv::confMailCreate() << all << false;
    }
    void upgrades()
    {
        QFETCH(QString, create);
        QFETCH(QStringList, afterDialog);
        QFETCH(bool, rowsBecomeAdmin);
        bv::ScriptedDialogs answers;
        if (!create.isEmpty()) {
            EjecutarSql(create, cs());
            EjecutarSql("INSERT INTO ConfMail (Email, Smtp) VALUES ('a@b.es', 'smtp.b.es')", cs());
        }
        CrearTablaConfMail();
        QCOMPARE(columns(), afterDialog);
        // Running it twice must leave the columns unchanged.
        CrearTablaConfMail();  // a second run changes nothing
        QCOMPARE(columns(), afterDialog);

        ActualizarConfMail();
        QCOMPARE(columns().size(), 11);
        const QList<QVariantMap> r = rows();
        QCOMPARE(r.size(), create.isEmpty() ? 0 : 1);
        if (!r.isEmpty()) {
            QCOMPARE(r[0]["email"].toString(), QString("a@b.es"));
            QCOMPARE(r[0]["apli"].toString(), QString(rowsBecomeAdmin ? "G" : ""));
            QCOMPARE(r[0]["codusu"].toString(), QString(rowsBecomeAdmin ? "001" : ""));
        }
        // No standard question may be asked during the upgrade.
        QVERIFY(answers.standards.isEmpty());
    }

    void mainDatabaseFileGone_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::newRow("file deleted after the first start") << true;
        QTest::newRow("never created") << false;
    }
    void mainDatabaseFileGone()
    {
        // The start's upgrade step and the launcher's check say so in the system's own box,
        // never with the provider's raw error.
        QFETCH(bool, registered);
        // Closes every connection first, so the database file can be removed.
        bv::db::engine().closeAll();
        if (registered) {
            const QString file = bv::db::SqliteEngine::databaseFile(appState().NomServidor, "Brivane");
            QVERIFY(!file.isEmpty());
            QVERIFY(QFile::remove(file));
        } else {
            EjecutarSql("DROP DATABASE Brivane", appState().Conexiones.Master);
        }
        // Both the upgrade and ExisteBasePrincipal show this exact text with flags 64, never the
        // provider's own error.
        const QString texto = "No existe la base de datos. Entre en alguno de los programas antes "
                              "de consultar esta opción. ";
        bv::ScriptedDialogs answers;
        ActualizarConfMail();
        QVERIFY(answers.standards.isEmpty());
        QCOMPARE(answers.texts(), QStringList{texto});
        QCOMPARE(answers.messages.value(0).flags, 64);
        // Clears the first message so the second check is counted on its own.
        answers.clear();
        QVERIFY(!FrmBase::ExisteBasePrincipal());
        QCOMPARE(answers.texts(), QStringList{texto});
    }

    // Every field contains quotes. The password must be stored as Codificar gives it, never as
    // typed. With these flags the row gets Portal 0 and Outlook 0, Apli G and the user passed in.
    void roundTripKeepsQuotesAndScramblesThePassword()
    {
        CrearTablaConfMail();
        bv::MailSettings m;
        m.email = "o'brien@empresa.es";
        m.smtp = "smtp.o'brien.es";
        m.puerto = "65535";
        m.ssl = "1";
        m.usuario = "d'artagnan";
        m.password = "cla've'";
        bv::saveGeneralMail("002", false, true, m, cs());

        const QList<QVariantMap> r = rows();
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0]["password"].toString(), Codificar("cla've'"));
        QVERIFY(r[0]["password"].toString() != "cla've'");
        QCOMPARE(r[0]["portal"].toString(), QString("0"));
        QCOMPARE(r[0]["apli"].toString(), QString("G"));
        QCOMPARE(r[0]["codusu"].toString(), QString("002"));
        QCOMPARE(r[0]["outlook"].toString(), QString("0"));

        const auto back = bv::readGeneralMail("002", cs());
        QVERIFY(back);
        QCOMPARE(back->email, m.email);
        QCOMPARE(back->smtp, m.smtp);
        QCOMPARE(back->puerto, m.puerto);
        QCOMPARE(back->usuario, m.usuario);
        QCOMPARE(back->password, m.password);
        // User 001 has no row, yet the result still holds a value, with an empty email.
        QVERIFY(!bv::readGeneralMail("001", cs())->email.size());
    }

    // Rows of another application (C) and another user (002) must stay untouched. Two saves for
    // 001 leave one general row holding the last email, three rows in all. Saving with both flags
    // false deletes only that general row.
    void saveUpdatesTheOneGeneralRow()
    {
        CrearTablaConfMail();
        EjecutarSql("INSERT INTO ConfMail (Email, Apli, CodUsu) VALUES ('otro@x.es', 'C', '001')", cs());
        EjecutarSql("INSERT INTO ConfMail (Email, Apli, CodUsu) VALUES ('otro@x.es', 'G', '002')", cs());
        bv::MailSettings m;
        m.email = "uno@x.es";
        bv::saveGeneralMail("001", false, true, m, cs());
        m.email = "dos@x.es";
        bv::saveGeneralMail("001", false, true, m, cs());
        const QList<QVariantMap> g = rows("WHERE Apli = 'G' And CodUsu = '001'");
        QCOMPARE(g.size(), 1);
        QCOMPARE(g[0]["email"].toString(), QString("dos@x.es"));
        QCOMPARE(rows().size(), 3);

        // Neither mode: only the user's general row goes.
        bv::saveGeneralMail("001", false, false, m, cs());
        QCOMPARE(rows("WHERE Apli = 'G' And CodUsu = '001'").size(), 0);
        QCOMPARE(rows().size(), 2);
    }

    // Without the table, reading returns nothing and saving creates no table. The tab loads with
    // no mode ticked, and its save still reports success.
    void missingTableIsLeftAlone()
    {
        QVERIFY(!bv::readGeneralMail("001", cs()));
        bv::MailSettings m;
        m.email = "a@b.es";
        bv::saveGeneralMail("001", false, true, m, cs());
        QVERIFY(!ExisteCampo("confmail", "email", cs()));

        FichaCorreo tab;
        tab.CargarCorreo();
        QVERIFY(!tab.ChkCta->isChecked());
        QVERIFY(tab.GrabarCorreo());
    }

    // The first generation lacks columns that the save names, so the save fails: it returns false
    // and shows one message with flags 16, and the old row is left as it was.
    void failedSaveChangesNothingAndSaysWhy()
    {
        // A first-generation table: the statements name columns it lacks.
        EjecutarSql(kGen1, cs());
        EjecutarSql("INSERT INTO ConfMail (Email) VALUES ('viejo@x.es')", cs());
        bv::ScriptedDialogs answers;
        FichaCorreo tab;
        tab.ChkCta->click();
        tab.TxtMail->setText("nuevo@x.es");
        QVERIFY(!tab.GrabarCorreo());
        QCOMPARE(answers.messages.size(), 1);
        QCOMPARE(answers.messages[0].flags, 16);
        Recordset rs;
        AbrirConsulta(rs, "SELECT Email FROM ConfMail", 0, cs());
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(SinNulo(rs["Email"]), QString("viejo@x.es"));
    }

    // Ticking Outlook clears the account fields and unticks SSL. So the saved row has Outlook 1
    // and VisMsg 1, an empty email and smtp, and SSL 0, even though these were typed in first.
    void outlookSavedWithEmptyAccount()
    {
        CrearTablaConfMail();
        FichaCorreo tab;
        tab.CargarCorreo();
        tab.ChkCta->click();
        tab.TxtMail->setText("a@b.es");
        tab.TxtSmtp->setText("smtp.b.es");
        tab.ChkSsl->setChecked(true);
        tab.ChkOutlook->click();
        tab.ChkVisMsg->click();
        QVERIFY(tab.GrabarCorreo());
        const QList<QVariantMap> r = rows();
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0]["outlook"].toString(), QString("1"));
        QCOMPARE(r[0]["vismsg"].toString(), QString("1"));
        QCOMPARE(r[0]["email"].toString(), QString());
        QCOMPARE(r[0]["smtp"].toString(), QString());
        QCOMPARE(r[0]["ssl"].toString(), QString("0"));
    }

    // Outlook 1 hides the account and enables VisMsg. SSL is ticked only by 1; an empty value or a
    // letter leaves it unticked. An empty email with Outlook 0 ticks neither mode.
    void loadingTheTab_data()
    {
        QTest::addColumn<QString>("outlook");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("ssl");
        QTest::addColumn<bool>("cuenta");
        QTest::addColumn<bool>("visEnabled");
        QTest::addColumn<QString>("shownMail");
        QTest::addColumn<bool>("sslTicked");

        QTest::newRow("account") << "0" << "a@b.es" << "1" << true << false << "a@b.es" << true;
        QTest::newRow("outlook clears the account") << "1" << "a@b.es" << "1" << false << true << ""
                                                    << false;
        QTest::newRow("empty ssl") << "0" << "a@b.es" << "" << true << false << "a@b.es" << false;
        QTest::newRow("ssl not a number") << "0" << "a@b.es" << "s" << true << false << "a@b.es"
                                          << false;
        QTest::newRow("no mode") << "0" << "" << "0" << false << false << "" << false;
    }
    void loadingTheTab()
    {
        QFETCH(QString, outlook);
        QFETCH(QString, email);
        QFETCH(QString, ssl);
        QFETCH(bool, cuenta);
        QFETCH(bool, visEnabled);
        QFETCH(QString, shownMail);
        QFETCH(bool, sslTicked);
        CrearTablaConfMail();
        // Every value passes through sqlQuote, and the password is stored encoded, as the save
        // would store it.
        EjecutarSql("INSERT INTO ConfMail (Email, Smtp, Puerto, Ssl, Usuario, Password, Outlook, VisMsg, "
                    "Portal, Apli, CodUsu) VALUES (" + bv::sqlQuote(email) + ", 'smtp.b.es', '587', "
                    + bv::sqlQuote(ssl) + ", 'yo', " + bv::sqlQuote(Codificar("pw")) + ", "
                    + bv::sqlQuote(outlook) + ", '1', '0', 'G', '001')", cs());
        FichaCorreo tab;
        tab.CargarCorreo();
        QCOMPARE(tab.ChkOutlook->isChecked(), outlook == "1");
        QCOMPARE(tab.ChkCta->isChecked(), cuenta);
        QCOMPARE(tab.ChkVisMsg->isEnabled(), visEnabled);
        QCOMPARE(tab.TxtMail->text(), shownMail);
        QCOMPARE(tab.ChkSsl->isChecked(), sslTicked);
        // Only an account row shows the decoded password and the port.
        if (outlook != "1" && !email.isEmpty()) {
            QCOMPARE(tab.TxtPass->text(), QString("pw"));
            QCOMPARE(tab.TxtPto->text(), QString("587"));
        }
    }

    // The account and Outlook modes exclude each other. Switching mode clears the account fields
    // and SSL. VisMsg is enabled only while Outlook is ticked, and leaving Outlook unticks it.
    // Unticking the account also clears its fields.
    void modeRules()
    {
        FichaCorreo tab;
        auto fill = [&] {
            tab.TxtMail->setText("a@b.es");
            tab.TxtSmtp->setText("s");
            tab.TxtPto->setText("25");
            tab.TxtUsu->setText("u");
            tab.TxtPass->setText("p");
            tab.ChkSsl->setChecked(true);
        };
        auto empty = [&] {
            return tab.TxtMail->text().isEmpty() && tab.TxtSmtp->text().isEmpty()
                && tab.TxtPto->text().isEmpty() && tab.TxtUsu->text().isEmpty()
                && tab.TxtPass->text().isEmpty();
        };

        tab.ChkCta->click();
        fill();
        tab.ChkOutlook->click();
        QVERIFY(!tab.ChkCta->isChecked());
        QVERIFY(!tab.ChkSsl->isChecked());
        QVERIFY(tab.ChkVisMsg->isEnabled());
        QVERIFY(empty());

        tab.ChkVisMsg->click();
        tab.ChkCta->click();
        QVERIFY(!tab.ChkOutlook->isChecked());
        QVERIFY(!tab.ChkVisMsg->isChecked());
        QVERIFY(!tab.ChkVisMsg->isEnabled());

        // The account fields stay editable whichever mode is ticked.
        QVERIFY(tab.TxtMail->isEnabled() && !tab.TxtMail->isReadOnly());
        fill();
        tab.ChkCta->click();
        QVERIFY(!tab.ChkSsl->isChecked());
        QVERIFY(empty());

        // Outlook on, VisMsg on, then Outlook off: VisMsg ends unticked and disabled.
        tab.ChkOutlook->click();
        tab.ChkVisMsg->click();
        tab.ChkOutlook->click();
        QVERIFY(!tab.ChkVisMsg->isChecked());
        QVERIFY(!tab.ChkVisMsg->isEnabled());
    }

    // Each preset domain fills in its smtp, port and SSL. The expected values of the capitals row
    // and of an unknown domain are the ones typed in by hand, so an upper-case domain is not
    // matched.
    void presets_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("smtp");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("ssl");
        for (const bv::MailPreset &p : bv::mailPresets())
            QTest::newRow(qPrintable(p.domain)) << "ana@" + p.domain << p.smtp << p.port << p.ssl;
        QTest::newRow("capitals") << "ANA@" + bv::mailPresets()[0].domain.toUpper() << "mio" << "99"
                                  << true;
        QTest::newRow("other domain") << "ana@empresa.es" << "mio" << "99" << true;
    }
    void presets()
    {
        QFETCH(QString, email);
        QFETCH(QString, smtp);
        QFETCH(QString, port);
        QFETCH(bool, ssl);
        FichaCorreo tab;
        // Typed values are set first, so a case that applies no preset shows them unchanged.
        tab.TxtSmtp->setText("mio");
        tab.TxtPto->setText("99");
        tab.ChkSsl->setChecked(true);
        tab.TxtMail->setText(email);
        focusOut(tab.TxtMail);
        QCOMPARE(tab.TxtSmtp->text(), smtp);
        QCOMPARE(tab.TxtPto->text(), port);
        QCOMPARE(tab.ChkSsl->isChecked(), ssl);
    }

    // The widget is shown and focused so the key events reach it. Letters are dropped and at most
    // five digits are kept: 5a87123 becomes 587123, then 58712.
    void portTakesFiveDigits()
    {
        FichaCorreo tab;
        tab.show();
        tab.TxtPto->setFocus();
        QTest::keyClicks(tab.TxtPto, "5a87123");
        QCOMPARE(tab.TxtPto->text(), QString("58712"));
    }
};

QTEST_MAIN(TstConfMail)
#include "tst_confmail.moc"
