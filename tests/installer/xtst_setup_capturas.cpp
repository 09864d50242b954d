// Screenshots of the installer's windows on a real X display: every wizard page, the partner
// header, the progress window and the button's looks.
#include "capturas.h"
#include "controles.h"
#include "dialogs.h"
#include "form1.h"
#include "frmmensa.h"
#include "widgetdialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using bvsetup::Form1;

class XtstSetupCapturas : public QObject
{
    Q_OBJECT

    void save(QWidget *w, const QString &name)
    {
        // QVERIFY leaves only this helper on failure, so a shot that cannot be saved marks the
        // test failed while the calling slot goes on with its remaining steps.
        QVERIFY(bv::test::saveShot(w, name));
    }

private slots:
    void wizardPages()
    {
        QTemporaryDir inst;
        bv::ScriptedDialogs d;
        // Each slot builds its own Form1 on a fresh temporary directory, so no page state or file
        // carries over from one slot to the next.
        Form1 f(inst.path());
        f.show();
        // The window is grabbed only once it is exposed; an earlier grab can come out blank or
        // half drawn.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Every label of the visible page lies inside the window.
        save(&f, QStringLiteral("bvsetup_paso0"));
        f.siguiente();
        // ChkTip[0] is toggled before advancing, so the next page is shown in its "servidor" form.
        f.ChkTip[0]->toggle();
        save(&f, QStringLiteral("bvsetup_paso1"));
        f.siguiente();
        save(&f, QStringLiteral("bvsetup_paso2_servidor"));
        // Going back and toggling ChkTip[1] gives the "puesto" form of the same page, with a path
        // typed so the field is not empty in the shot.
        f.anterior();
        f.ChkTip[1]->toggle();
        f.siguiente();
        f.Txtruta->setText(QStringLiteral("/mnt/servidor/dedazire"));
        save(&f, QStringLiteral("bvsetup_paso2_puesto"));
        // Pages 3 and 4 are reached by setting Paso and calling MostrarPaso directly, so their
        // shots do not depend on what siguiente does on the way there.
        for (int p : {3, 4}) {
            f.Paso = p;
            f.MostrarPaso();
            save(&f, QStringLiteral("bvsetup_paso%1").arg(p));
        }
        // The label check runs only on the page shown last; labels whose parent is the form itself
        // are skipped, and each other visible label must lie inside its parent's rectangle.
        for (QLabel *l : f.findChildren<QLabel *>()) {
            if (l->isVisibleTo(&f) && l->parentWidget() != &f)
                QVERIFY2(l->parentWidget()->rect().contains(l->geometry()), qPrintable(l->objectName()));
        }
    }

