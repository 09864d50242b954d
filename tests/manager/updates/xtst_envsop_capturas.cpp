// Screenshots of the support incident form, empty and filled in, on a real X display, saved
// to the screenshots folder for a look.
#include <QtTest>

#include "capturas.h"

#include <QTextEdit>

#include "../shell/shelltestdb.h"
#include "confmail.h"
#include "controles.h"
#include "frmenvsop.h"
#include "scrambler.h"

class XtstEnvSopCapturas : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellTestDb> db;

    // Fails the current test function when bv::test::saveShown cannot save the shown widget.
    void save(QWidget *w, const QString &name) { QVERIFY(bv::test::saveShown(w, name)); }

private slots:
    // Each test starts on a new Brivane database holding one ConfMail row for program G and user
    // 001, with the password stored scrambled.
    void init()
    {
        db = std::make_unique<ShellTestDb>();
        db->createDatabase("Brivane");
        EjecutarSql(bv::confMailCreate(), appState().Conexiones.Principal);
        // sqlQuote wraps the scrambled password so that it can be spliced into the INSERT as a
        // literal.
        EjecutarSql("INSERT INTO ConfMail (Apli, CodUsu, Email, Smtp, Puerto, Ssl, Usuario, Password) "
                    "VALUES ('G', '001', 'oficina@asesoria.es', 'smtp.asesoria.es', '587', '1', 'oficina', "
                    + bv::sqlQuote(Codificar("CLAVE")) + ")",
                    appState().Conexiones.Principal);
    }
    void cleanup() { db.reset(); }

    void form()
    {
        FrmEnvSop f;
        // The copy is given as a Windows path; the copy box is expected to show only the file name
        // after the last backslash.
        f.FicCopia = "C:\\Copias\\CopiaC_T_2026_12_12.zip";
        f.show();
        save(&f, "FrmEnvSop_vacio");
        QCOMPARE(f.txtCopia->text(), QStringLiteral("CopiaC_T_2026_12_12.zip"));

        f.TxtAsunMail->setText("No cuadra el balance tras la copia");
        f.txtAtencion->setText("María López");
        f.txtEmp->setText("Empresa 12 - ACME, S.L.");
        f.txtInci->setText("Diferencias en el balance de sumas y saldos");
        f.TxtConteMail->setPlainText("Al restaurar la copia el balance no cuadra.\nAdjunto la copia de la contabilidad.");
        f.txtCliente->setText("Asesoría Pérez");
        f.txtPerCon->setText("Juan Pérez");
        f.txtTel->setText("912345678");
        // Focus goes to the attention box just before the second shot, so the filled-in capture is
        // taken with that box focused.
        f.txtAtencion->setFocus();
        save(&f, "FrmEnvSop_relleno");
    }
};

QTEST_MAIN(XtstEnvSopCapturas)
#include "xtst_envsop_capturas.moc"
