// Screenshots of both database tools on a real X display: the backup tool's shell with its
// working window in its three states, the restore tool's shell with a listed folder, and the
// settings form of each.
#include <QtTest>

#include <QPlainTextEdit>
#include <QScrollBar>

#include "herramientatest.h"

#include "capturas.h"
#include "confiherramienta.h"
#include "frmcopiassql.h"
#include "frmrecuperasql.h"
#include "frmresumen.h"
#include "resumencopias.h"
#include "marcoherramienta.h"

#include "controles.h"

#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QHeaderView>
#include <QTreeWidget>

using namespace bv::sqltools;

// Each slot starts one tool with its test settings, drives the working window into the state
// wanted, saves a shot, then closes the shell and releases the instance so the next slot can start
// a tool again.
class XtstDbtoolsCapturas : public QObject
{
    Q_OBJECT

    static void shot(QWidget *w, const QString &name)
    {
        // Waits for the window to be exposed and then 200 ms more, so the saved image shows the
        // window painted rather than blank.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTest::qWait(200);
        QVERIFY(bv::test::saveShot(w, name));
    }

private slots:
    void backupTool()
    {
        HerramientaTest t;
        HerramientaTest::base(QStringLiteral("Brivane"));
        t.ajustes(QStringLiteral("S"), QStringLiteral("S"));
        QVERIFY(IniciarHerramienta(Herramienta::Copias, false));
        QPointer<Frmini1> marco = Frmini1::actual();
        auto *f = qobject_cast<FrmCopiasSQL *>(marco->trabajo());
        QVERIFY(f);
        // Two ticks run before the first shot, so the image named cuenta_atras shows the window as
        // it stands after two timer ticks.
        f->Timer_Tick();
        f->Timer_Tick();
        shot(marco, QStringLiteral("dbtools_dazivoreza_cuenta_atras"));
        f->cmdCancelar_Click();
        shot(marco, QStringLiteral("dbtools_dazivoreza_espera"));
        // Swaps the panels and fills the labels and bars by hand, so the copying state is shown
        // without running a copy; Pb1 at 1 of a 0–3 range matches the label's "1 de 3".
        f->PicConf->hide();
        f->picCopias->show();
        f->Lblemp->setText(QStringLiteral("Copiando Bd: Brivane"));
        f->Lblcuantas->setText(QStringLiteral("Copiando 1 de 3"));
        f->Pb->setValue(60);
        f->Pb1->setRange(0, 3);
        f->Pb1->setValue(1);
        shot(marco, QStringLiteral("dbtools_dazivoreza_copiando"));

        // The settings form has no parent and is shown as a window of its own; focus goes to the
        // user field before the shot.
        frmConfi confi(Herramienta::Copias, nullptr);
        confi.show();
        confi.txtUsuario->setFocus();
        shot(&confi, QStringLiteral("dbtools_dazivoreza_frmConfi"));
        confi.close();

        // The summary in the tool's own window, from a folder with a long path.
        const QString carpeta = t.copias.filePath(QStringLiteral("copias-de-seguridad-nocturnas/asesoria-fiscal-y-contable"));
        // The long nested folder is made first, and the summary is written into it.
        QVERIFY(QDir().mkpath(carpeta));
        ResumenCopias log(carpeta, bv::Clock::now());
        log.CrearResumen();
        log.AnadirResumen(ResumenCopias::entradaCreada(QStringLiteral("Brivane"), QTime(22, 30, 5)));
        // a reason as long as the engine's for a damaged database
        log.AnadirResumen(ResumenCopias::entradaSinFichero(
            QStringLiteral("BvCon1"),
            QStringLiteral("no se ha podido copiar la base de datos BvCon1 [La base de datos 'BvCon1' está dañada: la "
                           "comprobación de su estructura ha encontrado 2 errores. No se ha hecho la copia y la copia "
                           "anterior se conserva. [Tree 4 page 12 cell 0: invalid page number 4294967; Page 13 is never "
                           "used]]")));
        log.CerrarResumen(1, 1);
        // The summary window reads the file that log.ruta() names, after CerrarResumen has
        // finished writing it.
        FrmResumen resumen(log.ruta());
        resumen.show();
        shot(&resumen, QStringLiteral("dbtools_dazivoreza_resumen"));
        // the long reason wraps within the window: nothing to scroll sideways for
        QCOMPARE(resumen.txtResumen->horizontalScrollBar()->maximum(), 0);
        resumen.close();
        marco->close();
        // The QPointer turns null only once the shell is deleted, so liberarInstancia runs after
        // the shell is gone.
        QTRY_VERIFY(marco.isNull());
        liberarInstancia();
    }

