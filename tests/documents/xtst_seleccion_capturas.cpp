// Screenshots on a real X display: the browser window with a company chosen and with a client
// chosen, the company picker, the mail dialog and the launcher dialog.
#include "documentostestdb.h"

#include "capturas.h"
#include "controles.h"
#include "correo.h"
#include "dialogs.h"
#include "enlacesdoc.h"
#include "felegir.h"
#include "frmabredoc.h"
#include "frmdocumentos.h"
#include "frmini1.h"
#include "mmain.h"
#include "rejilla.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

// A single slot walks the browser inside the frame, from choosing an application to choosing a
// company and a client, and then shows the mail and launcher dialogs.
class XtstSeleccionCapturas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { bv::test::shotsDir(); }

    void seleccionEnUso()
    {
        DocumentosTestDb db;
        // Creates three subfolders in the test database's install folder.
        for (const char *p : {"BvFac", "BvNom", "BvCon"})
            QDir(db.instalacion).mkdir(p);
        GrabarIni("Confi", "NomServidor", db.servidor, db.instalacion + "/VurUdo.ini");
        GrabarIni("Confi", "AutenSql", "S", "c:\\dedazire\\VurUdo.ini");
        bv::ScriptedDialogs dlg;
        bv::documentos::instalarEnlaces();
        QPointer<frmDocumentos> nav;
        // The QPointer lets the test reach the browser the frame builds, and turns null if the
        // frame destroys it.
        bv::documentos::setFabricaNavegador([&](Frmini1 *) {
            nav = new frmDocumentos;
            return nav.data();
        });
        QPointer<Frmini1> f = MainDocumentos(db.datos + ";;;G;;;5;0;0;2011;S;001");
        QVERIFY(f && nav);
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QTest::qWait(300);

        // Enter on the application list goes on to the regime (payroll) or to the company code.
        for (const char *letra : {"N", "F"}) {
            // setCurrentIndex does not fire the click hook, so the hook is called directly before
            // Enter is pressed. The cast is needed because the two branches of the ternary have
            // different widget types.
            nav->CmbApli->setCurrentIndex(nav->CmbApli->findText(letra, Qt::MatchStartsWith));
            bv::docs::enlacesDocumentos().CmbApli_Click(*nav);
            nav->CmbApli->setFocus();
            QTest::keyClick(nav->CmbApli, Qt::Key_Return);
            QCOMPARE(nav->window()->focusWidget(), *letra == 'N' ? static_cast<QWidget *>(nav->txtRegimen) : nav->TxtEmp);
        }

        // The company picker, then invoicing company 1 chosen.
        nav->CmbApli->setCurrentIndex(nav->CmbApli->findText("F", Qt::MatchStartsWith));
        bv::docs::enlacesDocumentos().CmbApli_Click(*nav);
        bool visto = false;
        // The picker blocks inside TxtEmp_Intro, so this timer runs during its loop. It finds the
        // visible picker among top-level widgets, saves it, and chooses the first row with Enter.
        QTimer::singleShot(400, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<FElegir *>(w); p && p->isVisible()) {
                    QTest::qWait(200);
                    QVERIFY(bv::test::saveShot(p, "vudav_selector_empresas"));
                    visto = true;
                    p->Dbgpri->setCurrentIndex(p->Datpri->index(0, 0));
                    QTest::keyClick(p->Dbgpri, Qt::Key_Return);
                }
        });
        // An empty code is what opens the picker.
        nav->TxtEmp->clear();
        bv::docs::enlacesDocumentos().TxtEmp_Intro(*nav);
        QVERIFY(visto);
        QCOMPARE(nav->TxtEmp->text(), QString("1"));
        QTest::qWait(300);
        QVERIFY(bv::test::saveShot(f.data(), "vudav_empresa_elegida"));

        // A client of that company.
        nav->txtNifCli->setText("C01");
        nav->txtNifCli->setTag("CLIENTE PRIMERO");
        bv::docs::enlacesDocumentos().lblCli_Click(*nav);
        QCOMPARE(DocState.NifCliente, QString("C01"));
        QTest::qWait(300);
        QVERIFY(bv::test::saveShot(f.data(), "vudav_cliente_elegido"));
        // The failure message lists any texts the scripted dialogs received.
        QVERIFY2(dlg.texts().isEmpty(), qPrintable(dlg.texts().join(" | ")));

        // The mail dialog over the frame.
        FrmEnvCor correo;
        correo.Destinatario = "uno@ejemplo.es";
        correo.Cargar();
        correo.TxtAsunMail->setText("Documentos del trimestre");
        correo.TxtConteMail->setPlainText("Buenos días:\n\nLe adjunto los documentos del trimestre.\n\nUn saludo.");
        correo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&correo));
        QTest::qWait(200);
        QVERIFY(bv::test::saveShot(&correo, "vudav_datos_correo"));
        correo.hide();

        // The launcher dialog.
        FrmAbreDoc abre;
        abre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&abre));
        abre.TxtEmp->setText("1");
        QTest::qWait(200);
        QVERIFY(bv::test::saveShot(&abre, "vudav_seleccion_apartado"));
        abre.hide();

        // Queues one answer for the scripted message boxes before the frame is deleted.
        dlg.messageAnswers = {6};
        delete f;
    }
};

QTEST_MAIN(XtstSeleccionCapturas)
#include "xtst_seleccion_capturas.moc"
