/*
 * Drives the window helpers on real, exposed top-level widgets: OrdenVentana's placement strings
 * against the stays-on-top flag, MostrarEscritorio against shown and hidden windows, and
 * TabularUltimoFormulario against forms registered with bv::registerForm. Each test waits for the
 * window system before acting, since flags, minimising and focus only take effect once windows are
 * exposed or active.
 */
#include "formularios.h"
#include "ventanas.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

class TstVentanas : public QObject
{
    Q_OBJECT

private slots:
    void ordenVentana_data()
    {
        QTest::addColumn<bool>("topmostBefore");
        QTest::addColumn<QString>("lugar");
        QTest::addColumn<bool>("topmostAfter");
        // Each row gives the flag before, the placement string and the flag after: only "-1" sets
        // the flag, "0" and a non-numeric string leave it as it was, and the others clear it.
        QTest::newRow("empty: bottom") << false << "" << false;
        QTest::newRow("bottom drops topmost") << true << "" << false;
        QTest::newRow("1: bottom") << true << "1" << false;
        QTest::newRow("-1: topmost") << false << "-1" << true;
        QTest::newRow("-2: not topmost") << true << "-2" << false;
        QTest::newRow("0: top keeps topmost") << true << "0" << true;
        QTest::newRow("unknown window id") << false << "123456" << false;
        QTest::newRow("not a number") << true << "abc" << true;
    }
    void ordenVentana()
    {
        QFETCH(bool, topmostBefore);
        QFETCH(QString, lugar);
        QFETCH(bool, topmostAfter);
        QWidget w;
        w.setWindowFlag(Qt::WindowStaysOnTopHint, topmostBefore);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect before = w.geometry();
        OrdenVentana(&w, lugar);
        QCOMPARE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint), topmostAfter);
        QVERIFY(w.isVisible());
        // Reordering must not move, resize or hide the window.
        QCOMPARE(w.geometry(), before);
        // A null widget must be accepted without a crash.
        OrdenVentana(nullptr, "-1");
    }

    void mostrarEscritorio()
    {
        QWidget a, b, hidden;
        a.show();
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        MostrarEscritorio();
        // QTRY_ polls, since minimising goes through the window system and may finish after the
        // call returns.
        QTRY_VERIFY(a.isMinimized());
        QVERIFY(b.isMinimized());
        // A window never shown must stay hidden.
        QVERIFY(!hidden.isVisible());
    }

    void tabularUltimoFormulario()
    {
        TabularUltimoFormulario();  // no form loaded: nothing happens
        // Runs any events the call posted before forms exist.
        QCoreApplication::processEvents();

        QWidget first;
        first.setObjectName("FrmPrimero");
        QWidget login;
        login.setObjectName("FrmClave");
        auto *layout = new QVBoxLayout(&login);
        auto *usuario = new QLineEdit(&login);
        auto *clave = new QLineEdit(&login);
        layout->addWidget(usuario);
        layout->addWidget(clave);
        bv::registerForm(&first);
        // login is registered last, so it is the form the call acts on.
        bv::registerForm(&login);
        first.show();
        login.show();
        login.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&login));
        usuario->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), usuario);
        // Focus should move, as Tab would, from usuario to the next field.
        TabularUltimoFormulario();
        QTRY_COMPARE(QApplication::focusWidget(), clave);
        bv::unregisterForm(&login);
        bv::unregisterForm(&first);
    }
};

QTEST_MAIN(TstVentanas)
#include "tst_ventanas.moc"
