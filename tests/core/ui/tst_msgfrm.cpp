// The balloon message box and input box: button styles, layout, icons, default button, access
// letters, Esc, width factor, shape and placement, dragging; the widget provider of the seam.

#include "conversion.h"
#include "dialogs.h"
#include "iconstore.h"
#include "mensajes.h"
#include "msgfrm.h"
#include "widgetdialogs.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QtTest>

using bv::twips;

namespace {

// Lists the four button captions in order, with "-" for a hidden button, so one list gives both
// visibility and text.
QStringList shownCaptions(const MsgFrm &f)
{
    QStringList out;
    for (VeZaviv2 *b : f.Cmd1)
        out << (b->isHidden() ? QStringLiteral("-") : b->caption());
    return out;
}

// Fills unused button captions with empty strings through QStringList::value. noPointer is set to
// true, so the box is centred and no pointer is drawn, unless a test clears it.
bv::MessageRequest request(int flags, const QStringList &captions = {}, quint8 ancho = 0)
{
    bv::MessageRequest r;
    r.prompt = QStringLiteral("¿Desea continuar con la operación?");
    r.caption = QStringLiteral("Brivane");
    r.flags = flags;
    r.noPointer = true;
    r.btn1 = captions.value(0);
    r.btn2 = captions.value(1);
    r.btn3 = captions.value(2);
    r.btn4 = captions.value(3);
    r.ancho = ancho;
    return r;
}

// Runs action once the modal box is up.
void whenShown(MsgFrm &f, std::function<void()> action)
{
    // The zero timer fires once exec has started its event loop. QTRY_VERIFY waits until the box
    // is actually visible before the action presses anything.
    QTimer::singleShot(0, &f, [&f, action] {
        QTRY_VERIFY(f.isVisible());
        action();
    });
}

} // namespace

class TestMsgFrm : public QObject
{
    Q_OBJECT

private slots:
    void buttonStyles_data();
    void buttonStyles();
    void buttonLayout_data();
    void buttonLayout();
    void widthFactor_data();
    void widthFactor();
    void pointerStyleByQuadrant_data();
    void pointerStyleByQuadrant();
    void pressingAnswers_data();
    void pressingAnswers();
    void escape_data();
    void escape();
    void accessLetterOfHiddenOrFourthButtonDoesNothing();
    void noIconMovesTitleLeft();
    void longMessageMakesBoxTaller();
    void centredBoxHasBodyAndShadowOnly();
    void pointerAimsAtGivenPointOrCursor();
    void dragDropsPointerAndKeepsShadow();
    void inputText();
    void inputSecretCancelAndEsc_data();
    void inputSecretCancelAndEsc();
    void inputNumberAndDate();
    void inputPushedDownByLongMessage();
    void providerWritesBackWidthAndCancelsInput();
    void toolsProviderKeepsDesignWidth();
    void wrappersShowTheBalloon();
};

