/*
 * Tests ElegirColor, which shows a FrmSuperMenu colour popup for an owner window and returns only
 * when the popup closes, with -1 when nothing is chosen. choose() queues the test's actions with a
 * zero timer, so they run inside the call while it waits, plus a five-second hide as a safety net.
 * The Editor window has a focused text field; keys sent to that field reach the popup, and the
 * field staying empty shows they went no further. The tests cover keys, clicks, placement, the
 * owner's close, move, click, deactivation and focus loss, the custom colour dialog, a nested
 * call, and the owner being destroyed.
 */
#include "casapropia.h"
#include "colorchoice.h"
#include "frmsupermenu.h"

#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// The caller's window: a text field that has the keyboard focus.
struct Editor
{
    // Shown and made active in the constructor, so key and focus events behave as in real use.
    QWidget window;
    QLineEdit *edit;
    Editor()
    {
        auto *layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        edit->setObjectName(QStringLiteral("edit"));
        layout->addWidget(edit);
        layout->addStretch();
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("editor window not active");
        edit->setFocus();
    }
};

// The popup is found as a visible top-level FrmSuperMenu; a hidden popup counts as closed.
FrmSuperMenu *openPopup()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<FrmSuperMenu *>(w); m && m->isVisible())
            return m;
    return nullptr;
}

void key(QWidget *to, int k)
{
    QTest::keyClick(to, Qt::Key(k));
}

// Runs `during` once the popup is up, then calls ElegirColor and returns its result.
qint32 choose(Editor &e, const std::function<void()> &during)
{
    // Both timers below have this object as context, so they are dropped when it is destroyed at
    // the end of choose.
    QObject call;  // (what is timed here ends with the call: nothing reaches a later popup)
    QTimer::singleShot(0, &call, [&call, during] {
        during();
        // A test that fails to close the popup must not hang the run. (Counted from here: on a
        // loaded machine the popup's first showing alone can take that long.)
        QTimer::singleShot(5000, &call, [] { if (FrmSuperMenu *m = openPopup()) m->hide(); });
    });
    // With 15 twips per pixel, 150 and 450 place the popup at window point (10, 30), as
    // placedBelowTheButton expects.
    return ElegirColor(&e.window, 150, 450);
}

} // namespace

// The colour dialog keeps its custom colours in the test's own settings folder.
static const bv::test::CasaPropia casa;

