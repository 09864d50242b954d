// Screenshot of the self-updater's window, as designed (the sequence never shows it).
#include "capturas.h"
#include "form1.h"

#include <QDir>
#include <QLabel>
#include <QTest>

class XtstActuBrivaneCaptura : public QObject
{
    Q_OBJECT

private slots:
    void window()
    {
        actubrivane::Form1 form(QDir::tempPath());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Actualizando"));
        QCOMPARE(form.Lblruta->text(), QStringLiteral("Instalando Actualización..."));
        // The text fits inside the window.
        QVERIFY(form.rect().contains(form.Lblruta->geometry()));
        QVERIFY(bv::test::saveShot(&form, QStringLiteral("actubrivane_form1")));
    }
};

QTEST_MAIN(XtstActuBrivaneCaptura)
#include "xtst_actubrivane_captura.moc"
