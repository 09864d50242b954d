// The document manager's start-up and frame: the launcher's line, a failing step named in the
// report, the panels and caption, the browser factory, the close question and the hand-back.
#include "dialogosdoc.h"
#include "rutasprueba.h"
#include "dialogs.h"
#include "docstate.h"
#include "ficini.h"
#include "formularios.h"
#include "frmdocumentos.h"
#include "frmini1.h"
#include "frmselfic.h"
#include "listaficheros.h"
#include "controles.h"
#include "mensajes.h"
#include "mmain.h"
#include "paths.h"
#include "singleinstance.h"
#include "standinrecord.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTreeWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TstDocumentosMarco : public QObject
{
    Q_OBJECT

    QTemporaryDir m_fijo, m_inst;

    // Fields are separated by ';'. The fourth field here is G and the last is 003, which
    // arranqueDesdeElLanzador expects back as DocState.CodUsu.
    QString lineaLanzador() const
    {
        // As the manager's launcher writes it (installation folder + "\DATOS").
        return m_inst.path() + QStringLiteral("\\DATOS;;;G;;;5;0;0;2011;S;003");
    }

private slots:
    // Runs once, before any test. The server name written to VurUdo.ini under Confi is what ends
    // up as Data Source in the expected CadenaPrincipal.
    void initTestCase()
    {
        qputenv("DEDAZIRE_DIR", m_fijo.path().toUtf8());
        bv::paths::setInstallFolder(m_inst.path());
        // The launcher's line names "\DATOS", while the folder made here and expected in panel 3
        // is "datos".
        QDir(m_inst.path()).mkdir(QStringLiteral("datos"));
        GrabarIni("Confi", "NomServidor", "PC1\\BRIVANE", m_inst.path() + "/VurUdo.ini");
    }
    // Runs before each test so that no test sees another's leftovers.
    void init()
    {
        // DocState is shared process-wide, and the factory is shared too.
        resetDocState();
        bv::documentos::setFabricaNavegador({});
        // Without this removal, tituloTraducido's caption file would change the title that
        // arranqueDesdeElLanzador expects.
        QFile::remove(m_inst.path() + "/VerodUdu.ini");
        // Without this removal, the program copy from arranqueDesdeElLanzador would let
        // sinGestorNiPrograma start something instead of reporting.
        QFile::remove(m_inst.path() + "/rovevuzu");
    }

    void arranqueDesdeElLanzador()
    {
        bv::ScriptedDialogs dlg;
        QPointer<QWidget> navegador;
        // The factory's widget is registered as a loaded form, so the frame counts two windows and
        // closing it asks first.
        bv::documentos::setFabricaNavegador([&](Frmini1 *frame) {
            auto *w = new QWidget;
            w->setObjectName("frmDocumentos");
            bv::registerForm(w);
            navegador = w;
            return w;
        });
        // A QPointer turns null when the frame is deleted, which is how the later QTRY checks see
        // the close.
        QPointer<Frmini1> f = MainDocumentos(lineaLanzador());
        QVERIFY(f);
        QVERIFY(dlg.texts().isEmpty());
        QCOMPARE(f->windowTitle(), QString("Gestión documental"));
        QCOMPARE(f->paneles[1]->text(), QString("Documentos"));
        QCOMPARE(f->paneles[2]->text(), QString("Portal"));
        QCOMPARE(f->paneles[3]->text(), QDir::toNativeSeparators(m_inst.path() + "/datos"));
        // Panel 4 is empty because the client name field of the launcher's line is empty. In
        // otraLetraNoDevuelve it shows "Cliente Uno".
        QCOMPARE(f->paneles[4]->text(), QString());
        QVERIFY(f->isVisible());
        QVERIFY(navegador);
        QCOMPARE(f->area()->subWindowList().size(), 1);
        QVERIFY(f->area()->subWindowList().first()->isMaximized());
        QCOMPARE(DocState.CodUsu, QString("003"));
        QCOMPARE(DocState.RutaLogCorreo, m_inst.path());
        QCOMPARE(DocState.CarpetaGeneral, m_inst.path() + "/datos/VuDav/General");
        QVERIFY(DocState.CarpetaPrivada.isEmpty());
        QCOMPARE(DocState.CadenaPrincipal,
                 QString("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                         "Initial Catalog=Brivane;Data Source=PC1\\BRIVANE"));
        // Two windows loaded: closing asks; No keeps both.
        dlg.messageAnswers = {7};
        // The queued 7 answers the question with No, so the frame stays and the message count is
        // 1.
        f->close();
        QVERIFY(f && f->isVisible());
        QCOMPARE(dlg.messages.size(), 1);
        QCOMPARE(dlg.messages[0].prompt, QString("¿Desea salir de la aplicación?"));
        QCOMPARE(dlg.messages[0].flags, 68);
        QCOMPARE(dlg.messages[0].caption, QString("Gestión documental"));
        QVERIFY(navegador);
        // Yes closes every window. The manager is not running: it is started (stand-in).
        QFile::copy(bv::test::standinProgram(), m_inst.path() + "/rovevuzu");
        const QString registro = m_fijo.path() + "/standin.txt";
        qputenv("BV_STANDIN_OUT", registro.toUtf8());
        dlg.messageAnswers = {6};
        f->close();
        // The frame is deleted after the close returns, so the check waits for it.
        QTRY_VERIFY(!f);
        QTRY_VERIFY(!navegador);
        QTRY_COMPARE(bv::test::recordedLine(registro), QString());
        QCOMPARE(dlg.messages.size(), 2);
    }

    // A SingleInstance named rovevuzu, started in this process, plays the running manager. Closing
    // the frame must then raise showRequested instead of starting a program.
    void manosAlGestorQueCorre()
    {
        bv::ScriptedDialogs dlg;
        bv::SingleInstance gestor(QStringLiteral("rovevuzu"));
        QVERIFY(gestor.tryStart());
        QSignalSpy pedido(&gestor, &bv::SingleInstance::showRequested);
        QPointer<Frmini1> f = MainDocumentos(lineaLanzador());
        QVERIFY(f);
        // The frame alone: no question. The request is answered by this process's loop.
        QTimer::singleShot(0, f, [f] { f->close(); });
        QTRY_COMPARE(pedido.size(), 1);
        QTRY_VERIFY(!f);
        QVERIFY(dlg.texts().isEmpty());
    }

    // No instance is running, and init removed the rovevuzu program, so closing the frame can only
    // report the failed start.
    void sinGestorNiPrograma()
    {
        bv::ScriptedDialogs dlg;
        QPointer<Frmini1> f = MainDocumentos(lineaLanzador());
        f->close();
        QCOMPARE(dlg.messages.size(), 1);
        QVERIFY(dlg.messages[0].prompt.startsWith("No se ha podido iniciar el Gestor de Aplicaciones"));
    }

    // With F in the fourth field instead of G, the frame does not hand back to the running
    // manager.
    void otraLetraNoDevuelve()
    {
        bv::ScriptedDialogs dlg;
        bv::SingleInstance gestor(QStringLiteral("rovevuzu"));
        QVERIFY(gestor.tryStart());
        QSignalSpy pedido(&gestor, &bv::SingleInstance::showRequested);
        QPointer<Frmini1> f = MainDocumentos(m_inst.path() + "/datos;C1;Cliente Uno;F;B1;Empresa;5;1;1;2024;N;001");
        QCOMPARE(f->paneles[2]->text(), QString("Facturación"));
        QCOMPARE(f->paneles[4]->text(), QString("Cliente Uno"));
        QVERIFY(!f->devolvioAlGestor());
        QTimer::singleShot(0, f, [f] { f->close(); });
        QTRY_VERIFY(!f);
        // Waits so that a late showRequested would have arrived before the count is checked.
        QTest::qWait(100);
        QCOMPARE(pedido.size(), 0);
        // The private folder is built from the fifth field (B1) and the second field (C1).
        QCOMPARE(DocState.CarpetaPrivada, m_inst.path() + "/datos/VuDav/B1/Privado/C1");
    }

    // A failing step is reported with its name; the later steps still run.
    void pasoFallidoInformado_data()
    {
        // Each linea holds %1 for the installation folder. paso is the step name expected in the
        // single report; an empty paso means the line is refused by a message mentioning NIF and
        // no report follows.
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("paso");
        // The seventh field is "cinco" where a number is expected.
        QTest::newRow("campo 7") << "%1/datos;;;G;;;cinco;0;0;2011;S;001"
                                 << "Lectura de la línea de órdenes";
        // The data folder "nada" is never created.
        QTest::newRow("sin carpeta de datos") << "%1/nada;;;G;;;5;0;0;2011;S;001"
                                              << "Preparación de las carpetas";
        // These four rows put path parts, the name General or the name plantillasdoc in the NIF or
        // client fields.
        QTest::newRow("nif hostil") << "%1/datos;;;F;../..;;5;1;0;2011;N;001" << "";
        QTest::newRow("cliente hostil") << "%1/datos;../x;X;F;B1;;5;1;0;2011;N;001" << "";
        QTest::newRow("cliente General") << "%1/datos;General;Cliente General;F;B1;;5;1;0;2011;N;001" << "";
        QTest::newRow("empresa plantillasdoc") << "%1/datos;;;F;plantillasdoc;;5;1;0;2011;N;001" << "";
    }
    void pasoFallidoInformado()
    {
        QFETCH(QString, linea);
        QFETCH(QString, paso);
        bv::ScriptedDialogs dlg;
        QPointer<Frmini1> f = MainDocumentos(linea.arg(m_inst.path()));
        QVERIFY(f);
        QVERIFY(f->isVisible());
        // Checking for no second report confirms that a refused line produces only its own
        // message.
        if (paso.isEmpty()) {  // refused by its own message, no second report
            QCOMPARE(dlg.standards.size(), 0);
            QCOMPARE(dlg.messages.size(), 1);
            QVERIFY(dlg.messages[0].prompt.contains("NIF"));
        } else {
            QCOMPARE(dlg.standards.size(), 1);
            QVERIFY2(dlg.standards[0].text.contains(paso), qPrintable(dlg.standards[0].text));
            QCOMPARE(dlg.standards[0].title, QString("VuDav"));
        }
        // Both checks together show that ".." parts did not move the folder tree into the
        // installation folder or its parent.
        QVERIFY(!QDir(m_inst.path()).exists("VuDav"));  // nothing escaped the data folder
        QVERIFY(!QDir(m_inst.path() + "/..").exists("VuDav"));
        dlg.messageAnswers = {6};
        delete f;
    }

    // Esc answering a question of a command: its key release reaches the document window while
    // the command still runs (the progress window of a long list lets events through). It is
    // not the window's Esc. A real Esc closes the window and the frame together, and "No" to
    // the frame's question keeps both.
    void escDeUnaPregunta()
    {
        bv::ScriptedDialogs dlg;
        // A real frmDocumentos is used so that its ImportarDocumentos and its Esc handling run.
        bv::documentos::setFabricaNavegador([](Frmini1 *) { return new frmDocumentos; });
        const QString general = m_inst.path() + "/datos/VuDav/General";
        QDir().mkpath(general);
        for (int i = 0; i < 40; ++i) {  // more than 30: the reload shows the progress window
            QFile d(general + QString("/doc%1.pdf").arg(i));
            QVERIFY(d.open(QIODevice::WriteOnly));
        }
        const QString origen = m_fijo.path() + "/escaner";
        QDir().mkpath(origen);
        // doc1.pdf also exists among the 40 files in General, so the import asks whether to
        // overwrite.
        QFile nuevo(origen + "/doc1.pdf");
        QVERIFY(nuevo.open(QIODevice::WriteOnly));
        nuevo.close();
        QPointer<Frmini1> f = MainDocumentos(m_inst.path() + "/datos;;;E;;;5;0;0;2011;S;001");
        QVERIFY(f);
        QPointer<frmDocumentos> w = f->findChild<frmDocumentos *>();
        QVERIFY(w);
        // This replaces the modal run of the file picker: it browses to origen, selects the first
        // listed file and clicks Cmdtras.
        bv::docs::setEjecutorModal([&](QDialog &d) {
            auto *picker = qobject_cast<FrmselFic *>(&d);
            QVERIFY(picker->Dir1->setPath(origen));
            picker->ListView1->topLevelItem(0)->setSelected(true);
            picker->Cmdtras->click();
        });
        // The first 7 refuses the overwrite. The second 7 would answer a close question, which
        // must not appear, as the single text checked later shows.
        dlg.messageAnswers = {7, 7};
        // A key release is posted while the question is open, so it is delivered only once the
        // command's loop runs.
        dlg.onMessage = [&](const bv::MessageRequest &) {
            if (w)
                QCoreApplication::postEvent(w->ListV, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        };
        w->ImportarDocumentos();
        bv::docs::setEjecutorModal({});
        dlg.onMessage = {};
        // This delivers any release still queued, so the checks that follow see its effect.
        QCoreApplication::processEvents();
        QCOMPARE(dlg.texts(), QStringList{"El fichero doc1.pdf ya existe.\n\n¿ Desea sobreescribirlo ?"});
        QVERIFY(f && f->isVisible());
        QVERIFY(w && w->isVisible());
        QCOMPARE(f->area()->subWindowList().size(), 1);

        // Another window loaded: Esc asks; No keeps the document window in the frame.
        auto *otra = new QWidget;
        // A third loaded form means the Esc below must ask before anything closes.
        otra->setObjectName("FrmAyuda");
        bv::registerForm(otra);
        dlg.clear();
        dlg.messageAnswers = {7};
        QTest::keyClick(w->ListV, Qt::Key_Escape);
        QCOMPARE(dlg.texts(), QStringList{"¿Desea salir de la aplicación?"});
        QVERIFY(f && w && w->isVisible());
        QVERIFY(bv::loadedForms().contains(w.data()));
        // Once otra is deleted, only the document window and its frame remain, so the next Esc
        // closes both with no question.
        delete otra;
        // Alone with its frame: Esc closes both, with no question.
        dlg.clear();
        QTest::keyClick(w->ListV, Qt::Key_Escape);
        QTRY_VERIFY(!f);
        QVERIFY(!w);
        QVERIFY(dlg.texts().isEmpty());
    }

    // The captions file uses CRLF endings. The .cap key under the [Frmini1] section replaces the
    // frame's title.
    void tituloTraducido()
    {
        QFile ini(m_inst.path() + "/VerodUdu.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Frmini1]\r\n.cap=Document manager\r\n");
        ini.close();
        bv::ScriptedDialogs dlg;
        QPointer<Frmini1> f = MainDocumentos(m_inst.path() + "/datos;;;F;;;5;0;0;2011;S;001");
        QCOMPARE(f->windowTitle(), QString("Document manager"));
        // The message box's default title follows the caption.
        MostrarMensaje("x", 0);
        QCOMPARE(dlg.messages.last().caption, QString("Document manager"));
        delete f;
    }

    // Only the frame is loaded, so triggering the close entry deletes the frame with no question.
    void menuOculto()
    {
        bv::ScriptedDialogs dlg;
        QPointer<Frmini1> f = MainDocumentos(m_inst.path() + "/datos;;;F;;;5;0;0;2011;S;001");
        QCOMPARE(f->mnucerrar->text(), QString("Cerrar Program Notas"));
        QVERIFY(!f->menuBar()->isVisible() || f->menuBar()->actions().isEmpty());
        f->mnucerrar->trigger();
        QTRY_VERIFY(!f);
    }
};

// QTEST_MAIN creates the application object and runs each private slot, calling init before every
// test.
QTEST_MAIN(TstDocumentosMarco)
#include "tst_documentos_marco.moc"
