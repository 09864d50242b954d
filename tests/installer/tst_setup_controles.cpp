// The installer's drawn push button and picture check box.
#include "controles.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using bvsetup::MiChek;
using bvsetup::RiZodoz;

namespace {
// Reads one pixel from the image the button returns, as a QColor, so each face check compares
// exact RGB values of the widget's own drawing rather than a screen grab.
QColor at(const RiZodoz &b, int x, int y) { return QColor(b.image().pixel(x, y)); }
}

// Each slot builds its own widgets on the stack or under a local parent, so no widget state
// carries from one slot to the next.
class TstSetupControles : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a caption with the access key expected from it: the character after a single
    // '&', in lower case ("< &Anterior" gives "a"). A doubled "&&" is a literal ampersand and a
    // trailing '&' gives no key, so "A&&B&c" yields "c" while "A&&B&&C" yields none.
    void accessKey_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("key");
        QTest::newRow("anterior") << "< &Anterior" << "a";
        QTest::newRow("siguiente") << "&Siguiente >" << "s";
        QTest::newRow("literal ampersand") << "A&&B" << "";
        QTest::newRow("lone ampersand") << "&" << "";
        QTest::newRow("ampersand last") << "Salir&" << "";
        QTest::newRow("key after literal") << "A&&B&c" << "c";
        QTest::newRow("two literals") << "A&&B&&C" << "";
        QTest::newRow("none") << "Salir" << "";
    }
    // The free function teclaAcceso and a button's accessKey after setCaption are held to the same
    // expectation; an empty expected key stands for a null QChar.
    void accessKey()
    {
        QFETCH(QString, caption);
        QFETCH(QString, key);
        QCOMPARE(bvsetup::teclaAcceso(caption), key.isEmpty() ? QChar() : key.at(0));
        RiZodoz b(QStringLiteral("Cmd"));
        b.setCaption(caption);
        QCOMPARE(b.accessKey(), key.isEmpty() ? QChar() : key.at(0));
    }

    // The caption a new button takes from its name: names of 13 characters or fewer give "Cmd",
    // and characters past the 13th are appended, so the 15-character "RiZodozAbcdef12" gives
    // "Cmd12".
    void newCaption_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("short") << "CmdAnt" << "Cmd";
        QTest::newRow("13 characters") << "RiZodozAbcdef" << "Cmd";
        QTest::newRow("longer") << "RiZodozAbcdef12" << "Cmd12";
    }
    void newCaption()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        // The button is built as a temporary, with no parent and never shown, so the caption comes
        // from the constructor alone.
        QCOMPARE(RiZodoz(name).Caption(), caption);
    }

    // Renders an enabled 104x24 button without focus and pins exact pixels of its normal face: the
    // vertical gradient, three bottom lines, the outline with its corner strokes, and a mask
    // without the four corner pixels.
    void normalFace()
    {
        QWidget w;
        auto *b = new RiZodoz(QStringLiteral("CmdX"), &w);
        b->setCaption(QStringLiteral("Ok"));
        b->setGeometry(0, 0, 104, 24);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        b->clearFocus();  // no focus ring
        QCOMPARE(b->image().size(), QSize(104, 24));
        // Gradient down one step a row from row 3.
        QCOMPARE(at(*b, 4, 3), QColor(255, 255, 253));
        // Row 10 is seven rows below row 3, so each channel is 7 lower than there (253 becomes
        // 246); row 19 is 16 rows down, giving 237.
        QCOMPARE(at(*b, 4, 10), QColor(248, 248, 246));
        QCOMPARE(at(*b, 4, 19), QColor(239, 239, 237));
        // The three bottom lines over it.
        QCOMPARE(at(*b, 4, 20), QColor(236, 235, 230));
        QCOMPARE(at(*b, 4, 21), QColor(226, 223, 214));
        QCOMPARE(at(*b, 4, 22), QColor(214, 208, 197));
        // Outline and its corner strokes.
        QCOMPARE(at(*b, 50, 0), QColor(0, 60, 116));
        QCOMPARE(at(*b, 50, 23), QColor(0, 60, 116));
        QCOMPARE(at(*b, 0, 12), QColor(0, 60, 116));
        QCOMPARE(at(*b, 103, 12), QColor(0, 60, 116));
        QCOMPARE(at(*b, 1, 1), QColor(37, 87, 131));
        // The pixel just outside the inner corner stroke takes a lighter blend than the outline,
        // rounding the corner visually.
        QCOMPARE(at(*b, 0, 1), QColor(122, 149, 168));
        QCOMPARE(at(*b, 102, 22), QColor(37, 87, 131));
        // The corner pixels are outside the window region.
        const QRegion m = b->mask();
        QVERIFY(!m.contains(QPoint(0, 0)));
        QVERIFY(!m.contains(QPoint(103, 0)));
        QVERIFY(!m.contains(QPoint(0, 23)));
        QVERIFY(!m.contains(QPoint(103, 23)));
        // The pixel next to the corner stays inside the region, so exactly one pixel is cut from
        // each corner.
        QVERIFY(m.contains(QPoint(1, 0)));
    }

    // The focused face draws a ring in the top, left and bottom rows; after clearFocus the bottom
    // pixel at (50,22) is back to the normal face's third bottom line, so image() already reflects
    // the focus loss when clearFocus returns.
    void focusRing()
    {
        QWidget w;
        auto *b = new RiZodoz(QStringLiteral("CmdX"), &w);
        b->setGeometry(0, 0, 104, 24);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Focus is granted only in the active window, so the window is activated first and
        // QTRY_VERIFY waits for the focus event to arrive.
        QApplication::setActiveWindow(&w);
        b->setFocus();
        QTRY_VERIFY(b->hasFocus());
        QCOMPARE(at(*b, 4, 1), QColor(206, 231, 251));
        QCOMPARE(at(*b, 4, 2), QColor(188, 212, 246));
        QCOMPARE(at(*b, 2, 3), QColor(186, 211, 246));
        QCOMPARE(at(*b, 50, 22), QColor(97, 125, 229));
        b->clearFocus();
        QCOMPARE(at(*b, 50, 22), QColor(214, 208, 197));
    }

    void clicks()
    {
        QWidget w;
        auto *b = new RiZodoz(QStringLiteral("CmdX"), &w);
        b->setCaption(QStringLiteral("&Siguiente >"));
        b->setGeometry(10, 10, 104, 24);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The spies count emissions, so each later size check is cumulative over the whole slot.
        QSignalSpy click(b, &RiZodoz::Click);
        QSignalSpy down(b, &RiZodoz::MouseDown);

        // Left press shows the pressed face; release on the button clicks.
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(50, 12));
        QCOMPARE(down.size(), 1);
        // While the left button is held the top rows take the pressed colours, which differ from
        // the normal gradient.
        QCOMPARE(at(*b, 4, 1), QColor(209, 204, 192));
        QCOMPARE(at(*b, 4, 4), QColor(226, 225, 218));
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(50, 12));
        QCOMPARE(click.size(), 1);
        // After release the face is back to the normal gradient value for row 10.
        QCOMPARE(at(*b, 4, 10), QColor(248, 248, 246));

        // Right button: MouseDown, no pressed look, no Click.
        QTest::mousePress(b, Qt::RightButton, {}, QPoint(50, 12));
        QCOMPARE(down.size(), 2);
        // The first argument of MouseDown carries the button; a right press gives 2.
        QCOMPARE(down.last().at(0).toInt(), 2);
        QCOMPARE(at(*b, 4, 10), QColor(248, 248, 246));
        QTest::mouseRelease(b, Qt::RightButton, {}, QPoint(50, 12));
        QCOMPARE(click.size(), 1);

        // Released outside: no Click.
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(50, 12));
        // Release at x=150 lies outside the 104-wide button, so no Click follows even though the
        // press was on it.
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(150, 12));
        QCOMPARE(click.size(), 1);

        // Enter and Space clicks on release.
        b->setFocus();
        // keyClick sends a press and a release; the count rises once for Return and once for
        // Space.
        QTest::keyClick(b, Qt::Key_Return);
        QCOMPARE(click.size(), 2);
        QTest::keyClick(b, Qt::Key_Space);
        QCOMPARE(click.size(), 3);
        // Another key does not.
        QTest::keyClick(b, Qt::Key_A);
        QCOMPARE(click.size(), 3);
    }

    // A disabled button draws in its own muted colours, emits neither MouseDown nor Click on a
    // mouse click, and paints its caption in a grey found by scanning the image.
    void disabled()
    {
        QWidget w;
        auto *b = new RiZodoz(QStringLiteral("CmdX"), &w);
        b->setCaption(QStringLiteral("&Anterior"));
        b->setGeometry(0, 0, 104, 24);
        b->setEnabled(false);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy click(b, &RiZodoz::Click);
        QSignalSpy down(b, &RiZodoz::MouseDown);
        QCOMPARE(at(*b, 4, 12), QColor(245, 244, 234));
        QCOMPARE(at(*b, 50, 0), QColor(201, 199, 186));
        QCOMPARE(at(*b, 1, 1), QColor(216, 213, 199));
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(50, 12));
        QCOMPARE(down.size(), 0);
        QCOMPARE(click.size(), 0);
        // The caption is drawn in grey.
        bool grey = false;
        // The scan stops at the first pixel of that grey, so only its presence is checked, not
        // where the caption sits.
        for (int x = 0; x < 104 && !grey; ++x)
            for (int y = 0; y < 24 && !grey; ++y)
                grey = QColor(b->image().pixel(x, y)) == QColor(161, 161, 146);
        QVERIFY(grey);
    }

    // Three buttons share one parent and are stacked at y 0, 30 and 60 in creation order; Right
    // moves focus forward (b to c), Up and Left move it back (c to b, b to a).
    void arrowsMoveFocus()
    {
        QWidget w;
        auto *a = new RiZodoz(QStringLiteral("A"), &w);
        auto *b = new RiZodoz(QStringLiteral("B"), &w);
        auto *c = new RiZodoz(QStringLiteral("C"), &w);
        b->move(0, 30);
        c->move(0, 60);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QApplication::setActiveWindow(&w);
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Right);
        QTRY_VERIFY(c->hasFocus());
        QTest::keyClick(c, Qt::Key_Up);
        QTRY_VERIFY(b->hasFocus());
        QTest::keyClick(b, Qt::Key_Left);
        QTRY_VERIFY(a->hasFocus());
    }

    // While a nonzero TipoIcon is set, IdImg follows it and setIdImg is ignored (7 leaves 3); once
    // TipoIcon is 0, setIdImg takes effect.
    void tipoIconAndIdImg()
    {
        RiZodoz b(QStringLiteral("CmdX"));
        b.setTipoIcon(3);
        QCOMPARE(b.IdImg(), quint8(3));
        b.setIdImg(7);
        QCOMPARE(b.IdImg(), quint8(3));
        b.setTipoIcon(5);
        QCOMPARE(b.IdImg(), quint8(5));
        b.setTipoIcon(0);
        b.setIdImg(9);
        QCOMPARE(b.IdImg(), quint8(9));
    }

    // MiChek starts at Value 0 with Enabled false; mouse clicks toggle it and emit Click
    // regardless of Enabled, while setValue emits nothing.
    void checkBox()
    {
        MiChek c;
        QCOMPARE(c.Value(), 0);
        QCOMPARE(c.Enabled(), false);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QSignalSpy click(&c, &MiChek::Click);
        // A box marked not enabled still toggles.
        QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(c.Value(), 1);
        QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(c.Value(), 0);
        QCOMPARE(click.size(), 2);
        // Set from code: no event; any value but 1 becomes 1 on a click.
        c.setValue(2);
        QCOMPARE(click.size(), 2);
        QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(c.Value(), 1);
        QCOMPARE(click.size(), 3);
        // The tick shows only for 1.
        const QImage ticked = c.grab().toImage();
        c.setValue(2);
        const QImage blank = c.grab().toImage();
        c.setValue(0);
        QCOMPARE(c.grab().toImage(), blank);
        QVERIFY(ticked != blank);
    }
};

QTEST_MAIN(TstSetupControles)
#include "tst_setup_controles.moc"