    void partnerHeader()
    {
        QTemporaryDir inst;
        // The file is written with CRLF line ends in the [Confi] section before the Form1 is
        // built, so it is already in place when the form is constructed.
        QFile ini(inst.filePath(QStringLiteral("cola.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Confi]\r\ntel=91 555 00 00\r\nhttp=www.kv63.es\r\nmail=info@kv63.es\r\n"
                  "empresa=Asesores Kv63\r\n");
        ini.close();
        Form1 f(inst.path());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        save(&f, QStringLiteral("bvsetup_distribuidor"));
    }

    void progressWindow()
    {
        // Shown while a real command runs; it hides itself when the command has ended.
        bvsetup::Frmmensa m;
        // Two seconds of sleep keep the window up long enough for the timer below to fire while
        // the command is still running.
        m.Orden = QStringLiteral("sleep 2");
        m.Prog = 5;
        QString shown;
        // The single shot fires inside exec's event loop at 700 ms, that is, in the middle of the
        // command, and records the label text and a shot from there.
        QTimer::singleShot(700, &m, [&] {
            shown = m.Lblpro->text();
            save(&m, QStringLiteral("bvsetup_frmmensa"));
        });
        QElapsedTimer t;
        t.start();
        m.exec();
        QCOMPARE(shown, QStringLiteral("Instalando Portal"));
        // 1500 ms rather than 2000 leaves some slack below the two seconds of sleep.
        QVERIFY(t.elapsed() >= 1500);
        QVERIFY(!m.isVisible());
    }

    void closingMessageAfterFailure()
    {
        // A server install without the portal package, with the real message boxes: the
        // closing box says the installation is incomplete.
        QTemporaryDir inst, disco, escritorio;
        qputenv("BV_DESKTOP_DIR", escritorio.path().toUtf8());
        bv::installWidgetDialogs();
        Form1 f(inst.path());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.siguiente();
        f.ChkTip[0]->toggle();
        f.siguiente();
        // The temporary directory is added as the last entry of Drive and selected, so the install
        // targets it.
        f.Drive->addItem(disco.path());
        f.Drive->setCurrentIndex(f.Drive->count() - 1);
        QStringList cajas;
        // The boxes are modal, so siguiente blocks in their nested event loops; this 200 ms timer
        // still fires there, answers each box and lets siguiente return.
        QTimer vigia;
        vigia.setInterval(200);
        connect(&vigia, &QTimer::timeout, this, [&] {
            QWidget *caja = QApplication::activeModalWidget();
            // Ticks with no modal box, with the form itself as the modal widget, or with a box
            // that is not yet visible do nothing.
            if (!caja || caja == &f || !caja->isVisible())
                return;
            // The 150 ms wait lets the box finish laying out before its text is read and it is
            // grabbed.
            QTest::qWait(150);
            // The first label is recorded as a fallback; any label that mentions "instalación" or
            // "aplicación" then replaces it, so the message text is what is kept.
            cajas << caja->findChildren<QLabel *>().value(0) ->text();
            for (QLabel *l : caja->findChildren<QLabel *>())
                if (l->text().contains(QStringLiteral("instalación")) || l->text().contains(QStringLiteral("aplicación")))
                    cajas.last() = l->text();
            // Shots are numbered by the count of boxes seen so far, so the second box is saved as
            // bvsetup_mensaje_2, the name copied at the end.
            save(caja, QStringLiteral("bvsetup_mensaje_%1").arg(cajas.size()));
            QTest::keyClick(caja, Qt::Key_Return);
        });
        vigia.start();
        f.siguiente();
        vigia.stop();
        QCOMPARE(cajas.size(), 2);
        QVERIFY2(cajas.last().startsWith(QStringLiteral("La instalación no se ha completado")), qPrintable(cajas.last()));
        QCOMPARE(f.codigoSalida(), 1);
        QFile::copy(bv::test::shotPath(QStringLiteral("bvsetup_mensaje_2")),
                    bv::test::shotPath(QStringLiteral("bvsetup_cierre_fallido")));
    }

    void buttonLooks()
    {
        QWidget w;
        w.resize(480, 60);
        QList<bvsetup::RiZodoz *> b;
        for (int i = 0; i < 4; ++i) {
            auto *x = new bvsetup::RiZodoz(QStringLiteral("B%1").arg(i), &w);
            // Buttons 104 wide at a step of 116 start at x = 8, 124, 240 and 356; the last one
            // ends at 460, inside the 480-pixel window.
            x->setGeometry(8 + i * 116, 18, 104, 24);
            x->setCaption(QStringLiteral("&Siguiente >"));
            b << x;
        }
        auto *c = new bvsetup::MiChek(&w);
        c->move(8, 0);
        c->setValue(1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // One button is disabled, one focused, one pressed and one left alone, so the shot holds
        // four looks side by side.
        b[1]->setEnabled(false);
        b[2]->setFocus();
        // The press is held while the shot is taken and released only afterwards, so the pressed
        // look is what gets captured.
        QTest::mousePress(b[3], Qt::LeftButton, {}, QPoint(50, 12));
        save(&w, QStringLiteral("bvsetup_botones"));
        QTest::mouseRelease(b[3], Qt::LeftButton, {}, QPoint(50, 12));
    }
};

QTEST_MAIN(XtstSetupCapturas)
#include "xtst_setup_capturas.moc"
