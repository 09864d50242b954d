// The mail-account lookup on a real ConfMail table (modes, fields, errors) and the hand-off of
// the outgoing message to a stand-in mail client.
#include <QtTest>

#include "../shell/shelltestdb.h"
#include "clscorreo.h"
#include "confmail.h"
#include "confmailfila.h"
#include "dialogs.h"
#include "gestioncorreo.h"
#include "mailclientstub.h"
#include "scrambler.h"

using bv::test::insertConfMail;

namespace {

// A ConfMail row, as insertConfMail takes it.
using Row = QStringList;

} // namespace

// Registers QList<QStringList> as a metatype so that a data column in lookup_data can carry a
// whole list of ConfMail rows for each case.
Q_DECLARE_METATYPE(QList<QStringList>)

class TstGestionCorreo : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellTestDb> db;

private slots:
    // Each test function starts on a new Brivane database with an empty ConfMail table. User code
    // 002 and program letter G are the values the data rows below are written to match.
    void init()
    {
        db = std::make_unique<ShellTestDb>();
        db->createDatabase("Brivane");
        EjecutarSql(bv::confMailCreate(), appState().Conexiones.Principal);
        appState().CodUsu = "002";
        appState().LetraAplicacion = "G";
        // mapiOutgoing() returns one shared outgoing message, so it is emptied here; otherwise the
        // recipients set by one hand-off test would still be there in the next.
        bv::mapiOutgoing().clear();
    }
    // Releases the database after every test function, so the next init makes a new one.
    void cleanup() { db.reset(); }

    // Each case gives the ConfMail rows to insert, the program letter in effect, and the expected
    // mode, address, server, port, SSL, Outlook and VisMsg of the account found. A row's fields
    // run Apli, CodUsu, Email, Smtp, Puerto, Ssl, Usuario, Password, then three flags.
    void lookup_data()
    {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("letra");
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("smtp");
        QTest::addColumn<int>("puerto");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<bool>("outlook");
        QTest::addColumn<bool>("visMsg");

        // The stored password is scrambled with Codificar, as the table holds it; lookup() checks
        // that it comes back still scrambled.
        const QString pw = Codificar("CLAVE");
        // The spaces around address, server and user test trimming. Port "587" and Ssl "1" must
        // come out as 587 and true.
        const Row account{"G", "002", " ofi@a.es ", " smtp.a.es ", "587", "1", " ofi ", pw, "0", "0", "0"};
        // With no row at all, the result is mode 0 with every field empty.
        QTest::newRow("no row") << QList<Row>{} << "G" << 0 << "" << "" << 0 << false << false << false;
        // A row with no account but the first two flags set gives mode 1 with VisMsg true and
        // nothing else filled.
        QTest::newRow("mail client")
            << QList<Row>{{"G", "002", "", "", "", "", "", "", "1", "1", "0"}} << "G" << 1 << "" << ""
            << 0 << false << false << true;
        QTest::newRow("own account, trimmed")
            << QList<Row>{account} << "G" << 2 << "ofi@a.es" << "smtp.a.es" << 587 << true << false << false;
        // A server without an address is not an account: the result is mode 0, and none of the
        // row's other fields come through.
        QTest::newRow("no address, server filled")
            << QList<Row>{{"G", "002", "", "smtp.a.es", "25", "0", "u", pw, "0", "0", "0"}} << "G" << 0
            << "" << "" << 0 << false << false << false;
        // The row only counts when both its CodUsu and its Apli match the current user and
        // program; this case and the next each break one of the two.
        QTest::newRow("another user's row")
            << QList<Row>{{"G", "001", "x@a.es", "s", "25", "0", "u", pw, "0", "0", "0"}} << "G" << 0
            << "" << "" << 0 << false << false << false;
        QTest::newRow("another program's row")
            << QList<Row>{{"F", "002", "x@a.es", "s", "25", "0", "u", pw, "0", "0", "0"}} << "G" << 0
            << "" << "" << 0 << false << false << false;
        // Setting the eleventh field on the G row itself turns mode 1 into mode 3, with Outlook
        // true as well.
        QTest::newRow("general row through the mail client is mode 3")
            << QList<Row>{{"G", "002", "", "", "", "", "", "", "1", "1", "1"}} << "G" << 3 << "" << ""
            << 0 << false << true << true;
        // The F row's eleventh field sends the lookup to the G row of the same user. The result is
        // mode 3 with G's address and server, and G's port "~" ends as 0 with no message shown.
        QTest::newRow("program row points at general account")
            << QList<Row>{{"F", "002", "", "", "", "", "", "", "0", "0", "1"},
                          {"G", "002", "g@a.es", "smtp.g.es", "~", "0", "g", pw, "0", "0", "0"}}
            << "F" << 3 << "g@a.es" << "smtp.g.es" << 0 << false << false << false;
        // The F row still points at the general account, but no G row exists. The mode is 3 and
        // all fields stay empty, even though the F row holds its own address.
        QTest::newRow("general account missing")
            << QList<Row>{{"F", "002", "x@a.es", "s", "25", "1", "u", pw, "0", "0", "1"}} << "F" << 3
            << "" << "" << 0 << false << false << false;
        // A G row whose address is a single space has no account once trimmed, so the result falls
        // back to mode 0.
        QTest::newRow("general row without account")
            << QList<Row>{{"F", "002", "", "", "", "", "", "", "0", "0", "1"},
                          {"G", "002", " ", "smtp.g.es", "25", "0", "g", pw, "0", "0", "0"}}
            << "F" << 0 << "" << "" << 0 << false << false << false;
        // An empty port reads as 0 with no message, unlike the non-numeric port in
        // errorsGiveEmptyRecord.
        QTest::newRow("empty port")
            << QList<Row>{{"G", "002", "ofi@a.es", "s", "", "0", "u", pw, "0", "0", "0"}} << "G" << 2
            << "ofi@a.es" << "s" << 0 << false << false << false;
    }
    void lookup()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, letra);
        QFETCH(int, modo);
        QFETCH(QString, email);
        QFETCH(QString, smtp);
        QFETCH(int, puerto);
        QFETCH(bool, ssl);
        QFETCH(bool, outlook);
        QFETCH(bool, visMsg);
        // Rows go in in list order; one case relies on the F row being present alongside the G row
        // it points at.
        for (const Row &r : rows)
            insertConfMail(r);
        appState().LetraAplicacion = letra;
        // Collects any dialog raised during the lookup, so the next check can require that none
        // was shown.
        bv::ScriptedDialogs dlg;
        const bv::MailAccount a = BuscarCuentaCorreo(appState().Conexiones.Principal);
        QVERIFY(dlg.texts().isEmpty());
        QCOMPARE(a.modo, modo);
        QCOMPARE(a.Email, email);
        QCOMPARE(a.Smtp, smtp);
        QCOMPARE(a.Puerto, puerto);
        QCOMPARE(a.Ssl, ssl);
        QCOMPARE(a.Outlook, outlook);
        QCOMPARE(a.VisMsg, visMsg);
        // User and password are compared only for own-account rows (mode 2). The user must equal
        // the row's seventh field trimmed, " ofi " becoming "ofi".
        if (modo == 2) {
            QCOMPARE(a.Usuario, rows[0][6].trimmed());
            QCOMPARE(a.Password, Codificar("CLAVE"));  // left scrambled
        }
    }

    // A single quote in the user code must neither stop the row from being found nor raise a
    // message.
    void quoteInUserCode()
    {
        insertConfMail({"G", "0'2", "q@a.es", "s", "25", "0", "u", "p", "0", "0", "0"});
        appState().CodUsu = "0'2";
        bv::ScriptedDialogs dlg;
        QCOMPARE(BuscarCuentaCorreo(appState().Conexiones.Principal).Email, QStringLiteral("q@a.es"));
        QVERIFY(dlg.texts().isEmpty());
    }

    // Both errors must end in one information message. A non-numeric port produces the
    // type-mismatch text; a missing table produces some other text starting with "Error: ".
    void errorsGiveEmptyRecord_data()
    {
        QTest::addColumn<bool>("dropTable");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("port not a number") << false << "Error: 13. No coinciden los tipos";
        QTest::newRow("no table") << true << "Error: ";
    }
    // Whatever the error, the lookup returns an empty record with mode 0 instead of throwing,
    // after exactly one message.
    void errorsGiveEmptyRecord()
    {
        QFETCH(bool, dropTable);
        QFETCH(QString, prefix);
        // Port "abc" is in the row for both cases. In the "no table" case the table is then
        // dropped, so the port is never read.
        insertConfMail({"G", "002", "ofi@a.es", "s", "abc", "1", "u", "p", "0", "0", "0"});
        if (dropTable)
            EjecutarSql("DROP TABLE ConfMail", appState().Conexiones.Principal);
        bv::ScriptedDialogs dlg;
        const bv::MailAccount a = BuscarCuentaCorreo(appState().Conexiones.Principal);
        QCOMPARE(a.modo, 0);
        QVERIFY(a.Email.isEmpty());
        QCOMPARE(dlg.messages.size(), 1);
        QVERIFY2(dlg.messages[0].prompt.startsWith(prefix), qPrintable(dlg.messages[0].prompt));
        QCOMPARE(dlg.messages[0].flags, 64);  // information icon
    }

    // The expected list is the client's full command line in order. An argument that is exactly
    // "@" is swapped for the attachment's path before comparing.
    void handOff_data()
    {
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one recipient, attachment")
            << QStringList{"soporte@b.es"} << "Línea 1\r\nLínea 2"
            << QStringList{"--utf8", "--subject", "Asunto", "--body", "Línea 1\r\nLínea 2", "--attach",
                           "@", "soporte@b.es"};
        QTest::newRow("empty body is one space")
            << QStringList{"a@b.es", "c@d.es", "", "e@f.es"} << ""
            << QStringList{"--utf8", "--subject", "Asunto", "--body", " ", "--attach", "@", "a@b.es",
                           "c@d.es"};
        // With no recipients, the command line ends at the attachment.
        QTest::newRow("no recipient") << QStringList{} << "x"
                                      << QStringList{"--utf8", "--subject", "Asunto", "--body", "x",
                                                     "--attach", "@"};
    }
    // An empty copia.zip is made in the client's folder and attached. AcuseRecibo is set, yet no
    // argument for it appears in any expected list.
    void handOff()
    {
        QFETCH(QStringList, to);
        QFETCH(QString, body);
        QFETCH(QStringList, expected);
        MailClientStub client;
        const QString file = client.dir.filePath("copia.zip");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        bv::MapiOutgoing &o = bv::mapiOutgoing();
        // Recipients fill Destinatarios from index 0 up, in the order given.
        for (int i = 0; i < to.size(); ++i)
            o.Destinatarios[i] = to[i];
        o.Asunto = "Asunto";
        o.Cuerpo = body;
        o.AcuseRecibo = true;
        o.Adjuntos[0] = file;
        MAPISession session;
        MAPIMessages messages;
        QVERIFY(EnviarPorMapi(bv::MailAccount(), &session, &messages));
        // After a hand-off to the client, the session ID is left at 0.
        QCOMPARE(session.SessionID(), 0);
        // The anchored pattern matches only an argument that is "@" alone, so addresses containing
        // "@" are untouched.
        expected.replaceInStrings(QRegularExpression("^@$"), file);
        QCOMPARE(client.arguments(), expected);
    }

    void hundredRecipients()
    {
        MailClientStub client;
        for (int i = 0; i < 100; ++i)
            bv::mapiOutgoing().Destinatarios[i] = QString("u%1@a.es").arg(i);
        MAPISession session;
        MAPIMessages messages;
        QVERIFY(EnviarPorMapi(bv::MailAccount(), &session, &messages));
        QCOMPARE(client.arguments().last(), QStringLiteral("u99@a.es"));
    }

    // With the client program set to a path that does not exist, EnviarPorMapi returns false
    // rather than throwing. The empty setting restores the default client for later tests.
    void noClient()
    {
        bv::mail::setClientProgram("/no/existe/xdg-email");
        bv::mapiOutgoing().Destinatarios[0] = "a@b.es";
        MAPISession session;
        MAPIMessages messages;
        QVERIFY(!EnviarPorMapi(bv::MailAccount(), &session, &messages));
        bv::mail::setClientProgram({});
    }

    // A client that fails says so in one Spanish sentence; what it printed is the error's detail,
    // kept in the mail's failure log.
    void clientRefuses()
    {
        // The mail log goes to a folder of this test's own; ClsCorreo::rutaLog() is opened below
        // to read what was written there.
        QTemporaryDir registro;
        appState().RutaLogCorreo = registro.path();
        // This client exits with code 4 after printing the usage text; the expected description
        // quotes that code.
        MailClientStub client(4, MailClientStub::usage());
        bv::mapiOutgoing().Destinatarios[0] = "a@b.es";
        MAPISession session;
        MAPIMessages messages;
        // EnviarPorMapi must throw BvError here; returning normally fails the test.
        try {
            EnviarPorMapi(bv::MailAccount(), &session, &messages);
            QFAIL("no error");
        } catch (const BvError &e) {
            QCOMPARE(e.descripcion(), QStringLiteral("El programa de correo electrónico no aceptó el mensaje (código 4)."));
            // The error's help text is the client's printed output, trimmed.
            QCOMPARE(e.ayuda(), QString::fromUtf8(MailClientStub::usage()).trimmed());
        }
        QVERIFY(client.ran());
        QFile log(ClsCorreo::rutaLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(log.readAll());
        // In the log, the client's output follows a CRLF and the "Detalle: " label, with its own
        // lines kept.
        QVERIFY2(texto.contains("\r\nDetalle: mail-tool: no method available for opening the message\r\nUsage: "),
                 qPrintable(texto));
    }
};

// Builds the test application and runs the slots of TstGestionCorreo.
QTEST_MAIN(TstGestionCorreo)
#include "tst_gestioncorreo.moc"
