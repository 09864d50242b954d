// Screenshots of the document manager's windows on a real X display: the frame started with
// the manager's launcher line, and the help viewer at page 2 of a small guide.
#include "capturas.h"
#include "dialogs.h"
#include "docstate.h"
#include "ficini.h"
#include "frmayuda.h"
#include "frmini1.h"
#include "mmain.h"
#include "paths.h"

#include <QDir>
#include <QPainter>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPdfWriter>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

class XtstDocumentosCapturas : public QObject
{
    Q_OBJECT

    QTemporaryDir m_fijo, m_inst;

private slots:
    void initTestCase()
    {
        qputenv("DEDAZIRE_DIR", m_fijo.path().toUtf8());
        bv::paths::setInstallFolder(m_inst.path());
        QDir(m_inst.path()).mkpath("datos");
        QDir(m_inst.path()).mkpath("Ayufac");
        GrabarIni("Confi", "NomServidor", "PC1\\BRIVANE", m_inst.path() + "/VurUdo.ini");
        bv::test::shotsDir();
    }

    void marcoYAyuda()
    {
        bv::ScriptedDialogs dlg;
        QPointer<Frmini1> f = MainDocumentos(m_inst.path() + "\\DATOS;;;G;;;5;0;0;2011;S;001");
        QVERIFY(f);
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QTest::qWait(200);
        QVERIFY(bv::test::saveShot(f.data(), "vudav_marco"));

        // A three-page guide; the help opens at page 2 over the frame.
        {
            QPdfWriter w(m_inst.path() + "/Ayufac/GestionDoc.pdf");
            QPainter p(&w);
            QFont fu = p.font();
            fu.setPointSize(36);
            p.setFont(fu);
            for (int i = 1; i <= 3; ++i) {
                if (i > 1)
                    w.newPage();
                p.drawText(QRect(0, 0, w.width(), w.height() / 3), Qt::AlignCenter,
                           QStringLiteral("Guía de gestión documental\nPágina %1").arg(i));
            }
        }
        bool visto = false;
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
        QVERIFY(visto);
        QVERIFY(dlg.texts().isEmpty());
        delete f;
    }
};

QTEST_MAIN(XtstDocumentosCapturas)
#include "xtst_documentos_capturas.moc"