void TestMsgFrm::buttonStyles_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("focused");

    const QStringList none;
    // Columns: flags, caller captions, expected shown captions, the tag value of each button,
    // whether the buttons carry pictures, the expected P1 Icon property (0 for a hidden strip),
    // and the index of the focused button.
    QTest::newRow("0: accept") << 0 << none << QStringList{"&Aceptar", "-", "-", "-"} << QList<int>{1} << true << 0 << 0;
    QTest::newRow("2: accept") << 2 << none << QStringList{"&Aceptar", "-", "-", "-"} << QList<int>{1} << true << 0 << 0;
    QTest::newRow("7: accept") << 7 << none << QStringList{"&Aceptar", "-", "-", "-"} << QList<int>{1} << true << 0 << 0;
    QTest::newRow("17: accept/cancel, error") << 17 << none << QStringList{"&Aceptar", "&Cancelar", "-", "-"} << QList<int>{1, 2} << true << 1 << 0;
    QTest::newRow("35: yes/no/cancel, question") << 35 << none << QStringList{"&Si", "&No", "&Cancelar", "-"} << QList<int>{6, 7, 2} << true << 4 << 0;
    QTest::newRow("36: yes/no, question") << 36 << none << QStringList{"&Si", "&No", "-", "-"} << QList<int>{6, 7} << true << 4 << 0;
    // Compared with row 36, the extra bits only move the focus to the second button, so Enter or a
    // click there answers 7.
    QTest::newRow("292: focus on No") << 292 << none << QStringList{"&Si", "&No", "-", "-"} << QList<int>{6, 7} << true << 4 << 1;
    QTest::newRow("53: retry/cancel, warning") << 53 << none << QStringList{"&Reintentar", "&Cancelar", "-", "-"} << QList<int>{4, 2} << true << 2 << 0;
    // Caller captions replace the standard ones. Their buttons get no pictures and are tagged 1,
    // 2, 3 by position.
    QTest::newRow("582: three captions") << 582 << QStringList{"&Denegar", "&Solo lectura", "&Cancelar"}
                                        << QStringList{"&Denegar", "&Solo lectura", "&Cancelar", "-"} << QList<int>{1, 2, 3} << false << 3 << 2;
    // An empty middle caption hides that button. It is tagged 0 in the values column, and the loop
    // below skips it.
    QTest::newRow("70: first and third only") << 70 << QStringList{"&Uno", "", "&Tres"}
                                       << QStringList{"&Uno", "-", "&Tres", "-"} << QList<int>{1, 0, 3} << false << 3 << 0;
    QTest::newRow("118: people icon") << 118 << QStringList{"&A"} << QStringList{"&A", "-", "-", "-"} << QList<int>{1} << false << 7 << 0;
    // Even with no captions at all, a single "&Aceptar" is still shown, but without a picture.
    QTest::newRow("6: no captions still offers accept") << 6 << none << QStringList{"&Aceptar", "-", "-", "-"} << QList<int>{1} << false << 0 << 0;
}

void TestMsgFrm::buttonStyles()
{
    QFETCH(int, flags);
    QFETCH(QStringList, given);
    QFETCH(QStringList, captions);
    QFETCH(QList<int>, values);
    QFETCH(bool, pictures);
    QFETCH(int, icon);
    QFETCH(int, focused);

    MsgFrm f;
    auto r = request(flags, given);
    f.prepareMessage(r);
    QCOMPARE(shownCaptions(f), captions);
    for (int i = 0; i < values.size(); ++i) {
        // Hidden buttons have no tag or picture to check.
        if (values[i] == 0)
            continue;
        QCOMPARE(f.Cmd1[i]->tag().toInt(), values[i]);
        QCOMPARE(!f.Cmd1[i]->picture().isNull(), pictures);
    }
    // The icon bits choose the strip's picture (4 question for 32, 2 warning for 48...).
    QCOMPARE(f.P1->isHidden(), icon == 0);
    if (icon)
        QCOMPARE(f.P1->property("Icon").toInt(), icon);

    whenShown(f, [&f, focused] {
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.Cmd1[focused]));
        f.Cmd1[focused]->click();
    });
    // ButtonResult is reset before exec, so the value compared afterwards comes from the click
    // alone.
    f.ButtonResult = 0;
    f.exec();
    QCOMPARE(int(f.ButtonResult), values[focused]);
}

void TestMsgFrm::buttonLayout_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QList<int>>("leftsTwips");
    QTest::addColumn<int>("widthTwips");

    // The panel of the design width is 290 pixels, 4350 twips.
    QTest::newRow("1 centred") << 0 << QStringList{} << QList<int>{1575} << 1200;
    QTest::newRow("2 at thirds") << 4 << QStringList{} << QList<int>{850, 2300} << 1200;
    // Three buttons sit at mirrored places: 240 from the left, the centre at 1575, and 2910, which
    // leaves 4350 - 2910 - 1200 = 240 on the right.
    QTest::newRow("3 mirrored") << 3 << QStringList{} << QList<int>{240, 1575, 2910} << 1200;
    // With the middle button hidden, the first and third keep their outer places from the
    // three-button layout rather than moving to the thirds.
    QTest::newRow("first and third at outer places") << 6 << QStringList{"&Uno", "", "&Tres"}
                                                     << QList<int>{240, -1, 2910} << 1200;
    // Four buttons use a narrower width of 1000 twips.
    QTest::newRow("4 narrow") << 6 << QStringList{"&Uno", "&Dos", "&Tres", "&Cuatro"}
                              << QList<int>{75, 1125, 2205, 3330} << 1000;
}

