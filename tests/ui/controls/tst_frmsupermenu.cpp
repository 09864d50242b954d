/*
 * Checks the FrmSuperMenu popup picker in its five kinds: 0 table, 1 colours, 2 fonts, 3 sizes and
 * 4 pictures. It drives the popup with mouse events and SelectIndex/Acept calls, then reads its
 * geometry, current index, result fields and drawn buffer. Each test builds a Menu, which fixes
 * the pointer position that the popup's one-shot check reads, so hover tests never depend on the
 * real cursor. Mouse events are delivered synchronously, so each assertion sees the state right
 * after the handler. Only the one-shot check needs the event loop, which the tests reach through
 * qWait or QTRY.
 */
#include "conversion.h"
#include "frmsupermenu.h"
#include "iconstore.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

using namespace bv;

namespace {

// The popup with the pointer under the test's control for the one-shot check.
class Menu : public FrmSuperMenu
{
public:
    // Starts far from the popup, so pointerOverPopup is false until a test places it; tests set it
    // in global coordinates through mapToGlobal.
    QPoint pointer{-1000, -1000};
    QPoint pointerPos() const override { return pointer; }
    // geometry() of a top-level popup is in screen coordinates, so it compares directly with the
    // global pointer.
    bool pointerOverPopup() const override { return geometry().contains(pointer); }
};

// Builds one mouse event with the local position and its global twin from mapToGlobal, and
// delivers it synchronously, so the popup has handled it when send returns.
void send(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void move(QWidget *w, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    // A move reports no changed button; buttons carries what is held, so a drag passes
    // Qt::LeftButton.
    send(w, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}
void click(QWidget *w, QPoint pos)
{
    // The press carries LeftButton in buttons and the release carries none, as a real button-up
    // does.
    send(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// Icons 1 to n in order; n = 0 gives an empty list, as in the "no pictures" row.
QList<QPixmap> pictures(int n)
{
    QList<QPixmap> list;
    for (int i = 1; i <= n; ++i)
        list << IconStore::imgLbot(i);
    return list;
}

// True only when the top-left pixel of the item's rectangle in the popup's drawn buffer equals the
// highlight colour, so lighting is read from what was painted, not from widget state.
bool lit(const FrmSuperMenu &m, int item)
{
    const QRect r = m.itemRect(item);
    return m.buffer().pixelColor(r.topLeft()) == oleColor(SysHighlight);
}

} // namespace

// Each private slot is one test; a slot with a _data twin runs once per row, and QFETCH reads that
// row's columns.
class TestFrmSuperMenu : public QObject
{
    Q_OBJECT

private slots:
    // For pictures the item count is the picture count plus one: 5 give 6, 6 give 7 and none gives
    // 1. The height grows by 22 per picture row, 42 for one row and 64 for two.
    void layoutByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("images");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("items");
        QTest::newRow("table") << 0 << 0 << QSize(154, 140) << 0;
        QTest::newRow("colours") << 1 << 0 << QSize(168, 147) << 43;
        QTest::newRow("fonts") << 2 << 0 << QSize(235, 272) << 9;
        QTest::newRow("sizes") << 3 << 0 << QSize(217, 198) << 7;
        QTest::newRow("5 pictures, one row") << 4 << 5 << QSize(130, 42) << 6;
        QTest::newRow("6 pictures, two rows") << 4 << 6 << QSize(130, 64) << 7;
        QTest::newRow("no pictures") << 4 << 0 << QSize(130, 42) << 1;
    }
    void layoutByKind()
    {
        QFETCH(int, kind);
        QFETCH(int, images);
        QFETCH(QSize, size);
        QFETCH(int, items);
        Menu m;
        // No owner and offsets 0, 0; opening must leave the popup visible with no item current.
        m.ShowPopMenu(kind, nullptr, 0, 0, pictures(images));
        QCOMPARE(m.size(), size);
        QCOMPARE(m.itemCount(), items);
        QVERIFY(m.isVisible());
        QCOMPARE(m.currentIndex(), -1);
    }

    void placedInTwipsFromTheOwnersClientArea()
    {
        QWidget owner;
        // The owner is shown so that mapToGlobal gives its real screen position.
        owner.setGeometry(100, 80, 300, 200);
        owner.show();
        Menu m;
        // Offsets are in twips at 15 per pixel: 150 / 15 = 10 and 300 / 15 = 20, counted from the
        // owner's client area.
        m.ShowPopMenu(1, &owner, 150, 300); // 10 and 20 pixels
        QCOMPARE(m.pos(), owner.mapToGlobal(QPoint(10, 20)));
        // The popup must neither activate nor take focus, so keys stay with the owner's window.
        QVERIFY(m.testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(m.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    }

    // The rows imply cells of 20 by 20 starting at (4, 24) with no gap, eight per row over five
    // rows. (163, 123) gives column (163 - 4) / 20 = 7 and row (123 - 24) / 20 = 4, so index 4 * 8
    // + 7 = 39. At x 164 the column would be 8, which is outside, so -1. Items 40 and 41 are the
    // bands above and below the grid.
    void colourHitTesting_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("item");
        QTest::newRow("outer margin") << QPoint(2, 2) << -1;
        QTest::newRow("Automatico") << QPoint(100, 10) << 40;
        QTest::newRow("swatch lies in Automatico") << QPoint(10, 10) << 40;
        QTest::newRow("first cell, top-left") << QPoint(4, 24) << 0;
        QTest::newRow("first cell, last pixel") << QPoint(23, 43) << 0;
        QTest::newRow("cells touch") << QPoint(24, 24) << 1;
        QTest::newRow("last cell") << QPoint(163, 123) << 39;
        QTest::newRow("right of the last cell") << QPoint(164, 123) << -1;
        QTest::newRow("Mas Colores") << QPoint(100, 130) << 41;
        QTest::newRow("below everything") << QPoint(100, 145) << -1;
    }
    void colourHitTesting()
    {
        QFETCH(QPoint, point);
        QFETCH(int, item);
        Menu m;
        m.ShowPopMenu(1, nullptr, 0, 0);
        QCOMPARE(m.itemAt(point), item);
    }

    // (110, 30) is column 5, row 0, item 5; (70, 50) is column 3, row 1, item 11; (150, 110) is
    // item 39. These indices match the colourTable entries checked in palette. A click in the
    // margin keeps the popup open with ResultColor -1 and MoreColor false.
    void colourClicks_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<qint32>("colour");
        QTest::addColumn<bool>("more");
        QTest::addColumn<bool>("visible");
        QTest::newRow("cell 5") << QPoint(110, 30) << qint32(0x00800000) << false << false;
        QTest::newRow("cell 11 is grey") << QPoint(70, 50) << qint32(0x00808080) << false << false;
        QTest::newRow("white") << QPoint(150, 110) << qint32(0x00FFFFFF) << false << false;
        QTest::newRow("Automatico") << QPoint(100, 10) << qint32(0) << false << false;
        QTest::newRow("Mas Colores") << QPoint(100, 130) << qint32(-1) << true << false;
        QTest::newRow("margin changes nothing") << QPoint(1, 80) << qint32(-1) << false << true;
    }
    void colourClicks()
    {
        QFETCH(QPoint, point);
        QFETCH(qint32, colour);
        QFETCH(bool, more);
        QFETCH(bool, visible);
        Menu m;
        m.ShowPopMenu(1, nullptr, 0, 0);
        click(&m, point);
        QCOMPARE(m.ResultColor, colour);
        QCOMPARE(m.MoreColor, more);
        QCOMPARE(m.isVisible(), visible);
    }

    // ResultSize and ResultSmyle hold 1-based item numbers: item 7 of the sizes gives 7, whose
    // text is 38. Picture cells start at (10, 10), 22 wide and five per row, so x 59 gives (59 -
    // 10) / 22 = 2, the third picture, and y 37 falls in the second row, picture 6.
    void rowClicks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("font");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("picture");
        QTest::newRow("second font") << 2 << QPoint(100, 40) << QStringLiteral("Bookman Old Style") << 0 << 0;
        QTest::newRow("last font") << 2 << QPoint(100, 260) << QStringLiteral("Verdana") << 0 << 0;
        QTest::newRow("size 38 is item 7") << 3 << QPoint(100, 150) << QString() << 7 << 0;
        QTest::newRow("first size") << 3 << QPoint(100, 5) << QString() << 1 << 0;
        QTest::newRow("third picture") << 4 << QPoint(10 + 2 * 22 + 5, 15) << QString() << 0 << 3;
        QTest::newRow("picture on the second row") << 4 << QPoint(15, 10 + 22 + 5) << QString() << 0 << 6;
    }
    void rowClicks()
    {
        QFETCH(int, kind);
        QFETCH(QPoint, point);
        QFETCH(QString, font);
        QFETCH(int, size);
        QFETCH(int, picture);
        Menu m;
        // Seven pictures are passed to every kind, and every row expects the popup to hide after
        // the click.
        m.ShowPopMenu(kind, nullptr, 0, 0, pictures(7));
        click(&m, point);
        QCOMPARE(m.ResultFontName, font);
        QCOMPARE(m.ResultSize, size);
        QCOMPARE(m.ResultSmyle, picture);
        QVERIFY(!m.isVisible());
    }

    // Keys move the current item and wrap at both ends.
    void selectIndexWraps_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<int>("current");
        // SelectIndex(1) moves down and -1 moves up; from no item, down gives 0 and up gives the
        // last index. Colours have 43 items, so up gives 42; sizes have 7, so up gives 6. Ten
        // downs over 9 fonts run 0 to 8, then wrap to 0.
        QTest::newRow("down from none") << 1 << QList<int>{1} << 0;
        QTest::newRow("up from none is the swatch slot") << 1 << QList<int>{-1} << 42;
        QTest::newRow("down past the last") << 1 << QList<int>{-1, 1} << 0;
        QTest::newRow("up from the first") << 1 << QList<int>{1, -1} << 42;
        QTest::newRow("sizes up from none") << 3 << QList<int>{-1} << 6;
        QTest::newRow("fonts around") << 2 << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1} << 0;
        QTest::newRow("table has no items") << 0 << QList<int>{1, 1} << -1;
        QTest::newRow("pictures count the spare") << 4 << QList<int>{-1} << 6;
    }
    void selectIndexWraps()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, steps);
        QFETCH(int, current);
        Menu m;
        // Six pictures give kind 4 seven items, so up from none lands on index 6.
        m.ShowPopMenu(kind, nullptr, 0, 0, pictures(6));
        for (int s : steps)
            m.SelectIndex(s);
        QCOMPARE(m.currentIndex(), current);
    }

    // Two downs over the colours reach index 1. One up reaches 42, which gives ResultColor 0 like
    // Automatico; two ups reach 41, Mas Colores. For the sizes, one up is index 6, stored as 7.
    // With nothing current the colours popup stays open, the sizes popup hides with ResultSize 0,
    // and the table kind ignores Acept.
    void acept_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<qint32>("colour");
        QTest::addColumn<bool>("more");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("font");
        QTest::newRow("colours, nothing current") << 1 << QList<int>{} << true << -1 << false << 0 << QString();
        QTest::newRow("colours, first") << 1 << QList<int>{1, 1} << false << qint32(0x00003399) << false << 0 << QString();
        QTest::newRow("colours, swatch slot") << 1 << QList<int>{-1} << false << 0 << false << 0 << QString();
        QTest::newRow("colours, Mas Colores") << 1 << QList<int>{-1, -1} << false << -1 << true << 0 << QString();
        QTest::newRow("sizes, last") << 3 << QList<int>{-1} << false << -1 << false << 7 << QString();
        QTest::newRow("sizes, nothing current hides") << 3 << QList<int>{} << false << -1 << false << 0 << QString();
        QTest::newRow("fonts") << 2 << QList<int>{1, 1} << false << -1 << false << 0 << QStringLiteral("Bookman Old Style");
        QTest::newRow("table ignores it") << 0 << QList<int>{} << true << -1 << false << 0 << QString();
    }
    void acept()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, steps);
        QFETCH(bool, visible);
        QFETCH(qint32, colour);
        QFETCH(bool, more);
        QFETCH(int, size);
        QFETCH(QString, font);
        Menu m;
        m.ShowPopMenu(kind, nullptr, 0, 0);
        for (int s : steps)
            m.SelectIndex(s);
        m.Acept();
        QCOMPARE(m.isVisible(), visible);
        QCOMPARE(m.ResultColor, colour);
        QCOMPARE(m.MoreColor, more);
        QCOMPARE(m.ResultSize, size);
        QCOMPARE(m.ResultFontName, font);
    }

    // The current item stays lit for the redraw that moves away from it.
    void litItemsFollowThePointer()
    {
        Menu m;
        m.ShowPopMenu(1, nullptr, 0, 0);
        // Item centres come from itemRect, so the test follows the layout rather than fixed
        // coordinates.
        const QPoint cell3 = m.itemRect(3).center(), cell5 = m.itemRect(5).center();
        move(&m, cell3);
        QVERIFY(lit(m, 3));
        // After the first move onto cell 5 both cells read lit; the next redraw at cell 5 clears
        // cell 3, and moving back to 3 leaves 5 unlit.
        move(&m, cell5);
        QVERIFY(lit(m, 3));
        QVERIFY(lit(m, 5));
        move(&m, cell5);
        QVERIFY(!lit(m, 3));
        QVERIFY(lit(m, 5));
        move(&m, cell3);
        QVERIFY(lit(m, 3));
        QVERIFY(!lit(m, 5));
        QCOMPARE(m.currentIndex(), 3);
    }

    void oneShotCheckForgetsTheCurrentItem()
    {
        Menu m;
        m.ShowPopMenu(1, nullptr, 0, 0);
        // The pointer hook is placed over item 7 in global coordinates before the move, so the
        // check that follows finds the pointer still on the popup.
        m.pointer = m.mapToGlobal(m.itemRect(7).center());
        move(&m, m.itemRect(7).center());
        // 150 ms in the event loop lets the one-shot check run; with the pointer inside, item 7
        // stays current.
        QTest::qWait(150);
        QCOMPARE(m.currentIndex(), 7); // the pointer is still there
        // Only the hook moves away while the event still lands on item 7, so the clearing below
        // comes from the check reading pointerOverPopup, with up to 10 s allowed.
        m.pointer = QPoint(-500, -500);
        move(&m, m.itemRect(7).center());
        QTRY_COMPARE_WITH_TIMEOUT(m.currentIndex(), -1, 10000);
        QVERIFY(!lit(m, 7));
    }

    void hoverFillBlendsHighlightAndBackground()
    {
        Menu m;
        m.ShowPopMenu(1, nullptr, 0, 0);
        // The hover colour must equal blendColor called directly on the system highlight and a
        // fixed background value at weight 120.
        QCOMPARE(m.hoverFill(), blendColor(SysHighlight, 0x00F9FCFC, 120));
    }

    void tableSize()
    {
        Menu m;
        m.ShowPopMenu(0, nullptr, 0, 0);
        // In the table kind, a plain move to (70, 40) picks 3 columns by 2 rows into TablaX and
        // TablaY.
        move(&m, QPoint(70, 40));
        QCOMPARE(m.TablaX, 3);
        QCOMPARE(m.TablaY, 2);
        // A release with no prior press ends the pick: the popup hides and keeps 3 by 2.
        send(&m, QEvent::MouseButtonRelease, QPoint(70, 40), Qt::LeftButton, Qt::NoButton);
        QVERIFY(!m.isVisible());
        QCOMPARE(m.TablaX, 3);
        QCOMPARE(m.TablaY, 2);
    }

    // Into the caption band: the last size stays until the one-shot check says "Cancelar".
    void tableCaptionBand()
    {
        Menu m;
        m.ShowPopMenu(0, nullptr, 0, 0);
        move(&m, QPoint(70, 40));
        // y 130 lies in the bottom band of the 140-pixel-high table, and the hook is set there
        // too, so the check finds the pointer on the popup.
        m.pointer = m.mapToGlobal(QPoint(70, 130));
        move(&m, QPoint(70, 130));
        QCOMPARE(m.TablaX, 3); // band: no redraw
        // A second popup is pressed in the band before its check can run, so it hides with the 3
        // by 2 it had.
        Menu early;
        early.ShowPopMenu(0, nullptr, 0, 0);
        move(&early, QPoint(70, 40));
        move(&early, QPoint(70, 130));
        send(&early, QEvent::MouseButtonPress, QPoint(70, 130), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(!early.isVisible());
        QCOMPARE(early.TablaX, 3);

        // Once the check has run on m, both sizes drop to 0, and a later press in the band hides
        // the popup with 0.
        QTRY_COMPARE_WITH_TIMEOUT(m.TablaX, 0, 10000);
        QCOMPARE(m.TablaY, 0);
        send(&m, QEvent::MouseButtonPress, QPoint(70, 130), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(!m.isVisible());
        QCOMPARE(m.TablaX, 0);
    }

    void tableGrowsWhileDragged()
    {
        Menu m;
        m.ShowPopMenu(0, nullptr, 0, 0);
        send(&m, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
        // The press started a drag, during which the popup grows with the pointer. At x 200, 200 /
        // 30 is about 6.67, which rounds to 7, and 7 * 30 + 4 = 214. At y 150, 5 * 30 + 50 = 200.
        move(&m, QPoint(200, 60), Qt::LeftButton);
        QCOMPARE(m.width(), 214); // round(200 / 30) * 30 + 4
        move(&m, QPoint(100, 150), Qt::LeftButton);
        QCOMPARE(m.height(), 200); // round(150 / 30) * 30 + 50
        move(&m, QPoint(30, 30), Qt::LeftButton);
        QCOMPARE(m.size(), QSize(214, 200)); // never shrinks
        // Releasing at (30, 30) gives 1 by 1 even though the popup stayed 214 by 200: the pick
        // follows the release point, not the window size.
        send(&m, QEvent::MouseButtonRelease, QPoint(30, 30), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(m.TablaX, 1);
        QCOMPARE(m.TablaY, 1);
    }

    void palette()
    {
        // The static tables are read without opening a popup: 43 colour entries, one per colour
        // item, and entries 11 and 39 belong to the same cells clicked in colourClicks.
        const QList<quint32> &t = FrmSuperMenu::colourTable();
        QCOMPARE(t.size(), 43);
        QCOMPARE(t.at(11), 0x00808080u);
        QCOMPARE(t.at(39), 0x00FFFFFFu);
        QCOMPARE(t.at(32), 0x00CC99FFu);
        QCOMPARE(FrmSuperMenu::sizeTexts().last(), QStringLiteral("38"));
    }
};

// Creates the application object and runs every private slot; the moc include below supplies the
// Q_OBJECT code for a class declared in this .cpp.
QTEST_MAIN(TestFrmSuperMenu)
#include "tst_frmsupermenu.moc"
