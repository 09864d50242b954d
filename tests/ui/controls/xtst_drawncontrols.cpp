// Screenshots of the drawn controls on a real X display, saved to the screenshots folder:
// the popup picker in each kind and the hover label at rest, hovered and with its balloon.
#include "capturas.h"
#include "balloontip.h"
#include "bvlabel7.h"
#include "colorchoice.h"
#include "frmsupermenu.h"
#include "iconstore.h"

#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace {

using bv::test::shotPath;

// Sends a plain pointer move synchronously, with local and global positions, so the widget's hover
// handling has run before the next line.
void moveTo(QWidget *w, QPoint pos)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Lets the test decide whether the pointer counts as over the label, so the hover look is drawn
// without moving the real cursor.
class HoveredLabel : public BvLabel7
{
public:
    using BvLabel7::BvLabel7;
    bool over = false;
    bool pointerIsOver() const override { return over; }
};

} // namespace

class XTestDrawnControls : public QObject
{
    Q_OBJECT

private slots:
    // Each kind opens at 300 twips from the owner's client area. The pointer is moved onto one
    // item, or a point in the table, so the shot shows a lit item, and the popup is grabbed after
    // 50 ms of repainting.
    void popupInEachKind()
    {
        QWidget owner;
        owner.setGeometry(50, 50, 600, 400);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QList<QPixmap> pictures;
        for (int i = 1; i <= 12; ++i)
            pictures << bv::IconStore::imgLbot(i);

        QList<QImage> shots;
        for (int kind = 0; kind <= 4; ++kind) {
            // A fresh popup for each kind, destroyed at the end of the iteration; twelve pictures
            // give kind 4 several rows.
            FrmSuperMenu m;
            m.ShowPopMenu(kind, &owner, 300, 300, pictures);
            QVERIFY(QTest::qWaitForWindowExposed(&m));
            // The popup must be exposed on screen yet not be the active window.
            QVERIFY(!m.isActiveWindow());
            switch (kind) {
            case 0: moveTo(&m, QPoint(70, 40)); break;
            case 1: moveTo(&m, m.itemRect(13).center()); break;
            case 4: moveTo(&m, m.itemRect(7).center()); break;
            default: moveTo(&m, m.itemRect(2).center()); break;
            }
            QTest::qWait(50);
            const QImage shot = m.grab().toImage();
            QVERIFY(shot.save(shotPath(QStringLiteral("supermenu_kind%1.png").arg(kind))));
            shots << shot;
        }
        // All kinds side by side.
        int w = 10, h = 0;
        // The width is a 10-pixel margin plus each shot's width and 10 more. For shots 100 and 150
        // wide, w = 10 + 110 + 160 = 280. The height is the tallest shot plus 10 above and 10
        // below.
        for (const QImage &s : shots) {
            w += s.width() + 10;
            h = std::max(h, s.height());
        }
        QImage all(w, h + 20, QImage::Format_RGB32);
        all.fill(Qt::darkGray);
        QPainter p(&all);
        int x = 10;
        for (const QImage &s : shots) {
            p.drawImage(x, 10, s);
            x += s.width() + 10;
        }
        p.end();
        QVERIFY(all.save(shotPath(QStringLiteral("supermenu_all.png"))));
    }

    // On a real display the popup never takes the activation: the keys stay with the editor's
    // field and reach the popup through it.
    void colourChoiceKeepsTheFocus()
    {
        QWidget editor;
        editor.setGeometry(100, 100, 400, 300);
        auto *edit = new QLineEdit(&editor);
        edit->setGeometry(10, 60, 200, 24);
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        edit->setFocus();
        bool activeKept = false;
        // ElegirColor below blocks until the popup closes, so the checks and keys are scheduled
        // for 200 ms into its wait. The keys go to the line edit, which must still hold focus, and
        // reach the popup through it.
        QTimer::singleShot(200, [&] {
            activeKept = QApplication::activeWindow() == &editor && QApplication::focusWidget() == edit;
            QTest::keyClick(edit, Qt::Key_Down);
            QTest::keyClick(edit, Qt::Key_Down);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        // Hides any popup still open after 5 s so that ElegirColor returns and the test fails on
        // its result rather than hanging.
        QTimer::singleShot(5000, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<FrmSuperMenu *>(w))
                    w->hide();
        });
        // Two downs and Return give the same value as two downs and Acept in the colours popup.
        QCOMPARE(ElegirColor(&editor, 150, 600), qint32(0x00003399));
        QVERIFY(activeKept);
        // The field stays empty because the keys went to the popup and were not typed into the
        // editor.
        QVERIFY(edit->text().isEmpty());
    }

    void hoverLabel()
    {
        QWidget host;
        host.setWindowTitle(QStringLiteral("Etiquetas"));
        host.resize(360, 140);
        QPalette pal = host.palette();
        pal.setColor(QPalette::Window, Qt::white);
        host.setPalette(pal);
        auto *layout = new QVBoxLayout(&host);
        auto *rest = new HoveredLabel(&host);
        rest->SetTexto(QStringLiteral("Copias de seguridad"));
        rest->SetPicture(bv::IconStore::imgLbot2(3));
        auto *hovered = new HoveredLabel(&host);
        hovered->SetTexto(QStringLiteral("Actualizaciones"));
        hovered->SetPicture(bv::IconStore::imgLbot2(6));
        // The third label uses Build::Agenda and has no picture.
        auto *chip = new HoveredLabel(&host, BvLabel7::Build::Agenda);
        chip->SetTexto(QStringLiteral("Reunión con el cliente"));
        for (QWidget *w : {static_cast<QWidget *>(rest), static_cast<QWidget *>(hovered), static_cast<QWidget *>(chip)}) {
            w->setFixedSize(300, 22);
            layout->addWidget(w);
        }
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // over is set first so that the move makes the label re-check pointerIsOver; QTRY then
        // waits until the hover look is shown.
        hovered->over = true;
        moveTo(hovered, QPoint(50, 10));
        QTRY_VERIFY(hovered->hoverLookShown());
        QTest::qWait(50);
        QVERIFY(host.grab().save(shotPath(QStringLiteral("bvlabel7.png"))));

        // Globo sets the balloon's text, title and an argument of 1; showAt then places it at a
        // global point inside the label.
        hovered->Globo(QStringLiteral("Hay una nueva versión disponible."), QStringLiteral("Actualizaciones"), 1);
        hovered->balloon()->showAt(hovered->mapToGlobal(QPoint(60, 18)));
        QVERIFY(QTest::qWaitForWindowExposed(hovered->balloon()));
        QTest::qWait(50);
        QVERIFY(hovered->balloon()->grab().save(shotPath(QStringLiteral("bvlabel7_globo.png"))));
    }
};

QTEST_MAIN(XTestDrawnControls)
#include "xtst_drawncontrols.moc"
