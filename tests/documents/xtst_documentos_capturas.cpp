// Screenshots of the document manager's windows on a real X display: the frame started with
// the manager's launcher line, and the help viewer at page 2 of a small guide.
#include "capturas.h"
#include "casapropia.h"
#include "correo.h"
#include "widgetdialogs.h"
#include "dialogosdoc.h"
#include "dialogs.h"
#include "docstate.h"
#include "ficini.h"
#include "frmayuda.h"
#include "frmcreadoc.h"
#include "frmdocumentos.h"
#include "frmini1.h"
#include "mmain.h"
#include "paths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPdfWriter>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

// The file dialog keeps its history in the test's own settings folder.
static const bv::test::CasaPropia casa;

// Two slots that start the frame from launcher lines, against a temporary install folder, and
// photograph what the X server shows.
class XtstDocumentosCapturas : public QObject
{
    Q_OBJECT

    QTemporaryDir m_fijo, m_inst;

private slots:
    // The fixed folder comes from an environment variable and the install folder is set
    // explicitly, so every file the launcher reads or writes lands in the two temporary folders.
    void initTestCase()
    {
        qputenv("DEDAZIRE_DIR", m_fijo.path().toUtf8());
        bv::paths::setInstallFolder(m_inst.path());
        QDir(m_inst.path()).mkpath("datos");
        QDir(m_inst.path()).mkpath("Ayufac");
        // Writes the server name into the install folder's ini before any frame starts.
        GrabarIni("Confi", "NomServidor", "PC1\\BRIVANE", m_inst.path() + "/VurUdo.ini");
        bv::test::shotsDir();
    }

    void marcoYAyuda()
    {
        bv::ScriptedDialogs dlg;
        // Twelve semicolon-separated fields, with the data folder first. QPointer turns null if
        // the frame deletes itself, so the check below and the final delete stay valid.
        QPointer<Frmini1> f = MainDocumentos(m_inst.path() + "\\DATOS;;;G;;;5;0;0;2011;S;001");
        QVERIFY(f);
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QTest::qWait(200);
        QVERIFY(bv::test::saveShot(f.data(), "vudav_marco"));

        // A three-page guide; the help opens at page 2 over the frame.
        {
            // The block scope matters: the painter and the writer are destroyed at its end, which
            // finishes the PDF before the help viewer opens it.
            QPdfWriter w(m_inst.path() + "/Ayufac/GestionDoc.pdf");
            QPainter p(&w);
            QFont fu = p.font();
            fu.setPointSize(36);
            p.setFont(fu);
            for (int i = 1; i <= 3; ++i) {
                // A new page only between pages, so i from 1 to 3 gives exactly three pages.
                if (i > 1)
                    w.newPage();
                p.drawText(QRect(0, 0, w.width(), w.height() / 3), Qt::AlignCenter,
                           QStringLiteral("Guía de gestión documental\nPágina %1").arg(i));
            }
        }
        bool visto = false;
        // The viewer is handed to this callback instead of showing itself. currentPage counts from
        // zero, so 1 means page 2 of the guide.
        bv::documentos::setEjecutorAyuda([&](FrmAyuda &a) {
            a.show();
            QVERIFY(QTest::qWaitForWindowExposed(&a));
            QTest::qWait(600);
            QCOMPARE(a.WebBrowser1->pageNavigator()->currentPage(), 1);
            QVERIFY(bv::test::saveShot(&a, "vudav_ayuda"));
            visto = true;
            a.close();
        });
        MostrarAyuda();
        // Proves the callback ran at all; if MostrarAyuda never reached it, the checks inside
        // would silently not happen.
        QVERIFY(visto);
        QVERIFY(dlg.texts().isEmpty());
        delete f;
    }

