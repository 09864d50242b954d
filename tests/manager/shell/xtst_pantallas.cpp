// Screenshots of the splash, the login and the main window on a real X display, saved to the
// screenshots folder for a look; and the main window raised by a second start.
#include <QtTest>

#include "capturas.h"

#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QScreen>

#include "controles.h"
#include "dialogs.h"
#include "frmclave.h"
#include "frmini1.h"
#include "frmsplash.h"
#include "scrambler.h"
#include "shelltestdb.h"
#include "singleinstance.h"

class XtstPantallas : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellTestDb> db;
    void save(QWidget *w, const QString &name) { QVERIFY(bv::test::saveShown(w, name)); }

private slots:
    void init()
    {
        db = std::make_unique<ShellTestDb>();
        db->createDatabase("Brivane", "brivane");
        EjecutarSql("INSERT INTO usuarios (usu, nom, pass, caduca, mostrar, bloqueo, copias) VALUES "
                    "('001', 'Administrador', " + bv::sqlQuote(Codificar("ADMIN")) + ", NULL, 1, 0, 1)",
                    appState().Conexiones.Principal);
        EjecutarSql("INSERT INTO usuarios (usu, nom, pass, caduca, mostrar, bloqueo, copias) VALUES "
                    "('002', 'María López Sánchez', '', NULL, 1, 0, 1)",
                    appState().Conexiones.Principal);
    }
    void cleanup() { db.reset(); }

    void splash()
    {
        QImage pic(400, 233, QImage::Format_RGB32);
        pic.fill(QColor(0x1f, 0x5f, 0xa8));
        QDir().mkpath(db->install + "/img");
        QVERIFY(pic.save(db->install + "/img/splash.bmp", "BMP"));
        frmsplash s;
        QElapsedTimer t;
        t.start();
        s.mostrar();
        QVERIFY(s.Listo);
        // Shown for its time and then done; a busy machine may add to the time, never take from it.
        QVERIFY2(t.elapsed() >= 1400 && t.elapsed() <= 10000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!s.ImgFondo->pixmap().isNull());
        save(&s, "frmsplash");
    }

    void login()
    {
        GrabarIni("Confi", "CodUsu", "002", bv::paths::machineSettingsFile());
        FrmClave f;
        f.show();
        QCOMPARE(f.Cmb->currentText().mid(50), QString("002"));
        f.Txtpass->setText("secreto");
        save(&f, "FrmClave");
        FrmcambClave c("002", "María López Sánchez");
        c.show();
        save(&c, "FrmcambClave");
    }

    void mainWindow()
    {
        Frmini1 *w = Frmini1::instance();
        w->setServerPanel(appState().NomServidor);
        w->setUserPanel("María López Sánchez");
        w->panel(2)->setText("Seleccione la opción deseada del menú izquierdo");
        w->resize(1000, 700);
        w->show();
        save(w, "Frmini1");

        // A second start asks this one to show itself.
        bv::SingleInstance first("rovevuzu-x", db->fixed);
        QVERIFY(first.tryStart());
        QObject::connect(&first, &bv::SingleInstance::showRequested, w, &Frmini1::restaurar);
        w->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(w->inTray() || !w->isVisible() || w->isMinimized());
        bv::SingleInstance second("rovevuzu-x", db->fixed);
        QVERIFY(!second.tryStart());
        QVERIFY(second.askToShow());
        QTRY_VERIFY(w->isVisible() && !w->isMinimized());
        QVERIFY(w->windowState() & Qt::WindowMaximized);
        delete w;
    }
};

QTEST_MAIN(XtstPantallas)
#include "xtst_pantallas.moc"
