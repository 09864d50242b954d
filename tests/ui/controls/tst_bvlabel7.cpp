/*
 * Tests BvLabel7, a clickable label control built in a Manager or an Agenda form, through a
 * subclass whose hover check reads a flag instead of the real pointer. The hover tests set that
 * flag and send a mouse move; a timer-driven check then shows or hides the hover frame and colour,
 * so those checks wait with QTRY. Other tests cover defaults per build, click counting, balloon
 * replacement, saving and reading properties, property-change signals, layout on resize and
 * eliding of long text. Mouse events are synthesised and delivered straight to the control.
 */
#include "balloontip.h"
#include "bvlabel7.h"
#include "conversion.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The label with the pointer under the test's control.
class Label : public BvLabel7
{
public:
    using BvLabel7::BvLabel7;
    // Read by the control's periodic hover check in place of the real cursor position; clearing it
    // is how a test makes the pointer leave.
    bool over = false;
    bool pointerIsOver() const override { return over; }
};

// Delivers a mouse event at local point (40, 8), with the matching global point, directly to the
// widget.
void send(QWidget *w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPointF pos(40, 8);
    QMouseEvent e(type, pos, QPointF(w->mapToGlobal(pos.toPoint())), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// An arrival is the flag set and one move event; `buttons` lets a test arrive with a button held,
// as in a drag.
void arrive(Label &l, Qt::MouseButtons buttons = Qt::NoButton)
{
    l.over = true;
    send(&l, QEvent::MouseMove, Qt::NoButton, buttons);
}

} // namespace

class TestBvLabel7 : public QObject
{
    Q_OBJECT

private slots:
    // Each row runs defaults() once with the build as an int, converted back to BvLabel7::Build
    // there.
    void defaults_data()
    {
        QTest::addColumn<int>("build");
        QTest::newRow("manager") << int(BvLabel7::Build::Manager);
        QTest::newRow("agenda") << int(BvLabel7::Build::Agenda);
    }
    void defaults()
    {
        QFETCH(int, build);
        QWidget host;
        // A distinct host font shows that the control takes its parent's font by default.
        QFont hostFont(QStringLiteral("DejaVu Serif"));
        hostFont.setPointSize(11);
        host.setFont(hostFont);
        Label l(&host, BvLabel7::Build(build));
        QCOMPARE(l.Enabled(), false);
        QCOMPARE(l.Texto(), QStringLiteral("Texto Etiqueta"));
        QCOMPARE(QString::number(l.ForeColor(), 16), QStringLiteral("c65d21"));
        QCOMPARE(l.Font(), hostFont);
        // At 15 twips per pixel, 4800 / 15 = 320 and 330 / 15 = 22.
        QCOMPARE(l.size(), QSize(320, 22)); // 4800 x 330 twips
        QVERIFY(l.findChild<QLabel *>(QStringLiteral("Label")));
        QVERIFY(l.findChild<QLabel *>(QStringLiteral("Img")));
        QVERIFY(l.findChild<QWidget *>(QStringLiteral("Sh")));
        QVERIFY(l.findChild<QTimer *>(QStringLiteral("HoverTimer")));
        // The Image5 child exists only in the Manager build.
        QCOMPARE(l.findChild<QLabel *>(QStringLiteral("Image5")) != nullptr, build == int(BvLabel7::Build::Manager));
        QCOMPARE(l.cursor().shape(), Qt::PointingHandCursor);
        QVariantMap bag;
        l.WriteProperties(bag);
        // Nothing differs from the defaults, so nothing is saved; on failure the message lists the
        // keys that were written.
        QVERIFY2(bag.isEmpty(), qPrintable(bag.keys().join(QLatin1Char(','))));
        // The first check with the pointer away hides the frame.
        QTRY_VERIFY(!l.hoverLookShown());
        // After that first check the hover timer is stopped.
        QVERIFY(!l.hoverCheckRunning());
    }

    void hoverLook()
    {
        QWidget host;
        Label l(&host);
        l.SetForeColor(0x00112233);
        // Waits for the first check after construction to end, so the arrival below starts a new
        // one.
        QTRY_VERIFY(!l.hoverCheckRunning());
        arrive(l);
        QVERIFY(l.isHovered());
        QVERIFY(l.hoverCheckRunning());
        // The hover look appears on a timer tick, not on the move event itself.
        QTRY_VERIFY(l.hoverLookShown());
        QCOMPARE(l.ForeColor(), BvLabel7::HoverColour);
        const QLabel *img = l.findChild<QLabel *>(QStringLiteral("Img"));
        // The picture is inset by 2 pixels on every side while hovered.
        QCOMPARE(img->geometry(), QRect(2, 2, l.width() - 4, l.height() - 4));

        // A new colour while hovered shows at once and stays after the pointer leaves.
        l.SetForeColor(0x00445566);
        QCOMPARE(l.ForeColor(), 0x00445566u);
        // No leave event is sent: the running check finds the flag cleared and ends the hover.
        l.over = false;
        QTRY_VERIFY(!l.hoverLookShown());
        QVERIFY(!l.isHovered());
        QVERIFY(!l.hoverCheckRunning());
        QCOMPARE(l.ForeColor(), 0x00445566u);
        // The hover colour returns on the next arrival.
        arrive(l);
        QTRY_COMPARE(l.ForeColor(), BvLabel7::HoverColour);
    }

    // A drag across the label does not light it, and does not spoil the next plain arrival.
    void dragAcross()
    {
        QWidget host;
        Label l(&host);
        QTRY_VERIFY(!l.hoverCheckRunning());
        // A move with the left button held must not start the hover check.
        arrive(l, Qt::LeftButton);
        QVERIFY(!l.hoverCheckRunning());
        // Gives a check time to show the look, if one had wrongly been started.
        QTest::qWait(20);
        QVERIFY(!l.hoverLookShown());
        arrive(l);
        QTRY_VERIFY(l.hoverLookShown());
    }

    void clickOnce()
    {
        QWidget host;
        Label l(&host);
        QSignalSpy clicks(&l, &BvLabel7::clicked);
        send(&l, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        send(&l, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(clicks.count(), 1);
        // A right-button press and release emits no click.
        send(&l, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
        send(&l, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
        QCOMPARE(clicks.count(), 1);
        // The text and pictures pass clicks to the control.
        QVERIFY(l.findChild<QLabel *>(QStringLiteral("Label"))->testAttribute(Qt::WA_TransparentForMouseEvents));
        // A double click (press, release, double-click press, release) is one click: a program
        // started from the launcher starts once.
        send(&l, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        send(&l, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        send(&l, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
        send(&l, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(clicks.count(), 2);
    }

    void balloonIsReplaced()
    {
        QWidget host;
        Label l(&host);
        l.Globo(QStringLiteral("Hay copias pendientes"), QStringLiteral("Copias"), 2);
        l.Globo(QStringLiteral("Nueva versión"), QStringLiteral("Actualizaciones"), 1);
        // Deletes any object queued for deletion, so the count below sees only the balloon still
        // in use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(l.findChildren<bv::BalloonTip *>().size(), 1);
        QCOMPARE(l.balloon()->text(), QStringLiteral("Nueva versión"));
        QCOMPARE(l.balloon()->title(), QStringLiteral("Actualizaciones"));
        QCOMPARE(l.balloon()->icon(), 1);

        // With only the text given, the Agenda build defaults to the title "Copias" and icon 2.
        Label agenda(&host, BvLabel7::Build::Agenda);
        agenda.Globo(QStringLiteral("Copia pendiente"));
        QCOMPARE(agenda.balloon()->title(), QStringLiteral("Copias"));
        QCOMPARE(agenda.balloon()->icon(), 2);
    }

    void persistence_data()
    {
        QTest::addColumn<int>("build");
        QTest::addColumn<QStringList>("keys");
        // Each build saves its own set of keys; the list is compared after sorting.
        QTest::newRow("manager")
            << int(BvLabel7::Build::Manager)
            << QStringList{"Enabled", "Font", "ForeColor", "Picture", "Texto"};
        QTest::newRow("agenda")
            << int(BvLabel7::Build::Agenda)
            << QStringList{"Enabled", "Font", "ForeColor", "Height", "Left", "Tag", "Texto",
                           "ToolTipText", "Top", "Width", "backColor", "visible"};
    }
    void persistence()
    {
        QFETCH(int, build);
        QFETCH(QStringList, keys);
        QWidget host;
        Label l(&host, BvLabel7::Build(build));
        QFont f(QStringLiteral("DejaVu Sans"), 10);
        f.setBold(true);
        l.SetForeColor(0x00A26343);
        l.SetEnabled(true);
        l.SetFont(f);
        l.SetTexto(QStringLiteral("Copias de seguridad"));
        QPixmap pic(16, 16);
        pic.fill(Qt::red);
        l.SetPicture(pic);
        // Set on both builds; only the Agenda build saves these, as the key lists above show.
        l.setStoredTop(1.5f);
        l.setStoredLeft(2);
        l.setStoredHeight(300);
        l.setStoredWidth(1200);
        l.setStoredTag(QStringLiteral("tarea 7"));
        l.setStoredToolTipText(QStringLiteral("Reunión"));
        l.setStoredVisible(false);
        l.setBackColor(0x00FFEEDD);
        QVariantMap bag;
        l.WriteProperties(bag);
        QStringList saved = bag.keys();
        saved.sort();
        QCOMPARE(saved, keys);

        QVariantMap lower; // keys are matched without regard to case
        for (auto it = bag.cbegin(); it != bag.cend(); ++it)
            lower.insert(it.key().toUpper(), it.value());
        Label back(&host, BvLabel7::Build(build));
        back.ReadProperties(lower);
        QCOMPARE(back.ForeColor(), 0x00A26343u);
        QCOMPARE(back.Enabled(), true);
        QCOMPARE(back.Font(), f);
        QCOMPARE(back.Texto(), QStringLiteral("Copias de seguridad"));
        // The picture round-trips only in the Manager build, the stored fields and background only
        // in Agenda.
        if (build == int(BvLabel7::Build::Manager)) {
            QCOMPARE(back.Picture().toImage(), pic.toImage());
        } else {
            QCOMPARE(back.storedTop(), 1.5f);
            QCOMPARE(back.storedWidth(), 1200.0f);
            QCOMPARE(back.storedTag(), QStringLiteral("tarea 7"));
            QCOMPARE(back.storedToolTipText(), QStringLiteral("Reunión"));
            QCOMPARE(back.storedVisible(), false);
            QCOMPARE(back.backColor(), 0x00FFEEDDu);
        }
    }

    void setterMarks()
    {
        // No parent: the signal check needs no host.
        Label l;
        QSignalSpy marks(&l, &BvLabel7::propertyChanged);
        l.SetTexto(QStringLiteral("x"));
        l.SetForeColor(1);
        l.SetEnabled(true);
        // Each setter emits propertyChanged once, with the property name as its first argument.
        QCOMPARE(marks.count(), 3);
        QCOMPARE(marks.at(0).at(0).toString(), QStringLiteral("Texto"));
    }

    // A resize copies the host's background over the control's own.
    void resizeTakesTheHostBackground()
    {
        QWidget host;
        QPalette pal = host.palette();
        pal.setColor(QPalette::Window, QColor(10, 200, 30));
        host.setPalette(pal);
        host.show();
        Label chip(&host, BvLabel7::Build::Agenda);
        chip.show();
        // The new background holds until the next resize.
        chip.setBackColor(0x000000FF);
        QCOMPARE(chip.backColor(), 0x000000FFu);
        chip.resize(200, 40);
        // bv::oleColor turns the stored value back into a QColor to compare with the host's window
        // colour.
        QCOMPARE(bv::oleColor(chip.backColor()), QColor(10, 200, 30));
        // 90 twips / 15 = 6 pixels across; 40 / 5 = 8 pixels down.
        QCOMPARE(chip.findChild<QLabel *>(QStringLiteral("Label"))->pos(), QPoint(6, 8)); // 90 twips, height / 5

        Label entry(&host);
        entry.show();
        entry.resize(300, 31);
        QCOMPARE(entry.findChild<QLabel *>(QStringLiteral("Image5"))->pos(), QPoint(5, 7));
        QCOMPARE(entry.findChild<QLabel *>(QStringLiteral("Label"))->pos(), QPoint(31, 9));
    }

    // A text longer than the control ends in "…" inside it, and is whole again when there is
    // room; the control's text stays the one given.
    void longTextEndsInEllipsis()
    {
        QWidget host;
        host.show();
        Label chip(&host, BvLabel7::Build::Agenda);
        chip.show();
        const QString largo = QStringLiteral("09:30 Reunión con el asesor fiscal del cliente para el cierre");
        chip.resize(90, 20);
        chip.SetTexto(largo);
        auto *texto = chip.findChild<QLabel *>(QStringLiteral("Label"));
        QCOMPARE(chip.Texto(), largo);
        // U+2026 is the horizontal ellipsis character.
        QVERIFY(texto->text().endsWith(QChar(0x2026)));
        // The shown text without its ellipsis is a prefix of the full text.
        QVERIFY(largo.startsWith(texto->text().chopped(1)));
        QVERIFY(texto->geometry().right() < chip.width());
        chip.resize(900, 20);
        // At 900 pixels the whole text fits and is shown unchanged.
        QCOMPARE(texto->text(), largo);
    }
};

QTEST_MAIN(TestBvLabel7)
#include "tst_bvlabel7.moc"