void TestMsgFrm::buttonLayout()
{
    QFETCH(int, flags);
    QFETCH(QStringList, given);
    QFETCH(QList<int>, leftsTwips);
    QFETCH(int, widthTwips);

    MsgFrm f;
    auto r = request(flags, given);
    f.prepareMessage(r);
    QCOMPARE(f.F1[0]->width(), 290);
    for (int i = 0; i < leftsTwips.size(); ++i) {
        if (leftsTwips[i] < 0) {
            QVERIFY(f.Cmd1[i]->isHidden());
            continue;
        }
        QCOMPARE(f.Cmd1[i]->x(), twips(leftsTwips[i]));
        QCOMPARE(f.Cmd1[i]->width(), twips(widthTwips));
        // 100 twips above the panel's bottom.
        QCOMPARE(f.Cmd1[i]->y(), twips(f.F1[0]->height() * 15 - 375 - 100));
    }
}

void TestMsgFrm::widthFactor_data()
{
    QTest::addColumn<int>("ancho");
    QTest::addColumn<int>("writtenBack");
    QTest::addColumn<int>("widthTwips");
    QTest::newRow("0") << 0 << 0 << 4800;
    QTest::newRow("1") << 1 << 1 << 4800;
    QTest::newRow("2") << 2 << 2 << 6720;
    QTest::newRow("10") << 10 << 10 << 14400;
    // Factors above 10 are cut to 10, and the cut value is written back through the pointer.
    QTest::newRow("16 cut to 10") << 16 << 10 << 14400;
}

void TestMsgFrm::widthFactor()
{
    QFETCH(int, ancho);
    QFETCH(int, writtenBack);
    QFETCH(int, widthTwips);

    MsgFrm f;
    quint8 a = quint8(ancho);
    whenShown(f, [&f] { f.Cmd1[0]->click(); });
    // The width factor is passed by pointer as the last argument. Clicking the only button returns
    // 1.
    QCOMPARE(f.msg_Box(QStringLiteral("Texto"), 64, QStringLiteral("T"), true, {}, {}, {}, 0, 0, 0, 50, {}, &a), short(1));
    QCOMPARE(int(a), writtenBack);
    QCOMPARE(f.width(), twips(widthTwips));
    // Body and shadow follow the new width.
    QVERIFY(f.mask().contains(QPoint(f.width() - 20, f.height() / 2)));
    QVERIFY(f.n_GetShadowRect().contains(QPoint(f.width() - 8, f.height() / 2)));
}

void TestMsgFrm::pointerStyleByQuadrant_data()
{
    QTest::addColumn<QPoint>("target");
    QTest::addColumn<int>("style");
    QTest::addColumn<QPoint>("topLeft");
    const QSize box(320, 200);
    // The box size used in every row. The top-left points are worked from it: for a pointer on the
    // right, x = target + 42 - 320, as in 900 + 42 - 320 = 622.
    Q_UNUSED(box);
    QTest::newRow("top left") << QPoint(100, 100) << 4 << QPoint(58, 100);
    QTest::newRow("top right") << QPoint(900, 100) << 2 << QPoint(622, 100);
    QTest::newRow("bottom right") << QPoint(900, 700) << 1 << QPoint(622, 500);
    QTest::newRow("bottom left") << QPoint(100, 700) << 3 << QPoint(58, 500);
    // The exact centre of the 1024x768 screen, (512, 384), picks the top-left style. One pixel
    // right or down picks the other side.
    QTest::newRow("middle counts as top left") << QPoint(512, 384) << 4 << QPoint(470, 384);
    QTest::newRow("just right of middle") << QPoint(513, 384) << 2 << QPoint(235, 384);
    // A pointer at the bottom puts the box above the target: 385 - 200 = 185.
    QTest::newRow("just below middle") << QPoint(512, 385) << 3 << QPoint(470, 185);
}