    // The company view and a client's view of the browser in the frame, the new-document window
    // without templates for most kinds, and the mail windows, as the X server shows them.
    void vistasYDialogos()
    {
        bv::ScriptedDialogs dlg;
        // The frame builds a plain browser through this factory, and the factory is reset at the
        // end of the slot.
        bv::documentos::setFabricaNavegador([](Frmini1 *) { return new frmDocumentos; });
        const QString datos = m_inst.path() + "/datos";
        for (const char *n : {"VuDav/B12345674/contrato alquiler.pdf", "VuDav/B12345674/Facturas/enero.xls",
                              "VuDav/12345678Z/nómina marzo.pdf", "VuDav/12345678Z/escritura.doc",
                              "VuDav/PlantillasDoc/Plantilla.txt", "VuDav/PlantillasDoc/Plantilla.odt"}) {
            // Parent folders are made first because QFile does not create missing directories.
            QDir().mkpath(QFileInfo(datos + "/" + n).absolutePath());
            QFile f(datos + "/" + n);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        struct Vista
        {
            const char *linea;
            const char *nombre;
        };
        // The client line differs from the company line only in filling the second and third
        // fields with a client's NIF and name.
        for (const Vista &v : {Vista{"%1/datos;;;F;B12345674;ASESORES REUNIDOS, S.L.;5;0;0;2026;N;001", "vudav_empresa"},
                               Vista{"%1/datos;12345678Z;MARÍA NÚÑEZ GARCÍA;F;B12345674;ASESORES REUNIDOS, S.L.;5;0;0;2026;N;001",
                                     "vudav_cliente"}}) {
            // Reset before each start so the second frame does not inherit the first one's company
            // or client.
            resetDocState();
            QPointer<Frmini1> f = MainDocumentos(QString::fromUtf8(v.linea).arg(m_inst.path()));
            QVERIFY(f);
            QVERIFY(QTest::qWaitForWindowExposed(f));
            QTest::qWait(400);
            QVERIFY(bv::test::saveScreen(v.nombre));
            if (QString(v.nombre) == "vudav_cliente") {
                auto *w = f->findChild<frmDocumentos *>();
                // Replacing exec means the dialog has to be shown here; it is closed through its
                // Cmdsalir button.
                bv::docs::setEjecutorModal([](QDialog &d) {
                    d.show();
                    QVERIFY(QTest::qWaitForWindowExposed(&d));
                    QTest::qWait(300);
                    QVERIFY(bv::test::saveScreen("vudav_nuevo_documento"));
                    d.findChild<QAbstractButton *>("Cmdsalir")->click();
                });
                w->NuevoDocumento();
                bv::docs::setEjecutorModal({});
                FrmEnvCor correo(f);
                correo.Destinatario = "maria.nunez@ejemplo.es";
                // The recipient is assigned before Cargar is called.
                correo.Cargar();
                correo.TxtAsunMail->setText("Nóminas de marzo");
                correo.show();
                QVERIFY(QTest::qWaitForWindowExposed(&correo));
                QTest::qWait(300);
                QVERIFY(bv::test::saveScreen("vudav_correo"));
                correo.hide();
                // The sending window keeps a pointer to this flag. Declaring it first makes it
                // outlive the window, which is destroyed before it.
                std::atomic<bool> cancelar{false};
                FrmEnviando enviando(f, "smtp.asesores.es", &cancelar);
                enviando.show();
                QVERIFY(QTest::qWaitForWindowExposed(&enviando));
                QTest::qWait(300);
                QVERIFY(bv::test::saveScreen("vudav_enviando"));
                enviando.hide();
                // The export's folder chooser, as the program shows it.
                QTimer::singleShot(800, [] {
                    QVERIFY(bv::test::saveScreen("vudav_elegir_carpeta"));
                    if (QWidget *m = QApplication::activeModalWidget())
                        m->close();
                });
                // Real widget dialogs, which bypass the scripted ones, so the actual chooser
                // appears.
                bv::WidgetDialogs reales;
                reales.chooseFolder("Carpeta de Exportación:", datos);
            }
            // Queues one answer for the scripted message boxes before the frame is deleted.
            dlg.messageAnswers = {6};
            delete f;
        }
        bv::documentos::setFabricaNavegador({});
    }
};

QTEST_MAIN(XtstDocumentosCapturas)
#include "xtst_documentos_capturas.moc"
