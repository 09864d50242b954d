// Mailing of documents: the settings per letter, the dialog's remembered texts, a mail with two
// attachments received by a local SMTP server, a failing server, and the mail program path.
#include "documentostestdb.h"
#include "rutasprueba.h"

#include "clscorreo.h"
#include "controles.h"
#include "correo.h"
#include "dialogs.h"
#include "frmprogre.h"
#include "mail.h"
#include "mailclientstub.h"
#include "profile.h"
#include "scrambler.h"
#include "smtptestserver.h"
#include "standinrecord.h"
#include "tuberia.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QTextEdit>

namespace {
void confMail(DocumentosTestDb &db, const QString &base, const QString &apli, const QString &usu, const QString &email,
              const QString &smtp, const QString &puerto, const QString &outlook, const QString &vis = "0")
{
    db.ejecutar(base, QString("INSERT INTO ConfMail (Email, Smtp, Puerto, Usuario, Password, Ssl, Outlook, VisMsg, Apli, CodUsu) "
                              "VALUES ('%1', '%2', '%3', 'ofi', %4, '0', '%5', '%6', '%7', '%8')")
                          .arg(email, smtp, puerto, bv::sqlQuote(Codificar("secreto")), outlook, vis, apli, usu));
}

// Answers the dialog: recipient, subject, body, receipt, then "Aceptar" (or "Salir").
void responder(const QString &para, const QString &asunto, const QString &cuerpo, bool acuse, bool aceptar,
               QString *propuesto = nullptr)
{
    // Installs the hook that answers FrmEnvCor instead of a user. The lambda captures by value, so
    // the propuesto pointer itself is copied and must stay valid until the send has finished. When
    // given, it receives the recipient the dialog proposed before it is overwritten.
    bv::documentos::setEjecutorCorreo([=](FrmEnvCor &d) {
        if (propuesto)
            *propuesto = d.TxtParaMail->text();
        d.TxtParaMail->setText(para);
        d.TxtAsunMail->setText(asunto);
        d.TxtConteMail->setPlainText(cuerpo);
        d.ChkAcuse->setChecked(acuse);
        // Aceptar lets the send go ahead; Salir leaves without sending, as the dialogo test
        // checks.
        if (aceptar)
            d.CmdAceptar_Click();
        else
            d.cmdSalir_Click();
    });
}
} // namespace

// Each slot builds its own DocumentosTestDb and sets DocState fields before CargarConfCorreo. The
// mail hook installed by responder is cleared again in cleanup.
class TstCorreo : public QObject
{
    Q_OBJECT

    QStringList adjuntos(const DocumentosTestDb &db)
    {
        // The second name holds a space, so attachment names with blanks are checked end to end.
        const QString a = db.datos + "/acta.txt", b = db.datos + "/modelo 303.pdf";
        for (const QString &f : {a, b}) {
            QFile x(f);
            x.open(QIODevice::WriteOnly);
            // Each file holds "contenido de " plus its own name, so a received attachment can be
            // matched to its source, as enviaConDosAdjuntos does for the second one.
            x.write("contenido de " + QFileInfo(f).fileName().toUtf8());
        }
        return {a, b};
    }

private slots:
    // Empties the dialog hook after each test, so a scripted answer never reaches a later test's
    // send.
    void cleanup() { bv::documentos::setEjecutorCorreo({}); }