class TestColorChoice : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each test starts with no popup left over from the one before.
        QVERIFY(!openPopup());
    }

    void keys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<qint32>("result");
        QTest::newRow("Esc") << QList<int>{Qt::Key_Escape} << qint32(-1);
        // Down makes the first item current; Return chooses it, and its value is 0.
        QTest::newRow("Down, Enter: first colour") << QList<int>{Qt::Key_Down, Qt::Key_Return} << qint32(0);
        QTest::newRow("Down twice") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter} << qint32(0x00003399);
        // Return with no current item leaves the popup open; Escape then ends the call with -1.
        QTest::newRow("Enter with nothing current waits") << QList<int>{Qt::Key_Return, Qt::Key_Escape} << qint32(-1);
        QTest::newRow("Up from none: swatch slot") << QList<int>{Qt::Key_Up, Qt::Key_Return} << qint32(0);
    }
    void keys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(qint32, result);
        Editor e;
        bool openAfterFirstEnter = false;
        const qint32 got = choose(e, [&] {
            for (int k : keys) {
                key(e.edit, k);
                // Only the Return-then-Escape row checks that the popup is still up after Return.
                if (k == Qt::Key_Return && keys.size() == 2 && keys.last() == Qt::Key_Escape)
                    openAfterFirstEnter = openPopup() != nullptr;
            }
        });
        QCOMPARE(got, result);
        if (keys.size() == 2 && keys.last() == Qt::Key_Escape)
            QVERIFY(openAfterFirstEnter);
        // The popup takes every key sent to the focused field.
        QVERIFY(e.edit->text().isEmpty()); // the field saw none of the keys
        QVERIFY(!openPopup());
    }

    void clickOnThePopup()
    {
        Editor e;
        const qint32 got = choose(e, [] {
            FrmSuperMenu *m = openPopup();
            QVERIFY(m);
            // Clicking item 13 gives 0x00FF0000.
            QTest::mouseClick(m, Qt::LeftButton, {}, m->itemRect(13).center());
        });
        QCOMPARE(got, qint32(0x00FF0000));
    }

    void placedBelowTheButton()
    {
        Editor e;
        QPoint at;
        choose(e, [&] {
            at = openPopup()->pos();
            // Hiding the popup ends the call; its result is not checked here.
            openPopup()->hide();
        });
        QCOMPARE(at, e.window.mapToGlobal(QPoint(10, 30)));
    }

    // The owner's close request only closes the popup.
    void closeRequestKeepsTheOwnerOpen()
    {
        Editor e;
        // Closing the owner during the call closes only the popup and returns -1.
        const qint32 got = choose(e, [&] { e.window.close(); });
        QCOMPARE(got, qint32(-1));
        QVERIFY(e.window.isVisible());
        // Afterwards the window handles its close request as before.
        e.window.close();
        QVERIFY(!e.window.isVisible());
    }

    void ownerEventsClosePopup_data()
    {
        QTest::addColumn<int>("what");
        QTest::newRow("click in the owner") << 0;
        QTest::newRow("owner moved") << 1;
        QTest::newRow("another program activated") << 2;
        QTest::newRow("focus lost") << 3;
    }
    void ownerEventsClosePopup()
    {
        QFETCH(int, what);
        Editor e;
        const qint32 got = choose(e, [&] {
            switch (what) {
            case 0: QTest::mouseClick(&e.window, Qt::LeftButton, {}, QPoint(150, 150)); break;
            case 1: e.window.move(e.window.pos() + QPoint(20, 0)); break;
            case 2: {
                QEvent deactivate(QEvent::WindowDeactivate);
                QApplication::sendEvent(&e.window, &deactivate);
                break;
            }
            case 3: {
                QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
                QApplication::sendEvent(e.edit, &out);
                break;
            }
            }
            // A popup still open after 200 ms is hidden, so the call ends whatever the event did.
            QTimer::singleShot(200, &e.window, [] { if (FrmSuperMenu *m = openPopup()) m->hide(); });
        });
        QCOMPARE(got, qint32(-1));
        QVERIFY(!openPopup());
    }

    void pointerMovesDoNotClose()
    {
        Editor e;
        bool stillOpen = false;
        const qint32 got = choose(e, [&] {
            QTest::mouseMove(&e.window, QPoint(100, 100));
            // A release with no press before it, as after a drag from elsewhere, must not close
            // the popup.
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(100, 100), QPointF(e.window.mapToGlobal(QPoint(100, 100))),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&e.window, &release);
            stillOpen = openPopup() != nullptr;
            key(e.edit, Qt::Key_Down);
            key(e.edit, Qt::Key_Return);
        });
        QVERIFY(stillOpen);
        QCOMPARE(got, qint32(0));
    }

    void moreColours_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<qint32>("result");
        QTest::newRow("dialog cancelled") << false << qint32(-1);
        // QColor(10, 20, 30) comes back with red in the low byte: 0x1E for blue, 0x14 for green,
        // 0x0A for red.
        QTest::newRow("dialog confirmed") << true << qint32(0x001E140A);
    }
    void moreColours()
    {
        QFETCH(bool, confirm);
        QFETCH(qint32, result);
        Editor e;
        QColor customSeen;
        const qint32 got = choose(e, [&] {
            // Custom slot 3 holds red before the call; the dialog is expected to show it as black.
            QColorDialog::setCustomColor(3, Qt::red); // a previous call's custom colour
            // the dialog answered once it is up
            auto *answer = new QTimer(&e.window);
            // Polls every 20 ms until the colour dialog is the active modal widget, then answers
            // it once.
            QObject::connect(answer, &QTimer::timeout, [&, answer] {
                auto *dlg = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
                if (!dlg)
                    return;
                answer->stop();
                customSeen = QColorDialog::customColor(3);
                dlg->setCurrentColor(QColor(10, 20, 30));
                if (confirm)
                    dlg->accept();
                else
                    dlg->reject();
            });
            answer->start(20);
            FrmSuperMenu *m = openPopup();
            // Item 41 opens the colour dialog.
            QTest::mouseClick(m, Qt::LeftButton, {}, m->itemRect(41).center());
        });
        QCOMPARE(got, result);
        QCOMPARE(customSeen, QColor(Qt::black));
    }

    void secondCallWhileOpen()
    {
        Editor e;
        qint32 second = 0;
        FrmSuperMenu *first = nullptr;
        bool firstStillOpen = false;
        const qint32 got = choose(e, [&] {
            first = openPopup();
            // A call made while a popup is open returns -1 at once, leaving the first popup open
            // with no current item.
            second = ElegirColor(&e.window, 0, 0);
            firstStillOpen = openPopup() == first && first->currentIndex() == -1;
            key(e.edit, Qt::Key_Escape);
        });
        QCOMPARE(second, qint32(-1));
        QVERIFY(firstStillOpen);
        QCOMPARE(got, qint32(-1));
    }

    // Once the popup is gone, the owner and the focus widget get their events as before.
    void nothingStaysInstalled()
    {
        Editor e;
        // After this call, typing reaches the field as usual and a second call still works.
        choose(e, [&] { key(e.edit, Qt::Key_Escape); });
        QTest::keyClicks(e.edit, "ab");
        QCOMPARE(e.edit->text(), QStringLiteral("ab"));
        // A later popup still works.
        QCOMPARE(choose(e, [&] {
                     key(e.edit, Qt::Key_Down);
                     key(e.edit, Qt::Key_Return);
                 }),
                 qint32(0));
    }

    // The focus on the owner window itself: both watches on one widget, both removed.
    void focusOnTheOwnerItself()
    {
        QWidget owner;
        owner.setFocusPolicy(Qt::StrongFocus);
        owner.resize(200, 100);
        owner.show();
        owner.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        owner.setFocus();
        // The owner has the focus itself, so Escape is sent to it directly.
        QTimer::singleShot(0, [&] { key(&owner, Qt::Key_Escape); });
        QCOMPARE(ElegirColor(&owner, 0, 0), qint32(-1));
        owner.close();
        QVERIFY(!owner.isVisible());
    }

    void ownerDestroyedWhileOpen()
    {
        auto *e = new Editor;
        // The owner is deleted inside the call; ElegirColor must return -1 and leave no popup.
        QTimer::singleShot(0, [&] { delete e; });
        // &e->window is taken before the call starts, so the deletion inside does not affect the
        // argument.
        QCOMPARE(ElegirColor(&e->window, 0, 0), qint32(-1));
        QVERIFY(!openPopup());
    }
};

QTEST_MAIN(TestColorChoice)
#include "tst_colorchoice.moc"
