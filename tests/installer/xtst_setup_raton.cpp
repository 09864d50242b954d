// The drawn push button under a real pointer: hover frame, MouseOver/MouseOut from the hover
// timer, double click, access key.
#include "controles.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using bvsetup::RiZodoz;

namespace {
QColor at(const RiZodoz &b, int x, int y) { return QColor(b.image().pixel(x, y)); }

// The places of the mouse moves a widget has been given: a move of the real pointer reaches the
// widget when the X server's event comes, not when the pointer is moved.
class Moves : public QObject
{
public:
    explicit Moves(QWidget *w) { w->installEventFilter(this); }
    QList<QPoint> seen;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseMove)
            seen << static_cast<QMouseEvent *>(e)->position().toPoint();
        return false;
    }
};
}

class XtstSetupRaton : public QObject
{
    Q_OBJECT

private slots:
    void hover()
    {
        QWidget w;
        w.resize(300, 100);
        auto *b = new RiZodoz(QStringLiteral("CmdX"), &w);
        b->setGeometry(20, 20, 104, 24);
        b->setCaption(QStringLiteral("Salir"));
        QSignalSpy over(b, &RiZodoz::MouseOver);
        QSignalSpy out(b, &RiZodoz::MouseOut);
        Moves moves(b);
        QCursor::setPos(w.mapToGlobal(QPoint(250, 90)));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The timer runs from creation: its first tick raises one MouseOut.
        QTRY_COMPARE(out.size(), 1);
        QTest::qWait(50);
        QCOMPARE(out.size(), 1);

        QCursor::setPos(b->mapToGlobal(QPoint(50, 12)));
        QTest::mouseMove(b, QPoint(50, 12));
        QTRY_COMPARE(over.size(), 1);
        QVERIFY(b->hovered());
        QCOMPARE(at(*b, 1, 5), QColor(251, 214, 133));   // outer ramp, three rows down
        QCOMPARE(at(*b, 4, 22), QColor(229, 151, 0));    // bottom line of the frame
        // Further moves draw nothing new and raise no second MouseOver. The move is awaited
        // before the pointer leaves: one still on its way would come after the MouseOut.
        QTest::mouseMove(b, QPoint(60, 12));
        QTRY_VERIFY(moves.seen.contains(QPoint(60, 12)));
        QCOMPARE(over.size(), 1);

        QCursor::setPos(w.mapToGlobal(QPoint(250, 90)));
        QTRY_COMPARE(out.size(), 2);
        QVERIFY(!b->hovered());
        QCOMPARE(at(*b, 4, 22), QColor(214, 208, 197));
    }

    void doubleClickAndAccessKey()
    {
        QWidget w;
        w.resize(300, 100);
        auto *b = new RiZodoz(QStringLiteral("CmdX"), &w);
        b->setGeometry(20, 20, 104, 24);
        b->setCaption(QStringLiteral("&Siguiente >"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSignalSpy click(b, &RiZodoz::Click);
        QSignalSpy down(b, &RiZodoz::MouseDown);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(50, 12));
        QTest::mouseDClick(b, Qt::LeftButton, {}, QPoint(50, 12));
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(50, 12));
        // The second click of a double click raises MouseDown but no Click.
        QCOMPARE(click.size(), 1);
        QVERIFY(down.size() >= 2);

        QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(click.size(), 2);
        b->setEnabled(false);
        QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(click.size(), 2);
    }
};

QTEST_MAIN(XtstSetupRaton)
#include "xtst_setup_raton.moc"