void TestMsgFrm::pointerStyleByQuadrant()
{
    QFETCH(QPoint, target);
    QFETCH(int, style);
    QFETCH(QPoint, topLeft);
    const QRect screen(0, 0, 1024, 768);
    QCOMPARE(int(MsgFrm::pointerStyleFor(target, screen)), style);
    QCOMPARE(MsgFrm::balloonTopLeft(short(style), target, QSize(320, 200)), topLeft);
    // The pointer's tip lands within a few pixels of the target.
    const QPolygon tri = MsgFrm::pointerTriangle(short(style), QSize(320, 200), false);
    int best = 1000;
    for (const QPoint &pt : tri)
        best = qMin(best, (topLeft + pt - target).manhattanLength());
    // The closest corner of the pointer triangle must lie within 16 pixels (Manhattan distance) of
    // the target.
    QVERIFY2(best <= 16, qPrintable(QString::number(best)));
}

void TestMsgFrm::pressingAnswers_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::newRow("S presses Solo lectura") << 582 << QStringList{"&Denegar", "&Solo lectura", "&Cancelar"} << int(Qt::Key_S) << 2;
    QTest::newRow("d lower presses Denegar") << 582 << QStringList{"&Denegar", "&Solo lectura", "&Cancelar"} << int(Qt::Key_D) << 1;
    QTest::newRow("N presses No") << 36 << QStringList{} << int(Qt::Key_N) << 7;
    QTest::newRow("S presses Si") << 36 << QStringList{} << int(Qt::Key_S) << 6;
    QTest::newRow("R presses Reintentar") << 5 << QStringList{} << int(Qt::Key_R) << 4;
    // With the focus moved to "No" by the flags, Return presses that button and answers 7.
    QTest::newRow("Enter presses focused default") << 292 << QStringList{} << int(Qt::Key_Return) << 7;
}

