// The support incident form: its fields, the account it prepares, and each way of sending
// (SMTP account, mail client, none, failure) against a loopback SMTP server and a stand-in
// mail client.
#include <QtTest>

#include "../shell/shelltestdb.h"
#include "clscorreo.h"
#include "confmail.h"
#include "confmailfila.h"
#include "controles.h"
#include "dialogs.h"
#include "formularios.h"
#include "frmenvsop.h"
#include "frmprogre.h"
#include "ganchos.h"
#include "mailclientstub.h"
#include "scrambler.h"
#include "smtptestserver.h"
#include "tuberia.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTextEdit>

#include <unistd.h>

using bv::test::insertConfMail;

namespace {

// Support address set as the collaborator's mail in init; every send expects it as the only SMTP
// recipient, and the mail client receives it as its last argument.
const QString kSoporte = QStringLiteral("soporte@brivane.es");

// Fills every field the message body draws from, with values that show each conversion: "ACME
// <sl>" is escaped to &lt;sl&gt; in the HTML body but passed raw to the mail client, "uno\ndos"
// becomes "uno<br/>dos" in HTML and "uno\r\ndos" in the plain body, and the phone number uses all
// 9 allowed digits.
void fillForm(FrmEnvSop &f)
{
    f.TxtAsunMail->setText("Error al copiar");
    f.txtAtencion->setText("Ana");
    f.txtEmp->setText("ACME <sl>");
    f.txtInci->setText("Falla");
    f.TxtConteMail->setPlainText("uno\ndos");
    f.txtCliente->setText("Cli");
    f.txtPerCon->setText("Pe");
    f.txtTel->setText("912345678");
}

} // namespace

// Each test gets a fresh test database and settings from init, and cleanup drops them, so ConfMail
// rows inserted by one test never reach the next.
class TstFrmEnvSop : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellTestDb> db;
    // Path of the 5000-byte copy archive that init creates; tests that send it expect one
    // attachment named CopiaC_T_2026.zip of size 5000.
    QString archivo;