    // puertoUsado is the port the test expects the built ClsCorreo to carry; empty means no
    // ClsCorreo is expected at all. "G puerto vacío" and "G puerto 0" both expect 25. "G cuenta
    // gana" sets outlook to "1" but has a full account, and UsarOutlook is expected false. "C sin
    // correo" expects no mail at all for letter C, even with a complete row.
    void ajustesPorLetra_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("smtp");
        QTest::addColumn<QString>("puerto");
        QTest::addColumn<QString>("outlook");
        QTest::addColumn<bool>("disponible");
        QTest::addColumn<bool>("usarOutlook");
        QTest::addColumn<QString>("puertoUsado");
        QTest::newRow("G smtp") << "G" << "ofi@a.es" << "smtp.a.es" << "587" << "0" << true << false << "587";
        QTest::newRow("G puerto vacío") << "G" << "ofi@a.es" << "smtp.a.es" << "" << "0" << true << false << "25";
        QTest::newRow("G puerto 0") << "G" << "ofi@a.es" << "smtp.a.es" << "0" << "0" << true << false << "25";
        QTest::newRow("G sin servidor") << "G" << "ofi@a.es" << "" << "25" << "0" << false << false << "25";
        QTest::newRow("G programa de correo") << "G" << "" << "" << "" << "1" << true << true << "";
        QTest::newRow("G cuenta gana") << "G" << "ofi@a.es" << "smtp.a.es" << "25" << "1" << true << false << "25";
        QTest::newRow("F") << "F" << "fac@a.es" << "smtp.a.es" << "25" << "0" << true << false << "25";
        QTest::newRow("C sin correo") << "C" << "ofi@a.es" << "smtp.a.es" << "25" << "0" << false << false << "";
    }
    void ajustesPorLetra()
    {
        QFETCH(QString, letra);
        QFETCH(QString, email);
        QFETCH(QString, smtp);
        QFETCH(QString, puerto);
        QFETCH(QString, outlook);
        QFETCH(bool, disponible);
        QFETCH(bool, usarOutlook);
        QFETCH(QString, puertoUsado);
        DocumentosTestDb db;
        db.letra(letra, "1");
        // Rows for letter F go to the Empresas database; every other letter uses Brivane.
        const QString base = letra == "F" ? "Empresas" : "Brivane";
        confMail(db, base, letra, "001", email, smtp, puerto, outlook);
        // This row belongs to user 002 and sits beside the 001 row. The test expects the 001
        // values to be the ones read.
        confMail(db, base, letra, "002", "otro@a.es", "otro", "25", "0");  // another user's row
        EstadoCorreo e;
        CargarConfCorreo(e);
        QCOMPARE(e.CorreoDisponible, disponible);
        QCOMPARE(e.UsarOutlook, usarOutlook);
        // The test expects a ClsCorreo to exist exactly when the row expects a port.
        QCOMPARE(bool(e.Correo), !puertoUsado.isEmpty());
        if (e.Correo) {
            QCOMPARE(e.Correo->Puerto, puertoUsado);
            QCOMPARE(e.Correo->De, email);
            QCOMPARE(e.Correo->Password, QString("secreto"));
            QCOMPARE(e.Correo->Apli, letra);
        }
    }

    void destinatarioDelCliente()
    {
        DocumentosTestDb db;
        db.letra("F", "1");
        DocState.CodCliente = "1";
        confMail(db, "Empresas", "F", "001", "fac@a.es", "smtp.a.es", "25", "0");
        EstadoCorreo e;
        CargarConfCorreo(e);
        QCOMPARE(e.CorreoCliente, QString("uno@ejemplo.es"));
        QCOMPARE(e.Correo->Para, QString("uno@ejemplo.es"));
        // The launcher's codes "0" ask nothing.
        DocState.CodCliente = "0";
        // A fresh EstadoCorreo is used so nothing is carried over from the first load.
        EstadoCorreo f;
        CargarConfCorreo(f);
        QVERIFY(f.CorreoCliente.isEmpty());
    }

    void enviaConDosAdjuntos()
    {
        DocumentosTestDb db;
        db.letra("G");
        DocState.CodEmpresa = "12";
        // Failures would be logged to LogMail.txt in this folder, which the failure tests read
        // back.
        DocState.RutaLogCorreo = db.instalacion;
        // The server accepts only ofi:secreto, which matches the user and password confMail
        // stores.
        SmtpTestServer server({"--auth", "ofi:secreto"});
        QVERIFY(server.port);
        // The port is the one the test server actually bound, passed as text like every other
        // ConfMail value.
        confMail(db, "Brivane", "G", "001", "ofi@asesoria.es", "127.0.0.1", QString::number(server.port), "0");
        EstadoCorreo e;
        CargarConfCorreo(e);
        QVERIFY(e.CorreoDisponible);
        bv::ScriptedDialogs dlg;
        // The value starts as "x", so the later compare proves that the dialog's empty proposal
        // was written into it.
        QString propuesto = "x";
        // The body holds a line break and a tag, to check how typed text is turned into the HTML
        // part.
        responder("cliente@ejemplo.es", "Documentos del trimestre", "Adjunto los documentos.\n<b>Saludos</b>", true,
                  true, &propuesto);
        EnviarDocumentos(e, adjuntos(db));
        QCOMPARE(propuesto, QString());
        // Exactly one box is shown, and its text ends in a space.
        QCOMPARE(dlg.texts(), QStringList{"Correo enviado. "});
        // The progress window must be gone once EnviarDocumentos returns.
        QVERIFY(!Frmprogre::current());
        const auto recibidos = server.messages();
        QCOMPARE(recibidos.size(), 1);
        const auto &m = recibidos.first();
        QCOMPARE(m.rcpt, QStringList{"cliente@ejemplo.es"});
        QCOMPARE(m.summary["subject"].toString(), QString("Documentos del trimestre"));
        // The checkbox was ticked, so the summary must carry a receipt entry.
        QVERIFY(!m.summary["receipt"].isNull());
        // The typed text is text, with its line break.
        QCOMPARE(m.summary["html"].toString().trimmed(),
                 QString("Adjunto los documentos.<br>&lt;b&gt;Saludos&lt;/b&gt;"));
        // The attachments keep the order in which the files were passed.
        const QJsonArray adj = m.summary["attachments"].toArray();
        QCOMPARE(adj.size(), 2);
        QCOMPARE(adj[0].toObject()["name"].toString(), QString("acta.txt"));
        QCOMPARE(adj[1].toObject()["name"].toString(), QString("modelo 303.pdf"));
        QCOMPARE(adj[1].toObject()["text"].toString(), QString("contenido de modelo 303.pdf"));
        // The texts are remembered for company 12.
        const QString ini = db.fijo + "/Facturas.ini";
        QCOMPARE(bv::profile::readString("VuDavEmp12", "CorreoAsun", ini).value, QString("Documentos del trimestre"));
        // The stored body keeps its line break as the two characters backslash and n. The ticked
        // receipt is stored as "S".
        QCOMPARE(bv::profile::readString("VuDavEmp12", "CorreoCont", ini).value,
                 QString("Adjunto los documentos.\\n<b>Saludos</b>"));
        QCOMPARE(bv::profile::readString("VuDavEmp12", "CorreoAcuse", ini).value, QString("S"));
    }

    void servidorQueFalla()
    {
        DocumentosTestDb db;
        db.letra("G");
        DocState.RutaLogCorreo = db.instalacion;
        // The server expects the password "otra", so the stored "secreto" is refused at login.
        SmtpTestServer server({"--auth", "ofi:otra"});  // the password is refused
        QVERIFY(server.port);
        confMail(db, "Brivane", "G", "001", "ofi@asesoria.es", "127.0.0.1", QString::number(server.port), "0");
        EstadoCorreo e;
        CargarConfCorreo(e);
        bv::ScriptedDialogs dlg;
        responder("cliente@ejemplo.es", "Asunto", "Cuerpo", false, true);
        EnviarDocumentos(e, adjuntos(db));
        QCOMPARE(dlg.texts().size(), 1);
        // The message names host and port and says why the send failed. QVERIFY2 prints the actual
        // text when the check fails.
        QVERIFY2(dlg.texts().first().startsWith("No ha sido posible enviar el correo.\n\nEl servidor de correo 127.0.0.1:"
                                                + QString::number(server.port) + " ha rechazado el usuario o la contraseña."),
                 qPrintable(dlg.texts().first()));
        // The password must appear neither in the box nor in the log.
        QVERIFY(!dlg.texts().first().contains("secreto"));
        QCOMPARE(server.messages().size(), 0);
        QVERIFY(!Frmprogre::current());
        QFile log(db.instalacion + "/LogMail.txt");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray texto = log.readAll();
        QVERIFY(texto.contains("Error n"));
        QVERIFY(!texto.contains("secreto"));
        // An attachment that cannot be read: nothing is sent, the error is told.
        dlg.clear();
        // The same EstadoCorreo is reused with a path that does not exist. The test expects two
        // boxes: the generic failure, then one starting with "Error: ".
        EnviarDocumentos(e, {db.datos + "/no existe.pdf"});
        QCOMPARE(dlg.texts().size(), 2);
        QCOMPARE(dlg.texts().first(), QString("No ha sido posible enviar el correo."));
        QVERIFY(dlg.texts().last().startsWith("Error: "));
    }

    // Why a send failed is told in the message and logged in UTF-8: a server that refuses the
    // recipient, a server that never answers (given up after the class's wait, not later), and
    // an attachment deleted meanwhile (found before anything connects).
    void falloExplicado_data()
    {
        // In "rechaza" rows the real test server refuses the recipient; in "calla" rows a bare
        // listener accepts connections and never answers.
        QTest::addColumn<QString>("servidor");  // "rechaza", "calla"
        QTest::addColumn<bool>("adjuntoBorrado");
        QTest::addColumn<QStringList>("textos");  // what each message holds, in order
        QTest::addColumn<bool>("conecta");
        // Both texts are checked against the same box: the first as its start, the bracketed 550
        // reply code anywhere in it.
        QTest::newRow("destinatario rechazado") << "rechaza" << false
                                                << QStringList{"No ha sido posible enviar el correo.\n\nEl servidor de "
                                                               "correo 127.0.0.1:%1 no ha aceptado el mensaje. [",
                                                               "550"}
                                                << true;
        // Two seconds is the TiempoEspera that falloExplicado sets, not the default.
        QTest::newRow("servidor mudo") << "calla" << false
                                       << QStringList{"No ha sido posible enviar el correo.\n\nEl servidor de correo "
                                                      "127.0.0.1:%1 no ha respondido en 2 segundos."}
                                       << true;
        // Here conecta is false, so the missing file must be noticed before any connection is
        // made.
        QTest::newRow("adjunto borrado") << "calla" << true
                                         << QStringList{"No ha sido posible enviar el correo.",
                                                        "Error: No se encuentra el fichero adjunto %2."}
                                         << false;
    }
    void falloExplicado()
    {
        QFETCH(QString, servidor);
        QFETCH(bool, adjuntoBorrado);
        QFETCH(QStringList, textos);
        QFETCH(bool, conecta);
        DocumentosTestDb db;
        db.letra("G");
        DocState.RutaLogCorreo = db.instalacion;
        // smtp stays null except in the "rechaza" rows; the silent listener is used otherwise.
        std::unique_ptr<SmtpTestServer> smtp;
        QTcpServer mudo;
        int conexiones = 0;
        QList<QTcpSocket *> abiertas;
        int puerto = 0;
        if (servidor == "rechaza") {
            smtp = std::make_unique<SmtpTestServer>(QStringList{"--auth", "ofi:secreto", "--reject", "cliente@ejemplo.es"});
            puerto = smtp->port;
        } else {
            QVERIFY(mudo.listen(QHostAddress::LocalHost));
            // Every accepted socket is counted and kept, but never written to, so the client waits
            // for a greeting that never comes.
            QObject::connect(&mudo, &QTcpServer::newConnection, [&] {
                while (QTcpSocket *c = mudo.nextPendingConnection()) {
                    ++conexiones;
                    abiertas << c;
                }
            });
            puerto = mudo.serverPort();
        }
        QVERIFY(puerto);
        confMail(db, "Brivane", "G", "001", "ofi@asesoria.es", "127.0.0.1", QString::number(puerto), "0");
        EstadoCorreo e;
        CargarConfCorreo(e);
        // Shortens the wait from the default 60 seconds, which cancelarEnvio checks, to 2 seconds.
        e.Correo->TiempoEspera = 2;
        QStringList ficheros = adjuntos(db);
        // The name holds non-ASCII letters, so the message and the log must carry them intact. The
        // file is never created.
        const QString borrado = db.datos + "/año ñ.pdf";
        if (adjuntoBorrado)
            ficheros << borrado;  // chosen, and gone before the send
        bv::ScriptedDialogs dlg;
        responder("cliente@ejemplo.es", "Asunto", "Cuerpo", false, true);
        QElapsedTimer reloj;
        reloj.start();
        EnviarDocumentos(e, ficheros);
        // a silent server is given up after the two seconds asked for, not after a minute
        QVERIFY2(reloj.elapsed() < 20000, qPrintable(QString::number(reloj.elapsed())));
        // Lets any pending newConnection signals reach the counter before it is read.
        QCoreApplication::processEvents();
        // With the real server present, the row counts as connected without checking the counter.
        QCOMPARE(conexiones > 0 || smtp, conecta);
        const QStringList vistos = dlg.texts();
        // A deleted attachment gives two boxes; a server failure gives one.
        QCOMPARE(vistos.size(), adjuntoBorrado ? 2 : 1);
        for (int i = 0; i < textos.size(); ++i) {
            // %1 becomes the port and %2 the missing file's path.
            const QString esperado = QString(textos[i]).replace("%1", QString::number(puerto)).replace("%2", borrado);
            // With one box, every expected text is checked against that same box. The first text
            // must start it; the rest must appear somewhere in it, for example "550" in the
            // refused-recipient row.
            const QString &visto = vistos.value(adjuntoBorrado ? i : 0);
            QVERIFY2(i == 0 ? visto.startsWith(esperado) : visto.contains(esperado), qPrintable(visto));
        }
        if (smtp)
            QCOMPARE(smtp->messages().size(), 0);
        // The log: UTF-8, with the same reason.
        QFile log(db.instalacion + "/LogMail.txt");
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log is decoded strictly, so any byte sequence that is not valid UTF-8 fails the
        // test.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString texto = utf8.decode(log.readAll());
        QVERIFY(!utf8.hasError());
        // For server failures, the logged reason must equal the box's text after its first blank
        // line.
        QVERIFY2(texto.contains("Descripción error: " + (adjuntoBorrado ? "No se encuentra el fichero adjunto " + borrado
                                                                        : vistos.first().section("\n\n", 1))),
                 qPrintable(texto));
    }

    // Documents are the user's own: one reached through a link is mailed, through the account
    // and through the mail program; a FIFO in a document's place is refused at once, named, and
    // nothing is sent.
    void enlaceYTuberia_data()
    {
        QTest::addColumn<bool>("programa");
        QTest::addColumn<bool>("tuberia");
        QTest::newRow("cuenta, enlace") << false << false;
        QTest::newRow("cuenta, FIFO") << false << true;
        QTest::newRow("programa de correo, enlace") << true << false;
        QTest::newRow("programa de correo, FIFO") << true << true;
    }
    void enlaceYTuberia()
    {
        QFETCH(bool, programa);
        QFETCH(bool, tuberia);
        DocumentosTestDb db;
        db.letra("G");
        DocState.RutaLogCorreo = db.instalacion;
        SmtpTestServer server({"--auth", "ofi:secreto"});
        QVERIFY(server.port);
        if (programa)
            confMail(db, "Brivane", "G", "001", "", "", "", "1");
        else
            confMail(db, "Brivane", "G", "001", "ofi@asesoria.es", "127.0.0.1", QString::number(server.port), "0");
        const QString registro = db.tmp.path() + "/email.txt";
        qputenv("BV_STANDIN_OUT", registro.toUtf8());
        bv::mail::setClientProgram(bv::test::standinProgram());
        EstadoCorreo e;
        CargarConfCorreo(e);
        const QString documento = db.datos + "/modelo 303.pdf";
        std::unique_ptr<bv::test::Tuberia> tubo;
        if (tuberia) {
            // Tuberia puts a FIFO at the document's path; hecha reports whether that worked.
            tubo = std::make_unique<bv::test::Tuberia>(documento);
            QVERIFY(tubo->hecha());
        } else {
            // The real file lives elsewhere under a different name. The mailed attachment must
            // still carry the link's name and the target's bytes.
            const QString original = db.tmp.path() + "/archivo/modelo 303 original.pdf";
            QVERIFY(QDir().mkpath(QFileInfo(original).absolutePath()));
            QFile f(original);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("declaración");
            f.close();
            QVERIFY(QFile::link(original, documento));
        }
        bv::ScriptedDialogs dlg;
        responder("cliente@ejemplo.es", "Asunto", "Cuerpo", false, true);
        QElapsedTimer reloj;
        reloj.start();
        EnviarDocumentos(e, {documento});
        bv::mail::setClientProgram({});
        QVERIFY2(reloj.elapsed() < 20000, qPrintable(QString::number(reloj.elapsed())));
        if (tuberia) {
            QCOMPARE(dlg.texts(), (QStringList{"No ha sido posible enviar el correo.",
                                               "Error: El fichero adjunto no se puede enviar: '" + documento
                                                   + "' no es un archivo normal: es una tubería (FIFO)."}));
            QVERIFY(server.messages().isEmpty());
            QCOMPARE(bv::test::recordedLine(registro), QString("<nothing>"));
        } else if (programa) {
            QCOMPARE(dlg.texts(), QStringList{"El correo se ha pasado al programa de correo. Compruebe en él el "
                                              "estado del envío."});
            QVERIFY2(bv::test::recordedLine(registro).contains("--attach " + documento),
                     qPrintable(bv::test::recordedLine(registro)));
        } else {
            QCOMPARE(dlg.texts(), QStringList{"Correo enviado. "});
            const QJsonArray adj = server.messages().value(0).summary["attachments"].toArray();
            QCOMPARE(adj.size(), 1);
            QCOMPARE(adj[0].toObject()["name"].toString(), QString("modelo 303.pdf"));
            // The expected text is the UTF-8 bytes of "declaración" widened one byte per
            // character, which is how it is compared with the summary's text.
            QCOMPARE(adj[0].toObject()["text"].toString(), QString::fromLatin1(QString("declaración").toUtf8()));
        }
    }

    // A server that never answers: the window that says the mail is being sent cancels it.
    void cancelarEnvio()
    {
        DocumentosTestDb db;
        db.letra("G");
        DocState.RutaLogCorreo = db.instalacion;
        QTcpServer mudo;
        QVERIFY(mudo.listen(QHostAddress::LocalHost));
        confMail(db, "Brivane", "G", "001", "ofi@asesoria.es", "127.0.0.1", QString::number(mudo.serverPort()), "0");
        EstadoCorreo e;
        CargarConfCorreo(e);
        // Without an override, the wait read from the settings is 60 seconds.
        QCOMPARE(e.Correo->TiempoEspera, 60);
        bv::ScriptedDialogs dlg;
        responder("cliente@ejemplo.es", "Asunto", "Cuerpo", false, true);
        QString visto;
        // The timer can only fire while EnviarDocumentos is still waiting if the send runs an
        // event loop during that wait; the test relies on this. It clicks Cancelar on any visible
        // FrmEnviando.
        QTimer::singleShot(300, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *v = qobject_cast<FrmEnviando *>(w); v && v->isVisible()) {
                    // The label is read before the click, so the check below sees the text shown
                    // while sending.
                    visto = v->lblmensa->text();
                    v->CmdCancelar->click();
                }
        });
        QElapsedTimer reloj;
        reloj.start();
        EnviarDocumentos(e, adjuntos(db));
        // stopped by the cancel, not by the minute's time-out
        QVERIFY2(reloj.elapsed() < 20000, qPrintable(QString::number(reloj.elapsed())));
        QVERIFY(visto.contains("127.0.0.1"));
        QCOMPARE(dlg.texts(), QStringList{"Se ha cancelado el envío: el correo no se ha enviado."});
        // A cancelled send writes no LogMail.txt.
        QVERIFY(!QFileInfo::exists(db.instalacion + "/LogMail.txt"));
        // No sending window may stay visible after the cancel.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<FrmEnviando *>(w) || !w->isVisible());
    }

    void dialogo()
    {
        DocumentosTestDb db;
        db.letra("G");
        // Company code "0" selects section VuDavEmp0.
        DocState.CodEmpresa = "0";
        const QString ini = db.fijo + "/Facturas.ini";
        // A long body with several lines is read back whole.
        const QString largo = QString("línea de texto larga ").repeated(80).trimmed();
        QVERIFY(largo.size() > 1023);
        // The stored "\n" is two plain characters, and the dialog is expected to show it as a real
        // line break.
        QVERIFY(GrabarIni("VuDavEmp0", "CorreoCont", "Hola\\n" + largo, ini));
        QVERIFY(GrabarIni("VuDavEmp0", "CorreoAsun", "Asunto guardado", ini));
        QVERIFY(GrabarIni("VuDavEmp0", "CorreoAcuse", "N", ini));
        FrmEnvCor d;
        d.Destinatario = "propuesto@a.es";
        d.Cargar();
        QCOMPARE(d.windowTitle(), QString("Datos Correo"));
        QCOMPARE(d.TxtParaMail->text(), QString("propuesto@a.es"));
        QCOMPARE(d.TxtAsunMail->text(), QString("Asunto guardado"));
        QCOMPARE(d.TxtConteMail->toPlainText(), "Hola\n" + largo);
        QVERIFY(!d.ChkAcuse->isChecked());
        // Tag is "ESC" once Cargar has run and before any button is pressed.
        QCOMPARE(d.Tag, QString("ESC"));
        // An empty recipient keeps the dialog open.
        bv::ScriptedDialogs dlg;
        d.TxtParaMail->clear();
        // With no recipient, Aceptar shows one warning and leaves result() at 0, so the dialog is
        // not accepted.
        d.CmdAceptar_Click();
        QCOMPARE(dlg.texts(), QStringList{"Debe especificar la dirección de correo del destinatario"});
        QCOMPARE(d.result(), 0);
        // "Salir": nothing is sent nor written.
        EstadoCorreo e;
        // Correo is set by hand, so the send runs without loading settings and with no files.
        e.Correo = std::make_unique<ClsCorreo>();
        dlg.clear();
        responder("a@b.es", "Otro", "Otro", true, false);
        // After Salir, no box appears and the stored subject is unchanged.
        EnviarDocumentos(e, {});
        QVERIFY(dlg.texts().isEmpty());
        QCOMPARE(bv::profile::readString("VuDavEmp0", "CorreoAsun", ini).value, QString("Asunto guardado"));
    }

    void programaDeCorreo()
    {
        DocumentosTestDb db;
        db.letra("G");
        // The last argument sets VisMsg to "1", which is expected to turn on VerMensajeOutlook.
        confMail(db, "Brivane", "G", "001", "", "", "", "1", "1");
        EstadoCorreo e;
        CargarConfCorreo(e);
        QVERIFY(e.UsarOutlook);
        QVERIFY(e.VerMensajeOutlook);
        const QString registro = db.tmp.path() + "/email.txt";
        qputenv("BV_STANDIN_OUT", registro.toUtf8());
        bv::mail::setClientProgram(bv::test::standinProgram());
        bv::ScriptedDialogs dlg;
        // The body is left empty on purpose; the send still goes to the mail program.
        responder("cliente@ejemplo.es", "Asunto", "", true, true);
        const QStringList ficheros = adjuntos(db);
        EnviarDocumentos(e, ficheros);
        bv::mail::setClientProgram({});
        QCOMPARE(dlg.texts(), QStringList{"El correo se ha pasado al programa de correo. Compruebe en él el "
                                          "estado del envío."});
        const QString linea = bv::test::recordedLine(registro);
        QVERIFY2(linea.contains("cliente@ejemplo.es"), qPrintable(linea));
        // Every attachment must reach the program as its own "--attach" argument.
        for (const QString &f : ficheros)
            QVERIFY2(linea.contains("--attach " + f), qPrintable(linea));
        // Without a mail program: told, nothing counts as sent.
        bv::mail::setClientProgram(db.tmp.path() + "/no-existe");
        dlg.clear();
        EnviarDocumentos(e, ficheros);
        bv::mail::setClientProgram({});
        QCOMPARE(dlg.texts().first(), QString("No ha sido posible enviar el correo."));
        QCOMPARE(dlg.texts().size(), 2);
    }

    // A mail program that fails is told in one Spanish sentence; what it printed goes to the
    // mail's failure log, not to the box.
    void programaDeCorreoFalla()
    {
        DocumentosTestDb db;
        db.letra("G");
        DocState.RutaLogCorreo = db.instalacion;
        confMail(db, "Brivane", "G", "001", "", "", "", "1", "1");
        EstadoCorreo e;
        CargarConfCorreo(e);
        // The stub ends with exit code 1 and prints its usage text. The code must appear in the
        // box, and the printed text must appear only in the log.
        MailClientStub client(1, MailClientStub::usage());
        bv::ScriptedDialogs dlg;
        responder("cliente@ejemplo.es", "Asunto", "Cuerpo", false, true);
        EnviarDocumentos(e, adjuntos(db));
        QVERIFY(client.ran());
        QCOMPARE(dlg.texts(), (QStringList{"No ha sido posible enviar el correo.",
                                           "Error: El programa de correo electrónico no aceptó el mensaje (código 1)."}));
        QFile log(db.instalacion + "/LogMail.txt");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(log.readAll());
        // Log lines end in CRLF. The printed detail follows the description on a "Detalle:" line.
        QVERIFY2(texto.contains("\r\nDescripción error: El programa de correo electrónico no aceptó el mensaje (código 1).\r\n"
                                "Detalle: mail-tool: no method available for opening the message\r\n"),
                 qPrintable(texto));
        // Each non-empty line the stub printed must appear in the log followed by CRLF.
        for (const QString &linea : QString::fromUtf8(MailClientStub::usage()).split('\n', Qt::SkipEmptyParts))
            QVERIFY2(texto.contains(linea + "\r\n"), qPrintable(linea));
    }
};

// QTEST_MAIN is used because the tests create widgets such as FrmEnvCor and FrmEnviando.
QTEST_MAIN(TstCorreo)
#include "tst_correo.moc"