    void restoreTool()
    {
        HerramientaTest t(Herramienta::Recupera);
        t.ajustes();
        const QString datos = t.copias.filePath(QStringLiteral("datos"));
        QDir().mkpath(datos);
        // An empty Brivane.mdf is created in the data folder; the temporary QFile closes it at the
        // end of the statement.
        QFile(datos + QStringLiteral("/Brivane.mdf")).open(QIODevice::WriteOnly);
        QVERIFY(GrabarIni("Confi", "RutaNom", datos, "c:\\dedazire\\Nomina.ini"));
        // Three nights of the backup tool's weekday folders.
        const QDateTime noche(QDate(2011, 6, 21), QTime(22, 31));
        const QList<QPair<QString, int>> noches = {
            {QStringLiteral("DOMINGO"), 2}, {QStringLiteral("LUNES"), 1}, {QStringLiteral("MARTES"), 0}};
        for (const auto &[dia, hace] : noches) {
            QDir(t.copias.path()).mkdir(dia);
            for (const char *n : {"Nomina11.bak", "Comun.bak", "Modelos.bak", "Brivane.bak"}) {
                QFile f(t.copias.filePath(dia + QLatin1Char('/') + QLatin1String(n)));
                f.open(QIODevice::WriteOnly);
                f.setFileTime(noche.addDays(-hace), QFileDevice::FileModificationTime);
            }
        }
        QVERIFY(IniciarHerramienta(Herramienta::Recupera, false));
        QPointer<Frmini1> marco = Frmini1::actual();
        auto *f = qobject_cast<FrmRecuperaSQL *>(marco->trabajo());
        QVERIFY(f);
        f->cmbProg->setCurrentIndex(2);
        // Reads the backup folders into LstVrec; the second row is then checked before the shot.
        f->LeerCarpetaCopias(f->letra());
        f->LstVrec->topLevelItem(1)->setCheckState(0, Qt::Checked);
        shot(marco, QStringLiteral("dbtools_bvrecuperasql"));
        // The window has room for the whole list: no text of it is cut.
        QTreeWidget *lista = f->LstVrec;
        // Column 0 is skipped. Every other column must hold its text plus a 6 px margin. For the
        // last column, the room is from where that column starts to the edge of the viewport. For
        // example, a 120 px text needs at least 126 px.
        const QFontMetrics fm(lista->font());
        for (int i = 0; i < lista->topLevelItemCount(); ++i)
            for (int c = 1; c < lista->columnCount(); ++c) {
                const QString texto = lista->topLevelItem(i)->text(c);
                const int sitio = c + 1 < lista->columnCount()
                                      ? lista->columnWidth(c)
                                      : lista->viewport()->width() - lista->header()->sectionPosition(c);
                QVERIFY2(fm.horizontalAdvance(texto) + 6 <= sitio, qPrintable(texto));
            }

        frmConfi confi(Herramienta::Recupera, nullptr);
        confi.show();
        shot(&confi, QStringLiteral("dbtools_bvrecuperasql_frmConfi"));
        confi.close();
        marco->close();
        QTRY_VERIFY(marco.isNull());
        liberarInstancia();
    }
};

// Creates the application and runs both slots in the order they are declared.
QTEST_MAIN(XtstDbtoolsCapturas)
#include "xtst_dbtools_capturas.moc"
