// The help viewer: the guide at page 2 of a small PDF, a missing guide, a file that is no PDF.
#include "dialogs.h"
#include "rutasprueba.h"
#include "docstate.h"
#include "frmayuda.h"
#include "frmprogre.h"
#include "process.h"
#include "standinrecord.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

#include "controles.h"

// A PDF of `paginas` pages, each saying its number.
static void escribirPdf(const QString &ruta, int paginas)
{
    // Each page's number is drawn centred in the top third of the page; pages after the first
    // begin with newPage.
    QPdfWriter w(ruta);
    QPainter p(&w);
    QFont f = p.font();
    f.setPointSize(40);
    p.setFont(f);
    for (int i = 1; i <= paginas; ++i) {
        if (i > 1)
            w.newPage();
        p.drawText(QRect(0, 0, w.width(), w.height() / 3), Qt::AlignCenter,
                   QStringLiteral("Página %1").arg(i));
    }
}

// DocState.RutaLogCorreo points at m_tmp, where the help is looked up under Ayufac/GestionDoc.pdf;
// guiaQueFalta moves it elsewhere to make the guide missing.
class TstAyuda : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

private slots:
    void initTestCase()
    {
        resetDocState();
        DocState.RutaLogCorreo = m_tmp.path();
        QDir(m_tmp.path()).mkpath("Ayufac");
    }
    // Each test installs its own help executor capturing its locals; clearing it keeps a lambda
    // from running in the next test.
    void cleanup() { bv::documentos::setEjecutorAyuda({}); }

    void direcciones_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<int>("pagina");
        // The page comes from the final #page= fragment, so a # inside a folder name stays in the
        // path; a missing fragment and page 0 both give page 1.
        QTest::newRow("con página") << "C:\\Prog\\Ayufac\\GestionDoc.pdf#page=2"
                                    << "C:\\Prog\\Ayufac\\GestionDoc.pdf" << 2;
        QTest::newRow("sin fragmento") << "/a/b.pdf" << "/a/b.pdf" << 1;
        QTest::newRow("almohadilla en carpeta") << "/a#1/b.pdf#page=7" << "/a#1/b.pdf" << 7;
        QTest::newRow("página 0") << "/a.pdf#page=0" << "/a.pdf" << 1;
    }
    void direcciones()
    {
        QFETCH(QString, documento);
        QFETCH(QString, ruta);
        QFETCH(int, pagina);
        QCOMPARE(RutaDePdf(documento), ruta);
        QCOMPARE(PaginaDePdf(documento), pagina);
    }

    void guiaEnSegundaPagina()
    {
        bv::ScriptedDialogs dlg;
        // On a case-sensitive file system this makes a second folder differing only in case; the
        // guide itself is written to Ayufac.
        QDir(m_tmp.path()).mkpath("ayufac");
        escribirPdf(m_tmp.path() + "/Ayufac/GestionDoc.pdf", 3);
        bool visto = false;
        // The executor runs instead of the window's normal display, receiving the prepared
        // FrmAyuda, so its state is checked before MostrarAyuda returns.
        bv::documentos::setEjecutorAyuda([&](FrmAyuda &a) {
            visto = true;
            QVERIFY(a.NomPdf.endsWith("\\Ayufac\\GestionDoc.pdf#page=2"));
            QCOMPARE(a.documento()->pageCount(), 3);
            // Page navigation counts from zero, so page=2 in the name lands on index 1.
            QCOMPARE(a.WebBrowser1->pageNavigator()->currentPage(), 1);
            QVERIFY(a.windowFlags() & Qt::FramelessWindowHint);
            QVERIFY(!a.Cmdant->isVisibleTo(&a));
            QCOMPARE(a.CmdSal->text(), QString("&Salir"));
            QCOMPARE(a.Label1->text(), QString("Ayuda de Facturación"));
            // The progress window stays up while the help is shown.
            QVERIFY(Frmprogre::current());
            a.show();
            // Releasing Escape must close the window.
            QTest::keyRelease(&a, Qt::Key_Escape);
            QVERIFY(!a.isVisible());
        });
        MostrarAyuda();
        QVERIFY(visto);
        QVERIFY(!Frmprogre::current());
        QVERIFY(dlg.texts().isEmpty());
    }

    void guiaQueFalta()
    {
        bv::ScriptedDialogs dlg;
        DocState.RutaLogCorreo = m_tmp.path() + "/otra";
        bool visto = false;
        bv::documentos::setEjecutorAyuda([&](FrmAyuda &) { visto = true; });
        MostrarAyuda();
        DocState.RutaLogCorreo = m_tmp.path();
        QVERIFY(!visto);
        // A missing guide gives one message naming only the file, and the executor is not called.
        QCOMPARE(dlg.messages.size(), 1);
        QCOMPARE(dlg.messages[0].prompt,
                 QString("No existe el fichero de ayuda: GestionDoc.pdf\n\nConsulte con su distribuidor "));
        QCOMPARE(dlg.messages[0].flags, 64);
        QVERIFY(!Frmprogre::current());
    }

    void noEsUnPdf()
    {
        bv::ScriptedDialogs dlg;
        const QString malo = m_tmp.path() + "/roto.pdf";
        QFile f(malo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("esto no es un pdf");
        f.close();
        bool visto = false;
        bv::documentos::setEjecutorAyuda([&](FrmAyuda &) { visto = true; });
        // No program for PDFs on this private desktop: a message.
        QTemporaryDir cfg;
        // Config and data homes point to an empty folder so no PDF association can be found; only
        // the MIME types are linked in.
        qputenv("XDG_CONFIG_HOME", cfg.path().toUtf8());
        qputenv("XDG_DATA_HOME", cfg.path().toUtf8());
        QFile::link("/usr/share/mime", cfg.path() + "/mime");  // types, but no programs
        qputenv("XDG_DATA_DIRS", cfg.path().toUtf8());
        MostrarPdf(malo + "#page=2");
        QVERIFY(!visto);
        QCOMPARE(dlg.messages.size(), 1);
        QCOMPARE(dlg.messages[0].prompt, QString("No se puede mostrar el fichero de ayuda: roto.pdf"));
        QVERIFY(!Frmprogre::current());
        // With a viewer on the desktop it goes there.
        QDir(cfg.path()).mkpath("applications");
        QFile m(cfg.path() + "/mimeapps.list");
        QVERIFY(m.open(QIODevice::WriteOnly));
        m.write("[Default Applications]\napplication/pdf=visor.desktop\n");
        m.close();
        QFile d(cfg.path() + "/applications/visor.desktop");
        QVERIFY(d.open(QIODevice::WriteOnly));
        d.write("[Desktop Entry]\nType=Application\nName=Visor\nExec=true %f\nMimeType=application/pdf;\n");
        d.close();
        const QString registro = m_tmp.path() + "/visor.txt";
        qputenv("BV_STANDIN_OUT", registro.toUtf8());
        // The opener is set so the launch is recorded to registro, and cleared right after so
        // later calls use the default.
        bv::process::setOpener(bv::test::standinProgram());
        MostrarPdf(malo);
        bv::process::setOpener(QString());
        // The recorded argument is the path without its fragment; QTRY_COMPARE retries until the
        // line appears.
        QTRY_COMPARE(bv::test::recordedLine(registro), malo);
        // The second call added no message to the first one.
        QCOMPARE(dlg.messages.size(), 1);
    }
};

QTEST_MAIN(TstAyuda)
#include "tst_ayuda.moc"