void TestMsgFrm::pressingAnswers()
{
    QFETCH(int, flags);
    QFETCH(QStringList, given);
    QFETCH(int, key);
    QFETCH(int, answer);
    MsgFrm f;
    auto r = request(flags, given);
    f.prepareMessage(r);
    whenShown(f, [&f, key] {
        QTRY_VERIFY(QApplication::focusWidget());
        // Keys reach the focused button first, which leaves letters to the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    });
    f.exec();
    QCOMPARE(int(f.ButtonResult), answer);
}

void TestMsgFrm::escape_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<int>("answer");
    QTest::newRow("accept/cancel gives cancel") << 1 << QStringList{} << 2;
    QTest::newRow("yes/no/cancel gives cancel") << 3 << QStringList{} << 2;
    QTest::newRow("yes/no gives no") << 4 << QStringList{} << 7;
    QTest::newRow("retry/cancel gives cancel") << 5 << QStringList{} << 2;
    QTest::newRow("caller's Cancelar") << 582 << QStringList{"&Actual", "&Todos", "&Cancelar"} << 3;
    // A zero escape value means Esc does not close the box. The shown action then checks that a
    // close request is also refused, and clicks the first button.
    QTest::newRow("accept only: box stays") << 0 << QStringList{} << 0;
    QTest::newRow("captions without cancel: box stays") << 6 << QStringList{"&Actual", "&Todos"} << 0;
}

void TestMsgFrm::escape()
{
    QFETCH(int, flags);
    QFETCH(QStringList, given);
    QFETCH(int, answer);
    MsgFrm f;
    auto r = request(flags, given);
    f.prepareMessage(r);
    QCOMPARE(f.escapeValue(), answer);
    whenShown(f, [&f] {
        QTest::keyClick(&f, Qt::Key_Escape);
        if (f.isVisible()) {
            f.close(); // a close request is no way out either
            QVERIFY(f.isVisible());
            f.Cmd1[0]->click();
        }
    });
    f.ButtonResult = 0;
    f.exec();
    // When Esc does not close the box, the result is the first button's tag, from the fallback
    // click.
    QCOMPARE(int(f.ButtonResult), answer == 0 ? f.Cmd1[0]->tag().toInt() : answer);
}

void TestMsgFrm::accessLetterOfHiddenOrFourthButtonDoesNothing()
{
    MsgFrm f;
    auto r = request(6, {"&Uno", "", "&Tres", "&Cuatro"});
    f.prepareMessage(r);
    // The caption is given after prepareMessage, so the button stays hidden and its letter D must
    // be ignored.
    f.Cmd1[1]->setCaption(QStringLiteral("&Dos")); // a hidden button keeps no say
    // C would match the fourth caption, "&Cuatro", and Z matches nothing, so neither presses a
    // button.
    QVERIFY(!f.PressAccessKey(Qt::Key_C));
    QVERIFY(!f.PressAccessKey(Qt::Key_D));
    QVERIFY(!f.PressAccessKey(Qt::Key_Z));
    QSignalSpy spy(f.Cmd1[2], &QAbstractButton::clicked);
    // T matches the visible third button: the call returns true and emits exactly one click.
    QVERIFY(f.PressAccessKey(Qt::Key_T));
    QCOMPARE(spy.count(), 1);
}

void TestMsgFrm::noIconMovesTitleLeft()
{
    MsgFrm f;
    auto r = request(0x1);
    f.prepareMessage(r);
    QVERIFY(f.P1->isHidden());
    // Without an icon, the title starts where the message text starts. With an icon, it starts at
    // 375 twips.
    QCOMPARE(f.LblTitle->x(), f.lblmsg->x());

    MsgFrm g;
    auto r2 = request(64);
    g.prepareMessage(r2);
    QVERIFY(!g.P1->isHidden());
    QCOMPARE(g.LblTitle->x(), twips(375));
}

void TestMsgFrm::longMessageMakesBoxTaller()
{
    MsgFrm shortBox, longBox;
    auto a = request(0);
    auto b = request(0);
    b.prompt = QString(QStringLiteral("Una línea de texto bastante larga para el mensaje. ")).repeated(12);
    shortBox.prepareMessage(a);
    longBox.prepareMessage(b);
    QVERIFY(longBox.height() > shortBox.height() + 40);
    // The box is the message panel plus 65 pixels, and the buttons end 100 twips above the panel's
    // bottom.
    QCOMPARE(longBox.height(), longBox.F1[0]->height() + 65);
    QVERIFY(longBox.lblmsg->geometry().bottom() < longBox.Cmd1[0]->y());
    QCOMPARE(longBox.Cmd1[0]->y() + longBox.Cmd1[0]->height(), longBox.F1[0]->height() - twips(100));
}

void TestMsgFrm::centredBoxHasBodyAndShadowOnly()
{
    MsgFrm f;
    auto r = request(64);
    r.x = 5;
    r.y = 5; // ignored when there is no pointer
    f.prepareMessage(r);
    const QRect scr = QGuiApplication::primaryScreen()->geometry();
    // With noPointer set, the given x and y are ignored and the box is centred on the primary
    // screen.
    QCOMPARE(f.pos(), QPoint((scr.width() - f.width()) / 2, (scr.height() - f.height()) / 2));
    QCOMPARE(int(f.pointerStyle()), 0);
    QVERIFY(f.PointerRgn.isEmpty());
    const QRegion m = f.mask();
    QVERIFY(m.contains(QPoint(f.width() / 2, f.height() / 2)));  // body
    QVERIFY(m.contains(QPoint(f.width() - 8, f.height() / 2)));  // shadow, right
    QVERIFY(m.contains(QPoint(f.width() / 2, f.height() - 25))); // shadow, bottom
    // (43, 12) is where the pointer sits when one is drawn, as the drag test shows, so it lies
    // outside a centred box's mask.
    QVERIFY(!m.contains(QPoint(43, 12)));                         // where a pointer would be
    QVERIFY(!m.contains(QPoint(1, 1)));
}

void TestMsgFrm::pointerAimsAtGivenPointOrCursor()
{
    const QRect scr = QGuiApplication::primaryScreen()->geometry();
    // A target in the bottom right quarter: the box opens above and left, pointer bottom right.
    MsgFrm f;
    auto r = request(64);
    r.noPointer = false;
    r.x = scr.width() - 100;
    r.y = scr.height() - 50;
    f.prepareMessage(r);
    QCOMPARE(int(f.pointerStyle()), 1);
    // The bottom-right style puts the box above and to the left of the target: x = target + 42 -
    // width and y = target - height.
    QCOMPARE(f.pos(), QPoint(int(r.x) + 42 - f.width(), int(r.y) - f.height()));
    QVERIFY(f.mask().contains(QPoint(f.width() - 40, f.height() - 14))); // the pointer
    QVERIFY(!f.PointerRgn.isEmpty());

    // Only one coordinate given: the cursor's position is taken.
    QCursor::setPos(scr.width() - 10, 10);
    MsgFrm g;
    auto r2 = request(64);
    r2.noPointer = false;
    // Only x is nonzero, so the box aims at the cursor position instead. The expected values come
    // from the same two static helpers.
    r2.x = 100;
    r2.y = 0;
    g.prepareMessage(r2);
    const QPoint cursor = QCursor::pos();
    QCOMPARE(int(g.pointerStyle()), int(MsgFrm::pointerStyleFor(cursor, scr)));
    QCOMPARE(g.pos(), MsgFrm::balloonTopLeft(g.pointerStyle(), cursor, g.size()));
}

void TestMsgFrm::dragDropsPointerAndKeepsShadow()
{
    MsgFrm f;
    auto r = request(64);
    r.noPointer = false;
    r.x = 100;
    r.y = 100;
    f.prepareMessage(r);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(f.mask().contains(QPoint(43, 12)));
    const QPoint start = f.pos();
    const QPoint onLabel = f.lblmsg->mapTo(&f, QPoint(2, 2));
    // While the mouse button is held, the mask holds the body alone: the bottom shadow is left
    // out.
    QTest::mousePress(f.lblmsg, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(!f.mask().contains(QPoint(f.width() / 2, f.height() - 25))); // body alone
    // The move event is sent to the box with the global position shifted by (30, 20), so that the
    // drag moves the box by exactly that offset.
    QMouseEvent move(QEvent::MouseMove, QPointF(onLabel), f.mapToGlobal(QPointF(onLabel + QPoint(30, 20))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &move);
    QTest::mouseRelease(&f, Qt::LeftButton, {}, onLabel + QPoint(30, 20));
    QCOMPARE(f.pos(), start + QPoint(30, 20));
    // After a drag, the pointer style is 0: the pointer is removed from the mask and the shadow
    // comes back.
    QVERIFY(f.dragged());
    QCOMPARE(int(f.pointerStyle()), 0);
    QVERIFY(!f.mask().contains(QPoint(43, 12)));                         // pointer gone
    QVERIFY(f.mask().contains(QPoint(f.width() / 2, f.height() - 25))); // shadow back
    // The lower line crosses the shadow.
    const QImage shot = f.grab().toImage();
    // The grab checks the drawn pixel, not just the mask.
    QCOMPARE(shot.pixelColor(f.width() / 2, f.height() - 25), QColor(Qt::black));
    f.hide();
}

void TestMsgFrm::inputText()
{
    MsgFrm f;
    whenShown(f, [&f] {
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.TxtC));
        QCOMPARE(f.TxtC->text(), QStringLiteral("abc"));
        QCOMPARE(f.TxtC->cursorPosition(), 3);
        // The length limit of 5 keeps only "de" of the typed keys after "abc".
        QTest::keyClicks(f.TxtC, QStringLiteral("defgh"));
        QCOMPARE(f.TxtC->text(), QStringLiteral("abcde"));
        f.iCmd[1]->click();
    });
    const QVariant v = f.input_box(QStringLiteral("Nombre"), 32, QStringLiteral("Entrada"), 0,
                                   QStringLiteral("abc"), 5);
    QCOMPARE(v, QVariant(QStringLiteral("abcde")));
    QVERIFY(!f.TxtC->isHidden());
    QVERIFY(f.TxtN->isHidden());
    QVERIFY(f.TxtF->isHidden());
    QCOMPARE(f.width(), twips(MsgFrm::DesignWidthTwips));
    // "&Aceptar" ends at the entry's right edge; "&Cancelar" 70 twips to its left.
    QCOMPARE(f.iCmd[1]->geometry().right(), f.TxtC->geometry().right());
    QCOMPARE(f.iCmd[1]->x() - f.iCmd[0]->geometry().right() - 1, twips(70));
}

void TestMsgFrm::inputSecretCancelAndEsc_data()
{
    QTest::addColumn<bool>("esc");
    QTest::addColumn<bool>("clave");
    QTest::addColumn<QVariant>("expected");
    // Cancel or Esc on a secret entry returns the string "-1". Esc on a plain entry returns an
    // empty string instead.
    QTest::newRow("cancel secret") << false << true << QVariant(QStringLiteral("-1"));
    QTest::newRow("esc secret") << true << true << QVariant(QStringLiteral("-1"));
    QTest::newRow("esc plain") << true << false << QVariant(QString());
}

void TestMsgFrm::inputSecretCancelAndEsc()
{
    QFETCH(bool, esc);
    QFETCH(bool, clave);
    QFETCH(QVariant, expected);
    MsgFrm f;
    whenShown(f, [&f, esc, clave] {
        QTest::keyClicks(f.TxtC, QStringLiteral("pw"));
        QCOMPARE(f.TxtC->echoMode(), clave ? QLineEdit::Password : QLineEdit::Normal);
        QCOMPARE(f.TxtC->displayText(), clave ? QStringLiteral("**") : QStringLiteral("pw"));
        if (esc)
            QTest::keyClick(f.TxtC, Qt::Key_Escape);
        else
            f.iCmd[0]->click();
    });
    // The last argument makes the entry echo in password mode.
    const QVariant v = f.input_box(QStringLiteral("Clave"), 96, QStringLiteral("Entrada"), 0, {}, 0, 0, 0,
                                   true, 0, 0, 0, 0, clave);
    QCOMPARE(v, expected);
}

void TestMsgFrm::inputNumberAndDate()
{
    MsgFrm n;
    whenShown(n, [&n] {
        QTest::keyClicks(n.TxtN, QStringLiteral("1234,567"));
        QCOMPARE(n.TxtN->text(), QStringLiteral("123,56")); // 3 integer digits, 2 decimals
        n.iCmd[1]->click();
    });
    // Type 1 is the number entry, with 3 integer digits and 2 decimals. It returns a double, not a
    // string.
    QCOMPARE(n.input_box(QStringLiteral("Importe"), 64, QStringLiteral("E"), 1, {}, 0, 3, 2), QVariant(123.56));
    QCOMPARE(n.TxtN->width(), twips(2550));
    QVERIFY(n.TxtC->isHidden());

    MsgFrm d;
    whenShown(d, [&d] {
        QCOMPARE(d.TxtF->text(), QStringLiteral("05/01/2024"));
        d.TxtF->setText(QStringLiteral("7/2/24"));
        d.iCmd[1]->click();
    });
    // Type 6 is the date entry. It shows the given date with two-digit day and month and a
    // four-digit year, and pads a short typed date to the same form on accept.
    QCOMPARE(d.input_box(QStringLiteral("Fecha"), 0, QStringLiteral("E"), 6, QDate(2024, 1, 5)),
             QVariant(QStringLiteral("07/02/2024")));
    QVERIFY(d.iPic->isHidden());
    // Flags 0 show no icon, so the input title lines up with the message, as in the message box.
    QCOMPARE(d.iTitle->x(), d.iMsg->x());
}

void TestMsgFrm::inputPushedDownByLongMessage()
{
    MsgFrm a, b;
    bv::InputRequest r;
    r.prompt = QStringLiteral("Corto");
    a.prepareInput(r);
    r.prompt = QString(QStringLiteral("Un mensaje largo que ocupa varias líneas. ")).repeated(8);
    b.prepareInput(r);
    QVERIFY(b.TxtC->y() > a.TxtC->y() + 30);
    QVERIFY(b.height() > a.height() + 30);
    // The input box is its panel F1[1] plus 65 pixels, matching the message box's rule for F1[0].
    QCOMPARE(b.height(), b.F1[1]->height() + 65);
}

void TestMsgFrm::providerWritesBackWidthAndCancelsInput()
{
    bv::WidgetDialogs d;
    auto clickFirstBox = [] {
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(qobject_cast<MsgFrm *>(QApplication::activeModalWidget()));
            auto *box = qobject_cast<MsgFrm *>(QApplication::activeModalWidget());
            // A visible input panel means an input box, so its first button (cancel) is pressed.
            // Otherwise the second message button is pressed.
            if (!box->F1[1]->isHidden())
                box->iCmd[0]->click();
            else
                box->Cmd1[1]->click();
        });
    };
    auto r = request(4, {}, 16);
    clickFirstBox();
    // Pressing the second button of a yes/no box gives 7, and the factor 16 is written back to the
    // request cut to 10.
    QCOMPARE(d.messageBox(r), 7);
    QCOMPARE(int(r.ancho), 10);

    bv::InputRequest in;
    in.prompt = QStringLiteral("x");
    clickFirstBox();
    // A cancelled input through the provider returns an invalid QVariant, not the "-1" string that
    // input_box itself returns.
    QVERIFY(!d.inputBox(in).isValid());
}