private slots:
    // The database must exist before the ConfMail table is created on its principal connection;
    // rows inserted with user code 002 then count as this user's own settings.
    void init()
    {
        db = std::make_unique<ShellTestDb>();
        db->createDatabase("Brivane");
        EjecutarSql(bv::confMailCreate(), appState().Conexiones.Principal);
        appState().CodUsu = "002";
        // sendsThroughAccount checks that this reads "G" after a send through the account.
        appState().LetraAplicacion = "C";
        appState().Colaborador.mail = kSoporte;
        // Points the mail log at the test's install folder; the failure tests check that
        // ClsCorreo::rutaLog() exists afterwards, and the successful hand-off case checks that it
        // does not.
        appState().RutaLogCorreo = db->install;
        // This client code appears lowercased in the message body as "Cod. Cliente: cliente7".
        GrabarIni("Actualizacion", "Usuario", "CLIENTE7", bv::paths::machineSettingsFile());
        // The archive sits in a copias subfolder, which must be created before the file can be
        // opened for writing.
        archivo = db->tmp.filePath("copias/CopiaC_T_2026.zip");
        QDir().mkpath(db->tmp.filePath("copias"));
        QFile f(archivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'c'));
    }
    void cleanup() { db.reset(); }

    // Each row names a txtLetras child, its maxLength, and a tooltip that must also be its help
    // text: 9 for the phone, 50 for the email and 64 for every other field.
    void fields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("tip");
        QTest::newRow("copia") << "txtCopia" << 64 << "Copia adjunta";
        QTest::newRow("asunto") << "TxtAsunMail" << 64 << "Asunto del mensaje";
        QTest::newRow("atencion") << "txtAtencion" << 64 << "Persona que solicita la copia";
        QTest::newRow("empresa") << "txtEmp" << 64 << "Empresa o operario dónde se produce la incidencia";
        QTest::newRow("incidencia") << "txtInci" << 64 << "Indique la incidencial";
        QTest::newRow("cliente") << "txtCliente" << 64 << "Cliente";
        QTest::newRow("contacto") << "txtPerCon" << 64 << "Persona de contacto .";
        QTest::newRow("telefono") << "txtTel" << 9 << "Teléfono";
        QTest::newRow("email") << "txtEmail" << 50 << "Dirección de correo";
    }
    // Besides the per-field checks, every row also confirms the window title, the two button
    // captions and that the body is a QTextEdit.
    void fields()
    {
        QFETCH(QString, name);
        QFETCH(int, limit);
        QFETCH(QString, tip);
        FrmEnvSop f;
        QCOMPARE(f.windowTitle(), QStringLiteral("Envío correo soporte técnico"));
        auto *t = f.findChild<txtLetras *>(name);
        QVERIFY(t);
        QCOMPARE(t->maxLength(), limit);
        QCOMPARE(t->toolTip(), tip);
        QCOMPARE(t->textoAyuda(), tip);
        QCOMPARE(f.findChild<RiZodoz *>("Cmdaceptar")->text(), QStringLiteral("&Enviar"));
        QCOMPARE(f.findChild<RiZodoz *>("Cmdsalir")->text(), QStringLiteral("&Cancelar"));
        QVERIFY(f.findChild<QTextEdit *>("TxtConteMail"));
    }

    // Typing "91a-234567890" one character at a time drops 'a' and '-', leaving eleven digits. The
    // 9-character limit then keeps only "912345678".
    void phoneTakesDigitsOnly()
    {
        FrmEnvSop f;
        f.show();
        f.txtTel->setFocus();
        // Key_unknown with a text makes each keystroke carry just its character, so the field's
        // own input filtering decides what is kept.
        for (QChar c : QStringLiteral("91a-234567890"))
            QTest::sendKeyEvent(QTest::KeyAction::Click, f.txtTel, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(f.txtTel->text(), QStringLiteral("912345678"));
    }

    // The shown name is whatever follows the last separator, whether a Windows backslash or a
    // slash. A bare name is shown unchanged.
    void archiveName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("windows path") << "C:\\Copias\\Brivane\\CopiaC_T_2026.rar" << "CopiaC_T_2026.rar";
        QTest::newRow("local path") << "/srv/copias/CopiaC_U_2026.zip" << "CopiaC_U_2026.zip";
        QTest::newRow("bare name") << "Copia.zip" << "Copia.zip";
    }
    void archiveName()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        FrmEnvSop f;
        f.FicCopia = path;
        f.cargar();
        QCOMPARE(f.txtCopia->text(), shown);
        // After cargar the copy field only displays the name and is read-only.
        QVERIFY(f.txtCopia->isReadOnly());
    }

    // Columns are in the order insertConfMail takes them; the expectations show column 3 as the
    // sender, column 5 as the port, column 6 as the SSL flag, and column 8 as a password stored
    // through Codificar.
    void supportAccount_data()
    {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("puerto");
        QTest::addColumn<bool>("ssl");
        const QString pw = Codificar("CLAVE");
        QTest::newRow("none") << QList<QStringList>{} << false << "" << false;
        // Neither row qualifies: the first has an empty user column and the second has "~" as its
        // server. The form then has no account and an empty email field.
        QTest::newRow("incomplete rows only")
            << QList<QStringList>{{"G", "001", "a@b.es", "s", "25", "1", "", pw, "0", "0", "0"},
                                  {"G", "003", "a@b.es", "~", "25", "1", "u", pw, "0", "0", "0"}}
            << false << "" << false;
        // A complete row under another user code (005) is still taken, and an empty port becomes
        // "25".
        QTest::newRow("another user's account, empty port")
            << QList<QStringList>{{"N", "005", "a@b.es", "smtp.b.es", "", "1", "u", pw, "0", "0", "0"}}
            << true << "25" << true;
        // A stored port of "0" also falls back to "25".
        QTest::newRow("port 0") << QList<QStringList>{{"G", "002", "a@b.es", "s", "0", "0", "u", pw, "1", "0", "0"}}
                                << true << "25" << false;
        QTest::newRow("port kept") << QList<QStringList>{{"G", "002", "a@b.es", "s", "587", "0", "u", pw, "0", "0", "0"}}
                                   << true << "587" << false;
    }
    // correo() is non-null exactly when a qualifying row exists; its address fills both txtEmail
    // and De, the password comes back decoded, and authentication is on in every found case.
    void supportAccount()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(bool, found);
        QFETCH(QString, puerto);
        QFETCH(bool, ssl);
        for (const QStringList &r : rows)
            insertConfMail(r);
        FrmEnvSop f;
        f.cargar();
        QCOMPARE(f.correo() != nullptr, found);
        if (!found) {
            QVERIFY(f.txtEmail->text().isEmpty());
            return;
        }
        QCOMPARE(f.txtEmail->text(), QStringLiteral("a@b.es"));
        QCOMPARE(f.correo()->De, QStringLiteral("a@b.es"));
        QCOMPARE(f.correo()->Puerto, puerto);
        QCOMPARE(f.correo()->UsarSSL, ssl);
        QCOMPARE(f.correo()->Password, QStringLiteral("CLAVE"));
        QVERIFY(f.correo()->UsarAutentificacion);
    }

    // With the ConfMail table gone, cargar must still finish and leave the form with no account.
    void noTableNoAccount()
    {
        EjecutarSql("DROP TABLE ConfMail", appState().Conexiones.Principal);
        bv::ScriptedDialogs dlg;
        FrmEnvSop f;
        f.cargar();
        QVERIFY(!f.correo());
    }

    // In every row, the send is expected to go through the complete account 009 that the test
    // adds. The user's own 002 row is incomplete, is a general row, or is absent.
    void sendsThroughAccount_data()
    {
        QTest::addColumn<QStringList>("userRow");  // the user's own settings
        // Mode 2, but without user and password it is not the complete account sent through.
        QTest::newRow("own account") << QStringList{"G", "002", "x@y.es", "otro.smtp", "25", "0", "", "", "0", "0", "0"};
        QTest::newRow("general row through the mail client")
            << QStringList{"G", "002", "", "", "", "", "", "", "1", "0", "1"};
        QTest::newRow("no settings") << QStringList{};
    }
    // The server only accepts AUTH as ofi:secreto, which matches account 009's user and decoded
    // password. A wrong pick of account or password would fail the send instead of producing the
    // one stored message.
    void sendsThroughAccount()
    {
        QFETCH(QStringList, userRow);
        SmtpTestServer server({"--auth", "ofi:secreto"});
        QVERIFY(server.port);
        MailClientStub client;
        if (!userRow.isEmpty())
            insertConfMail(userRow);
        insertConfMail({"G", "009", "ofi@a.es", "127.0.0.1", QString::number(server.port), "0", "ofi",
                Codificar("secreto"), "0", "0", "0"});
        FrmEnvSop f;
        f.FicCopia = archivo;
        f.cargar();
        fillForm(f);
        bv::ScriptedDialogs dlg;
        // Sending starts from the Enviar button itself, so the button's connection is covered
        // along with EnviarIncidencia.
        QTest::mouseClick(f.Cmdaceptar, Qt::LeftButton);
        QCOMPARE(dlg.texts(), QStringList{"El correo ha sido enviado correctamente."});
        // The success box carries flags 64, and the progress form must be gone once the box is
        // shown.
        QCOMPARE(dlg.messages[0].flags, 64);
        QVERIFY(!Frmprogre::current());
        QVERIFY(!client.ran());
        QCOMPARE(appState().LetraAplicacion, QStringLiteral("G"));

        const auto got = server.messages();
        QCOMPARE(got.size(), 1);
        const auto &m = got[0];
        QCOMPARE(m.rcpt, QStringList{kSoporte});
        QCOMPARE(m.mailFrom, QStringLiteral("ofi@a.es"));
        QCOMPARE(m.summary["subject"].toString(), QStringLiteral("Error al copiar"));
        // A read receipt is requested back to the sending account's own address.
        QCOMPARE(m.summary["receipt"].toString(), QStringLiteral("ofi@a.es"));
        QCOMPARE(m.summary["html"].toString().trimmed(),
                 QStringLiteral("At. de: Ana</br>Emp\\Ope: ACME &lt;sl&gt;</br>Incidencia: Falla</br>"
                                "Descripción: uno<br/>dos</br>Datos cliente </br>Cod. Cliente: cliente7</br>"
                                "Cliente: Cli</br>Persona contacto: Pe</br>Teléfono: 912345678</br>"
                                "Correo: ofi@a.es</br>"));
        const QJsonArray att = m.summary["attachments"].toArray();
        QCOMPARE(att.size(), 1);
        QCOMPARE(att[0].toObject()["name"].toString(), QStringLiteral("CopiaC_T_2026.zip"));
        QCOMPARE(att[0].toObject()["size"].toInt(), 5000);
        // Sending alone must not close the form with an accepted result.
        QVERIFY(f.isVisible() || !f.result());  // the dialog stays open
    }

    // A send that fails on the server is logged and reported with its reason, which names the
    // server: a refused recipient, and a server that is not there at all.
    void failedSendIsLogged_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QString>("reason");
        QTest::newRow("recipient refused") << true << " no ha aceptado el mensaje.";
        QTest::newRow("nothing listening") << false << " no admite la conexión.";
    }
    // Either the server is up and rejects the support recipient, or the port belongs to nothing.
    // The reported reason follows "host:port", so both texts are checked from their start.
    void failedSendIsLogged()
    {
        QFETCH(bool, serverUp);
        QFETCH(QString, reason);
        std::unique_ptr<SmtpTestServer> server;
        int port = 0;
        if (serverUp) {
            server = std::make_unique<SmtpTestServer>(QStringList{"--auth", "ofi:x", "--reject", kSoporte});
            port = server->port;
        } else {
            // This listener only reserves a free loopback port; it closes when the else block
            // ends, so the send finds nothing listening there.
            QTcpServer libre;
            QVERIFY(libre.listen(QHostAddress::LocalHost));
            port = libre.serverPort();
        }
        QVERIFY(port);
        insertConfMail({"G", "002", "ofi@a.es", "127.0.0.1", QString::number(port), "0", "ofi", Codificar("x"),
                        "0", "0", "0"});
        FrmEnvSop f;
        f.FicCopia = archivo;
        f.cargar();
        bv::ScriptedDialogs dlg;
        f.EnviarIncidencia();
        QCOMPARE(dlg.texts().size(), 1);
        const QString text = dlg.texts().first();
        QVERIFY2(text.startsWith("El correo NO ha podido ser enviado.\r\n\r\nEl servidor de correo 127.0.0.1:"
                                 + QString::number(port) + reason),
                 qPrintable(text));
        // A failed send writes the mail log in both cases.
        QVERIFY(QFile::exists(ClsCorreo::rutaLog()));
        QVERIFY(!Frmprogre::current());
    }

    void failuresBeforeSendingAreReported_data()
    {
        QTest::addColumn<bool>("account");
        QTest::addColumn<QString>("fichero");
        QTest::newRow("no complete account") << false << "";
        QTest::newRow("archive missing") << true << "/no/existe/Copia.zip";
    }
    // Both failures happen before anything is sent. Without a complete account the box still gets
    // the failure text, and a missing archive is reported in its place.
    void failuresBeforeSendingAreReported()
    {
        QFETCH(bool, account);
        QFETCH(QString, fichero);
        if (account)
            insertConfMail({"G", "002", "ofi@a.es", "127.0.0.1", "25", "0", "ofi", "x", "0", "0", "0"});
        FrmEnvSop f;
        // An empty fichero means the real archive from init is sent.
        f.FicCopia = fichero.isEmpty() ? archivo : fichero;
        f.cargar();
        bv::ScriptedDialogs dlg;
        f.EnviarIncidencia();
        QCOMPARE(dlg.messages.size(), 1);
        // The prefix is 39 characters ("El correo NO ha podido ser enviado." plus two CRLF pairs),
        // so requiring more than 40 proves a reason follows it.
        QVERIFY(dlg.messages[0].prompt.startsWith("El correo NO ha podido ser enviado.\r\n\r\n"));
        QVERIFY(dlg.messages[0].prompt.size() > 40);
        QVERIFY(!Frmprogre::current());
        // A missing archive is logged, named; an incomplete account is not a send at all.
        QCOMPARE(QFile::exists(ClsCorreo::rutaLog()), !fichero.isEmpty());
    }

    // The mail program hands the message over, or fails: then the box says so in one Spanish
    // sentence, and what the program printed goes to the mail's failure log instead.
    void mailClient_data()
    {
        QTest::addColumn<int>("exitCode");  // -1: the program cannot start
        QTest::addColumn<QByteArray>("says");
        QTest::addColumn<QString>("message");
        // Shared prefix of every failure box; the log check below uses what follows its blank
        // line.
        const QString fallo = QStringLiteral("El correo NO ha podido ser enviado.\r\n\r\n");
        QTest::newRow("handed over") << 0 << QByteArray()
                                     << "El correo se ha abierto en el programa de correo electrónico. Envíelo desde él.";
        QTest::newRow("client refuses")
            << 3 << QByteArray("sin cliente\n")
            << fallo + "El programa de correo electrónico no aceptó el mensaje (código 3).";
        QTest::newRow("no mail program to open it, many English lines")
            << 1 << MailClientStub::usage() << fallo + "El programa de correo electrónico no aceptó el mensaje (código 1).";
        QTest::newRow("program cannot start") << -1 << QByteArray()
                                              << fallo + "No se pudo abrir el programa de correo electrónico.";
    }
    void mailClient()
    {
        QFETCH(int, exitCode);
        QFETCH(QByteArray, says);
        QFETCH(QString, message);
        SmtpTestServer server;
        QVERIFY(server.port);
        // The stub exits with the row's code, clamped to 0 for the start-failure row, and prints
        // the row's text.
        MailClientStub client(qMax(exitCode, 0), says);
        if (exitCode < 0) {
            // For -1, the stub script is overwritten with an interpreter line that does not exist,
            // so the program cannot be started at all.
            QFile script(client.program);
            QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
            script.write("#!/no/existe/sh\n");
        }
        insertConfMail({"G", "002", "", "", "", "", "", "", "1", "1", "0"});
        insertConfMail({"G", "009", "ofi@a.es", "127.0.0.1", QString::number(server.port), "0", "ofi", "x", "0", "0", "0"});
        FrmEnvSop f;
        f.FicCopia = archivo;
        f.cargar();
        fillForm(f);
        bv::ScriptedDialogs dlg;
        f.EnviarIncidencia();
        QCOMPARE(dlg.texts(), QStringList{message});
        QVERIFY(server.messages().isEmpty());
        if (exitCode >= 0) {
            // The client's plain body uses CRLF line ends, keeps "<sl>" unescaped, and turns the
            // body's single newline into CRLF too.
            const QString body = "At. de: Ana\r\nEmp\\Ope: ACME <sl>\r\nIncidencia: Falla\r\nDescripción: uno\r\ndos\r\n"
                                 "Datos cliente \r\nCod. Cliente: cliente7\r\nCliente: Cli\r\nPersona contacto: Pe\r\n"
                                 "Teléfono: 912345678\r\nCorreo: ofi@a.es\r\n";
            // The archive goes by its full path after --attach, and the support address is the
            // last argument.
            QCOMPARE(client.arguments(),
                     (QStringList{"--utf8", "--subject", "Error al copiar", "--body", body, "--attach", archivo, kSoporte}));
        }
        // The log holds the failure with the program's own words; a hand-off made logs nothing.
        if (exitCode == 0) {
            QVERIFY(!QFileInfo::exists(ClsCorreo::rutaLog()));
            return;
        }
        QFile log(ClsCorreo::rutaLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(log.readAll());
        // For "client refuses", section 1 of the message after "\r\n\r\n" is "El programa de
        // correo electrónico no aceptó el mensaje (código 3).", which must appear as the logged
        // error description.
        QVERIFY2(texto.contains("\r\nDescripción error: " + message.section("\r\n\r\n", 1) + "\r\n"), qPrintable(texto));
        // Every non-empty line the program printed must appear in the log on its own CRLF-ended
        // line.
        for (const QString &linea : QString::fromUtf8(says).split('\n', Qt::SkipEmptyParts))
            QVERIFY2(texto.contains(linea + "\r\n"), qPrintable(linea));
        if (exitCode < 0)
            QVERIFY2(texto.contains("\r\nDetalle: " + client.program), qPrintable(texto));
        // Each log entry is closed by a blank line.
        QVERIFY(texto.endsWith("\r\n\r\n"));
    }

    // The copy mailed is the one this user's run made: a FIFO, a link (to a file of this user)
    // or another user's file put under the copy's name in a shared folder is refused by its
    // name, at once, through the account and through the mail client alike; nothing is sent.
    void copyNotTheRunsOwn_data()
    {
        QTest::addColumn<bool>("cliente");
        QTest::addColumn<QString>("enSuLugar");
        QTest::addColumn<QString>("motivo");
        for (const bool cliente : {false, true}) {
            const char *via = cliente ? "programa de correo" : "cuenta";
            QTest::addRow("%s, FIFO", via) << cliente << "fifo" << "no es un archivo normal: es una tubería (FIFO)";
            QTest::addRow("%s, enlace", via) << cliente << "enlace" << "no es un archivo normal: es un enlace";
            QTest::addRow("%s, de otro usuario", via) << cliente << "ajeno" << "es de otro usuario";
        }
    }
    // The real archive is removed and replaced under the same name. For a FIFO, a link or another
    // user's file, the refusal must name the path and the reason, and neither the server nor the
    // client may be reached.
    void copyNotTheRunsOwn()
    {
        QFETCH(bool, cliente);
        QFETCH(QString, enSuLugar);
        QFETCH(QString, motivo);
        // Giving the file to uid 65534 needs chown rights, so that row is skipped for a non-root
        // run.
        if (enSuLugar == "ajeno" && ::geteuid() != 0)
            QSKIP("hace falta ser root para dar un archivo a otro usuario");
        SmtpTestServer server({"--auth", "ofi:secreto"});
        QVERIFY(server.port);
        MailClientStub client;
        // Only the client rows add the 002 row that routes the send through the mail program;
        // otherwise account 009 is used.
        if (cliente)
            insertConfMail({"G", "002", "", "", "", "", "", "", "1", "0", "0"});
        insertConfMail({"G", "009", "ofi@a.es", "127.0.0.1", QString::number(server.port), "0", "ofi",
                        Codificar("secreto"), "0", "0", "0"});
        QVERIFY(QFile::remove(archivo));
        std::unique_ptr<bv::test::Tuberia> tubo;
        if (enSuLugar == "fifo") {
            tubo = std::make_unique<bv::test::Tuberia>(archivo);
            QVERIFY(tubo->hecha());
        } else if (enSuLugar == "enlace") {
            const QString otro = db->tmp.filePath("privado.zip");
            QFile f(otro);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("privado");
            f.close();
            // The link points to a regular file of this same user, so only its being a link can
            // cause the refusal.
            QVERIFY(QFile::link(otro, archivo));
        } else {
            QFile f(archivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("de otro");
            f.close();
            QCOMPARE(::chown(QFile::encodeName(archivo).constData(), 65534, 65534), 0);
        }
        FrmEnvSop f;
        f.FicCopia = archivo;
        f.cargar();
        fillForm(f);
        bv::ScriptedDialogs dlg;
        QElapsedTimer reloj;
        reloj.start();
        f.EnviarIncidencia();
        // Opening a FIFO for reading with no writer would wait, so a result within 20 seconds
        // shows the check is made without opening it for reading.
        QVERIFY2(reloj.elapsed() < 20000, qPrintable(QString::number(reloj.elapsed())));
        QCOMPARE(dlg.texts().size(), 1);
        const QString esperado = "El correo NO ha podido ser enviado.\r\n\r\nEl fichero adjunto no se puede enviar: '"
                                 + archivo + "' " + motivo;
        QVERIFY2(dlg.texts().first().startsWith(esperado), qPrintable(dlg.texts().first()));
        QVERIFY(server.messages().isEmpty());
        QVERIFY(!client.ran());
        QVERIFY(!Frmprogre::current());
    }

    // With the client program set to a path that does not exist, the send must report failure in a
    // box.
    void mailClientMissing()
    {
        bv::mail::setClientProgram("/no/existe/xdg-email");
        insertConfMail({"G", "002", "", "", "", "", "", "", "1", "0", "0"});
        FrmEnvSop f;
        f.FicCopia = archivo;
        f.cargar();
        bv::ScriptedDialogs dlg;
        f.EnviarIncidencia();
        // The program path is reset before the QCOMPARE, because a failing comparison returns at
        // once and would leave the bad path for later tests.
        bv::mail::setClientProgram({});
        QCOMPARE(dlg.texts(), QStringList{"El correo NO se ha sido enviado"});
    }

    // While the support form is shown, the registered FrmAsisCopias form is disabled. It is
    // enabled again when the form is closed with Cancelar or Escape, whether or not an archive was
    // set.
    void formBelowDisabledWhileOpen()
    {
        QWidget wizard;
        wizard.setObjectName("FrmAsisCopias");
        bv::registerForm(&wizard);
        wizard.show();
        {
            FrmEnvSop f;
            f.FicCopia = archivo;
            f.show();
            QVERIFY(!wizard.isEnabled());
            // Cancelar both hides the form and re-enables the form below, before f is destroyed at
            // the end of the block.
            f.Cmdsalir->click();
            QVERIFY(wizard.isEnabled());
            QVERIFY(!f.isVisible());
        }
        {
            FrmEnvSop f;
            f.show();
            QVERIFY(!wizard.isEnabled());
            QTest::keyClick(&f, Qt::Key_Escape);
            QVERIFY(wizard.isEnabled());
        }
    }

    // instalarCorreo must set the showSupportMail hook that was just cleared.
    void hook()
    {
        bv::shellHooks().showSupportMail = nullptr;
        bv::instalarCorreo();
        QVERIFY(bv::shellHooks().showSupportMail);
        // The zero-delay timer is queued before the hook call, because the call is expected to
        // wait in the form's own loop. The timer then finds the form, checks the archive name
        // taken from the full path, and rejects the form so the call returns.
        QTimer::singleShot(0, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *f = qobject_cast<FrmEnvSop *>(w)) {
                    QCOMPARE(f->txtCopia->text(), QStringLiteral("CopiaC_T_2026.zip"));
                    f->reject();
                }
        });
        bv::shellHooks().showSupportMail(archivo, "C - Contabilidad");
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test, with init before and
// cleanup after each one.
QTEST_MAIN(TstFrmEnvSop)
#include "tst_frmenvsop.moc"
