// Screenshots of the critical-restore confirmation (both variants) and the investments
// choice on a real X display.
#include <QtTest>

#include "capturas.h"

#include "controles.h"
#include "frmconfirmacion.h"

// Draws the two confirmation forms and the investments choice, each shown with a control already
// clicked.
class XtstConfirmacionCapturas : public QObject
{
    Q_OBJECT

    void save(QWidget *w, const QString &name) { QVERIFY(bv::test::saveShown(w, name)); }

private slots:
    void confirmaciones()
    {
        bv::frmConfirmacion copias;
        copias.Tipo = QStringLiteral("G");
        copias.Apli = QStringLiteral("C");
        copias.show();
        save(&copias, QStringLiteral("backup_frmConfirmacion"));

        // This is a separate class from bv::frmConfirmacion above, shown with a different Tipo and
        // Apli.
        FrmConfirmacion herramientas;
        herramientas.Tipo = QStringLiteral("M");
        herramientas.Apli = QStringLiteral("O");
        herramientas.show();
        // Ticking chkContinua must enable cmdAceptar before the shot is taken.
        QTest::mouseClick(herramientas.chkContinua, Qt::LeftButton);
        QVERIFY(herramientas.cmdAceptar->isEnabled());
        save(&herramientas, QStringLiteral("dbtools_FrmConfirmacion"));
    }

    void inversiones()
    {
        FrmReInv f;
        f.show();
        QTest::mouseClick(f.chkAnoCopia, Qt::LeftButton);
        save(&f, QStringLiteral("backup_FrmReInv"));
        // Accepting at the end closes the form through its own button.
        f.cmdAceptar->click();
    }
};

QTEST_MAIN(XtstConfirmacionCapturas)
#include "xtst_confirmacion_capturas.moc"
