// Mailing of documents: the settings per letter, the dialog's remembered texts, a mail with two
// attachments received by a local SMTP server, a failing server, and the mail program path.
#include "documentostestdb.h"

#include "clscorreo.h"
#include "correo.h"
#include "dialogs.h"
#include "frmprogre.h"
#include "mail.h"
#include "profile.h"
#include "scrambler.h"
#include "smtptestserver.h"
#include "standinrecord.h"

#include <QCheckBox>
#include <QFile>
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
    bv::documentos::setEjecutorCorreo([=](FrmEnvCor &d) {
        if (propuesto)
            *propuesto = d.TxtParaMail->text();
        d.TxtParaMail->setText(para);
        d.TxtAsunMail->setText(asunto);
        d.TxtConteMail->setPlainText(cuerpo);
        d.ChkAcuse->setChecked(acuse);
        if (aceptar)
            d.CmdAceptar_Click();
        else
            d.cmdSalir_Click();
    });
}
} // namespace

class TstCorreo : public QObject
{
    Q_OBJECT

    QStringList adjuntos(const DocumentosTestDb &db)
    {
        const QString a = db.datos + "/acta.txt", b = db.datos + "/modelo 303.pdf";
        for (const QString &f : {a, b}) {
            QFile x(f);
            x.open(QIODevice::WriteOnly);
            x.write("contenido de " + QFileInfo(f).fileName().toUtf8());
        }
        return {a, b};
    }

private slots:
    void cleanup() { bv::documentos::setEjecutorCorreo({}); }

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
        const QString base = letra == "F" ? "Empresas" : "Brivane";
        confMail(db, base, letra, "001", email, smtp, puerto, outlook);
        confMail(db, base, letra, "002", "otro@a.es", "otro", "25", "0");  // another user's row
        EstadoCorreo e;
        CargarConfCorreo(e);
        QCOMPARE(e.CorreoDisponible, disponible);
        QCOMPARE(e.UsarOutlook, usarOutlook);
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
        EstadoCorreo f;
        CargarConfCorreo(f);
        QVERIFY(f.CorreoCliente.isEmpty());
    }

    void enviaConDosAdjuntos()
    {
        DocumentosTestDb db;
        db.letra("G");
        DocState.CodEmpresa = "12";
        DocState.RutaLogCorreo = db.instalacion;
        SmtpTestServer server({"--auth", "ofi:secreto"});
        QVERIFY(server.port);
        confMail(db, "Brivane", "G", "001", "ofi@asesoria.es", "127.0.0.1", QString::number(server.port), "0");
        EstadoCorreo e;
        CargarConfCorreo(e);
        QVERIFY(e.CorreoDisponible);
        bv::ScriptedDialogs dlg;
        QString propuesto = "x";
        responder("cliente@ejemplo.es", "Documentos del trimestre", "Adjunto los documentos.\n<b>Saludos</b>", true,
                  true, &propuesto);
        EnviarDocumentos(e, adjuntos(db));
        QCOMPARE(propuesto, QString());
        QCOMPARE(dlg.texts(), QStringList{"Correo enviado. "});
        QVERIFY(!Frmprogre::current());
        const auto recibidos = server.messages();
        QCOMPARE(recibidos.size(), 1);
        const auto &m = recibidos.first();
        QCOMPARE(m.rcpt, QStringList{"cliente@ejemplo.es"});
        QCOMPARE(m.summary["subject"].toString(), QString("Documentos del trimestre"));
        QVERIFY(!m.summary["receipt"].isNull());
        // The typed text is text, with its line break.
        QCOMPARE(m.summary["html"].toString().trimmed(),
                 QString("Adjunto los documentos.<br>&lt;b&gt;Saludos&lt;/b&gt;"));
        const QJsonArray adj = m.summary["attachments"].toArray();
        QCOMPARE(adj.size(), 2);
        QCOMPARE(adj[0].toObject()["name"].toString(), QString("acta.txt"));
        QCOMPARE(adj[1].toObject()["name"].toString(), QString("modelo 303.pdf"));
        QCOMPARE(adj[1].toObject()["text"].toString(), QString("contenido de modelo 303.pdf"));
        // The texts are remembered for company 12.
        const QString ini = db.fijo + "/Facturas.ini";
        QCOMPARE(bv::profile::readString("VuDavEmp12", "CorreoAsun", ini).value, QString("Documentos del trimestre"));
        QCOMPARE(bv::profile::readString("VuDavEmp12", "CorreoCont", ini).value,
                 QString("Adjunto los documentos.\\n<b>Saludos</b>"));
        QCOMPARE(bv::profile::readString("VuDavEmp12", "CorreoAcuse", ini).value, QString("S"));
    }

    void servidorQueFalla()
    {
        DocumentosTestDb db;
        db.letra("G");
        DocState.RutaLogCorreo = db.instalacion;
        SmtpTestServer server({"--auth", "ofi:otra"});  // the password is refused
        QVERIFY(server.port);
        confMail(db, "Brivane", "G", "001", "ofi@asesoria.es", "127.0.0.1", QString::number(server.port), "0");
        EstadoCorreo e;
        CargarConfCorreo(e);
        bv::ScriptedDialogs dlg;
        responder("cliente@ejemplo.es", "Asunto", "Cuerpo", false, true);
        EnviarDocumentos(e, adjuntos(db));
        QCOMPARE(dlg.texts(), QStringList{"No ha sido posible enviar el correo."});
        QCOMPARE(server.messages().size(), 0);
        QVERIFY(!Frmprogre::current());
        QFile log(db.instalacion + "/LogMail.txt");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray texto = log.readAll();
        QVERIFY(texto.contains("Error n"));
        QVERIFY(!texto.contains("secreto"));
        // An attachment that cannot be read: nothing is sent, the error is told.
        dlg.clear();
        EnviarDocumentos(e, {db.datos + "/no existe.pdf"});
        QCOMPARE(dlg.texts().size(), 2);
        QCOMPARE(dlg.texts().first(), QString("No ha sido posible enviar el correo."));
        QVERIFY(dlg.texts().last().startsWith("Error: "));
    }

    void dialogo()
    {
        DocumentosTestDb db;
        db.letra("G");
        DocState.CodEmpresa = "0";
        const QString ini = db.fijo + "/Facturas.ini";
        // A long body with several lines is read back whole.
        const QString largo = QString("línea de texto larga ").repeated(80).trimmed();
        QVERIFY(largo.size() > 1023);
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
        QCOMPARE(d.Tag, QString("ESC"));
        // An empty recipient keeps the dialog open.
        bv::ScriptedDialogs dlg;
        d.TxtParaMail->clear();
        d.CmdAceptar_Click();
        QCOMPARE(dlg.texts(), QStringList{"Debe especificar la dirección de correo del destinatario"});
        QCOMPARE(d.result(), 0);
        // "Salir": nothing is sent nor written.
        EstadoCorreo e;
        e.Correo = std::make_unique<ClsCorreo>();
        dlg.clear();
        responder("a@b.es", "Otro", "Otro", true, false);
        EnviarDocumentos(e, {});
        QVERIFY(dlg.texts().isEmpty());
        QCOMPARE(bv::profile::readString("VuDavEmp0", "CorreoAsun", ini).value, QString("Asunto guardado"));
    }

    void programaDeCorreo()
    {
        DocumentosTestDb db;
        db.letra("G");
        confMail(db, "Brivane", "G", "001", "", "", "", "1", "1");
        EstadoCorreo e;
        CargarConfCorreo(e);
        QVERIFY(e.UsarOutlook);
        QVERIFY(e.VerMensajeOutlook);
        const QString registro = db.tmp.path() + "/email.txt";
        qputenv("BV_STANDIN_OUT", registro.toUtf8());
        bv::mail::setClientProgram(BV_STANDIN);
        bv::ScriptedDialogs dlg;
        responder("cliente@ejemplo.es", "Asunto", "", true, true);
        const QStringList ficheros = adjuntos(db);
        EnviarDocumentos(e, ficheros);
        bv::mail::setClientProgram({});
        QCOMPARE(dlg.texts(), QStringList{"El correo se ha pasado al programa de correo. Compruebe en él el "
                                          "estado del envío."});
        const QString linea = bv::test::recordedLine(registro);
        QVERIFY2(linea.contains("cliente@ejemplo.es"), qPrintable(linea));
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
};

QTEST_MAIN(TstCorreo)
#include "tst_correo.moc"