void TestMsgFrm::toolsProviderKeepsDesignWidth()
{
    bv::WidgetDialogs d;
    // With the width factor turned off, the requested factor 5 is ignored and the box keeps the
    // design width.
    d.setWidthFactorEnabled(false);
    int width = 0;
    QTimer::singleShot(0, [&width] {
        QTRY_VERIFY(qobject_cast<MsgFrm *>(QApplication::activeModalWidget()));
        auto *box = qobject_cast<MsgFrm *>(QApplication::activeModalWidget());
        width = box->width();
        box->Cmd1[0]->click();
    });
    auto r = request(0, {}, 5);
    QCOMPARE(d.messageBox(r), 1);
    QCOMPARE(width, twips(MsgFrm::DesignWidthTwips));
}

void TestMsgFrm::wrappersShowTheBalloon()
{
    bv::WidgetDialogs d;
    bv::setDialogProvider(&d);
    QString title, focused;
    QStringList captions;
    int icon = -1;
    auto inspectAndPress = [&](int button) {
        QTimer::singleShot(0, [&, button] {
            QTRY_VERIFY(qobject_cast<MsgFrm *>(QApplication::activeModalWidget()));
            auto *box = qobject_cast<MsgFrm *>(QApplication::activeModalWidget());
            title = box->LblTitle->text();
            captions = shownCaptions(*box);
            icon = box->P1->isHidden() ? 0 : box->P1->property("Icon").toInt();
            // The focused widget is polled until it is a VeZaviv2, so the captured caption is the
            // default button's.
            QTRY_VERIFY(qobject_cast<VeZaviv2 *>(QApplication::focusWidget()));
            focused = qobject_cast<VeZaviv2 *>(QApplication::focusWidget())->caption();
            box->Cmd1[button]->click();
        });
    };
    inspectAndPress(0);
    QString t;
    // MostrarMensaje writes the box's caption to the given string. Flags 0 still show the strip
    // with icon 3.
    QCOMPARE(MostrarMensaje(QStringLiteral("Hecho"), 0, &t), short(1));
    QCOMPARE(t, QStringLiteral("Brivane"));
    QCOMPARE(title, QStringLiteral("Brivane"));
    QCOMPARE(captions, (QStringList{"&Aceptar", "-", "-", "-"}));
    QCOMPARE(icon, 3);

    inspectAndPress(1);
    // Flags 576 focus the third button ("&Cancelar"). Pressing the second still returns its
    // position, 2.
    QCOMPARE(MensajeBotones(QStringLiteral("¿Borrar?"), QStringLiteral("&Actual"), QStringLiteral("&Todos"),
                            QStringLiteral("&Cancelar"), 576),
             short(2));
    QCOMPARE(focused, QStringLiteral("&Cancelar"));
    QCOMPARE(icon, 3);

    inspectAndPress(0);
    // With no flags and an empty third caption, the focus stays on the first button.
    QCOMPARE(MensajeBotones(QStringLiteral("Elija"), QStringLiteral("&Uno"), QStringLiteral("&Dos"), QString()),
             short(1));
    QCOMPARE(focused, QStringLiteral("&Uno"));
    // The provider is reset so that no later code reaches the stack-local WidgetDialogs after it
    // is destroyed.
    bv::setDialogProvider(nullptr);
}

QTEST_MAIN(TestMsgFrm)
#include "tst_msgfrm.moc"
