// The message box and the input box under a window manager, over a window of the same program,
// as every message of the suite is shown, with a compositor (xcompmgr, when installed) or
// without: inside the balloon the X screen shows what the box paints, and around it, within the
// box's rectangle, the window beneath shows through (nothing of the window manager's).
// Screenshots of the screen and of the box go to the screenshots folder.
#include <QtTest>

#include <QProcess>
#include <QStandardPaths>

#include "capturas.h"
#include "dialogs.h"
#include "escritorio.h"
#include "msgfrm.h"

namespace {

const QColor kBackdrop(40, 110, 170);

// The box being shown, once the X screen shows it.
MsgFrm *shownBox()
{
    MsgFrm *box = nullptr;
    (void)QTest::qWaitFor([&box] {
        box = qobject_cast<MsgFrm *>(QApplication::activeModalWidget());
        return box && box->isVisible() && QTest::qWaitForWindowExposed(box, 50);
    }, 10000);
    return box;
}

} // namespace

class WmtstMsgFrm : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> backdrop;

    // Looks at the box on the screen against its own painting and saves both.
    void lookAtBox(const QString &name)
    {
        MsgFrm *box = shownBox();
        QVERIFY(box);
        const QRect r(box->mapToGlobal(QPoint(0, 0)), box->size());
        const QRegion shape = box->mask();
        QVERIFY(!shape.isEmpty());
        QImage own;
        QImage screen;
        int wrongInside = 0, wrongOutside = 0, inside = 0, outside = 0;
        auto compare = [&] {
            own = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
            screen = bv::test::pantallaEn(r);
            if (screen.size() != own.size())
                return false;
            wrongInside = wrongOutside = inside = outside = 0;
            for (int y = 0; y < own.height(); ++y)
                for (int x = 0; x < own.width(); ++x) {
                    if (shape.contains(QPoint(x, y))) {
                        ++inside;
                        wrongInside += screen.pixel(x, y) != own.pixel(x, y);
                    } else {
                        ++outside;
                        wrongOutside += screen.pixelColor(x, y) != kBackdrop;
                    }
                }
            return wrongInside <= inside / 100 && wrongOutside <= outside / 100;
        };
        // The window manager and the X server have a moment to settle.
        (void)QTest::qWaitFor(compare, 10000);
        QVERIFY(bv::test::saveShot(screen, name + QStringLiteral("_pantalla")));
        QVERIFY(bv::test::saveShot(own, name + QStringLiteral("_ventana")));
        QVERIFY(inside > 0 && outside > 0);
        // A blinking text cursor may differ between the two captures.
        QVERIFY2(wrongInside <= inside / 100, qPrintable(QStringLiteral("%1 of %2 pixels inside the balloon "
                                                             "differ on the screen")
                                                  .arg(wrongInside).arg(inside)));
        QVERIFY2(wrongOutside <= outside / 100, qPrintable(QStringLiteral("%1 of %2 pixels around the balloon "
                                                              "hide the window beneath")
                                                   .arg(wrongOutside).arg(outside)));
    }

private slots:
    void initTestCase()
    {
        backdrop = std::make_unique<QWidget>();
        QPalette pal = backdrop->palette();
        pal.setColor(QPalette::Window, kBackdrop);
        backdrop->setPalette(pal);
        backdrop->setAutoFillBackground(true);
        backdrop->setWindowTitle(QStringLiteral("Fondo"));
        backdrop->setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(40, 60, -40, -40));
        backdrop->show();
        // Asked for, as a click would: the window under the box is the test's, not what is tried.
        backdrop->activateWindow();
        QVERIFY(bv::test::esperarEnUso(backdrop.get()));
    }
    void cleanupTestCase() { backdrop.reset(); }

    void balloonOnScreen_data()
    {
        QTest::addColumn<bool>("input");
        QTest::addColumn<bool>("noPointer");
        QTest::addColumn<int>("ancho");
        QTest::addColumn<bool>("compositor");
        QTest::newRow("wm_mensaje_centrado") << false << true << 0 << false;
        QTest::newRow("wm_mensaje_puntero") << false << false << 0 << false;
        QTest::newRow("wm_mensaje_ancho") << false << true << 4 << false;
        QTest::newRow("wm_entrada") << true << true << 0 << false;
        QTest::newRow("wm_mensaje_centrado_compositor") << false << true << 0 << true;
        QTest::newRow("wm_mensaje_puntero_compositor") << false << false << 0 << true;
        QTest::newRow("wm_entrada_compositor") << true << true << 0 << true;
    }
    void balloonOnScreen()
    {
        QFETCH(bool, input);
        QFETCH(bool, noPointer);
        QFETCH(int, ancho);
        QFETCH(bool, compositor);
        QProcess compositing;
        if (compositor) {
            const QString program = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
            if (program.isEmpty())
                QSKIP("xcompmgr is not installed");
            compositing.start(program, {});
            QVERIFY(compositing.waitForStarted());
            QTest::qWait(1000);
            QCOMPARE(compositing.state(), QProcess::Running);
        }
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        bool looked = false;
        QTimer::singleShot(0, this, [&] {
            lookAtBox(name);
            looked = true;
            if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                box->done(0);
        });
        const QPoint aim = backdrop->geometry().center() + QPoint(120, 90);
        if (input) {
            bv::InputRequest r;
            r.caption = QStringLiteral("Entrada de datos");
            r.prompt = QStringLiteral("Escriba el valor que desea guardar:");
            r.flags = 32;
            r.noPointer = noPointer;
            bv::dialogs().inputBox(r);
        } else {
            bv::MessageRequest r;
            r.caption = QStringLiteral("Brivane");
            r.prompt = QStringLiteral("¿Desea cerrar la aplicación?");
            r.flags = 4 + 32;
            r.noPointer = noPointer;
            r.x = aim.x();
            r.y = aim.y();
            r.ancho = quint8(ancho);
            bv::dialogs().messageBox(r);
        }
        QVERIFY(looked);
        if (compositor) {
            compositing.terminate();
            compositing.waitForFinished();
        }
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    WmtstMsgFrm t;
    return bv::test::ejecutarConPreguntas(t, argc, argv);
}

#include "wmtst_msgfrm.moc"
