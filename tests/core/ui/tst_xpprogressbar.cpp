/*
 * Checks XP_ProgressBar and the colour helpers from conversion.h by reading pixels from the bar's
 * rendered image, so no window is shown. The tests cover colour arithmetic, half-to-even rounding
 * of the percentage, value clamping, how each scrolling style paints at given sizes and values,
 * text drawing compared with a hand-painted reference, property persistence and the back buffer.
 * setUp gives every drawing test the same colour, brush style 0 and a chosen style, and crispFont
 * turns antialiasing off so exact colour comparisons hold.
 */
#include "conversion.h"
#include "xpprogressbar.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

using namespace bv;

namespace {

constexpr quint32 kBarColour = 12937777; // &H00C56A31

// Reads from image(), the bar's own rendered picture, not from the screen.
QColor px(const XP_ProgressBar &bar, int x, int y) { return bar.image().pixelColor(x, y); }

// A bar as the wizards configure it, sized in pixels.
void setUp(XP_ProgressBar &bar, int style, int w, int h)
{
    bar.resize(w, h);
    bar.setColor(kBarColour);
    // Brush style 0 replaces the default 4 seen in persistence, and is the style the expected
    // pixels assume.
    bar.setBrushStyle(0);
    bar.setScrolling(style);
}

QFont crispFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    // Without antialiasing, glyph pixels take only the pen colours, which twoColourText counts
    // exactly.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// Counts pixels of exactly one colour in a rectangle.
int countColour(const QImage &img, const QRect &r, const QColor &c)
{
    int n = 0;
    // Both ends are inclusive, as QRect's right() and bottom() are, so a 40-wide rectangle checks
    // 40 columns.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y) == c)
                ++n;
    return n;
}

} // namespace

class TestXpProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void colourOperations_data()
    {
        QTest::addColumn<quint32>("result");
        QTest::addColumn<quint32>("expected");
        // Each row pairs a helper's result with the expected colour value; the system-highlight
        // rows compare against the current palette, so they hold under any style.
        QTest::newRow("plain colour is kept") << translateColor(0x00C56A31) << 0x00C56A31u;
        QTest::newRow("lighten 0 keeps") << lightenColor(kBarColour, 0) << kBarColour;
        QTest::newRow("lighten 255 is white") << lightenColor(kBarColour, 255) << 0x00FFFFFFu;
        // 150 + 105 * x / 255 per channel, whole numbers: r 49 -> 170, g 106 -> 193, b 197 -> 231
        QTest::newRow("lighten 150") << lightenColor(kBarColour, 150) << 0x00E7C1AAu;
        // Blending with black at weight 100 scales each channel to 100/255.
        QTest::newRow("darken to 100/255") << blendColor(kBarColour, 0, 100) << 0x004D2A13u;
        QTest::newRow("blend weight 255 is the first") << blendColor(kBarColour, 0x00FFFFFF, 255) << kBarColour;
        QTest::newRow("blend weight 0 is the second") << blendColor(kBarColour, 0x00123456, 0) << 0x00123456u;
        QTest::newRow("system highlight resolved")
            << translateColor(SysHighlight) << toOle(QApplication::palette().color(QPalette::Highlight));
        QTest::newRow("blend resolves a system colour")
            << blendColor(SysHighlight, 0x00FFFFFF, 255) << toOle(QApplication::palette().color(QPalette::Highlight));
    }
    void colourOperations()
    {
        QFETCH(quint32, result);
        QFETCH(quint32, expected);
        // Compared as hex strings so a failure prints the colour in the notation of the expected
        // values.
        QCOMPARE(QString::number(result, 16), QString::number(expected, 16));
    }

    void roundingIsHalfToEven_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<qint64>("expected");
        // Exact halves go to the even neighbour, so 0.5 gives 0, 1.5 and 2.5 both give 2 and -2.5
        // gives -2, while 2.6 rounds to 3 as usual.
        QTest::newRow("0.5") << 0.5 << qint64(0);
        QTest::newRow("1.5") << 1.5 << qint64(2);
        QTest::newRow("2.5") << 2.5 << qint64(2);
        QTest::newRow("-2.5") << -2.5 << qint64(-2);
        QTest::newRow("2.6") << 2.6 << qint64(3);
    }
    void roundingIsHalfToEven()
    {
        QFETCH(double, x);
        QFETCH(qint64, expected);
        QCOMPARE(roundHalfEven(x), expected);
    }

    void valueRules_data()
    {
        QTest::addColumn<int>("max");
        QTest::addColumn<qint64>("set");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("readBack");
        // Columns: Max, value set, expected percentage, value read back.
        QTest::newRow("plain") << 100 << qint64(45) << 45 << 45;
        QTest::newRow("over Max is full, reads Max") << 100 << qint64(150) << 100 << 100;
        // 3 of 7 is 42.857 %, which rounds to 43.
        QTest::newRow("count of 7") << 7 << qint64(3) << 43 << 3;
        QTest::newRow("half goes to even") << 8 << qint64(1) << 12 << 1; // 12.5 -> 12
        // Negative values are kept and give a negative percentage; only the upper end is clamped.
        QTest::newRow("negative") << 100 << qint64(-5) << -5 << -5;
        // Max 0 must not divide by zero: the bar reports 0 % and value 0.
        QTest::newRow("Max 0 is empty, no error") << 0 << qint64(10) << 0 << 0;
        // A value past 32 bits still clamps to Max, so value() reads 3 and the percentage is 100.
        QTest::newRow("beyond 32 bits") << 3 << qint64(5000000000LL) << 100 << 3;
    }
    void valueRules()
    {
        QFETCH(int, max);
        QFETCH(qint64, set);
        QFETCH(int, percent);
        QFETCH(int, readBack);
        XP_ProgressBar bar;
        bar.resize(100, 18);
        bar.setMax(max);
        bar.setValue(set);
        QCOMPARE(bar.percentage(), percent);
        QCOMPARE(bar.value(), readBack);
    }

    // At 0 % the plain styles still show a 12-pixel stub; a negative value draws the same.
    void zeroPercentStub()
    {
        XP_ProgressBar bar;
        setUp(bar, 0, 200, 18);
        bar.setValue(0);
        const QColor c = oleColor(kBarColour);
        QCOMPARE(px(bar, 6, 8), c);           // body of the stub
        QCOMPARE(px(bar, 9, 8), c);
        QCOMPARE(px(bar, 10, 8), QColor(Qt::white)); // separator after the first block
        QCOMPARE(px(bar, 11, 8), QColor(Qt::white));
        QCOMPARE(px(bar, 12, 8), QColor(Qt::white));
        QCOMPARE(px(bar, 100, 8), QColor(Qt::white));
        const QImage zero = bar.image();
        bar.setValue(-30);
        // A negative value must give exactly the image of 0 %.
        QCOMPARE(bar.image(), zero);
    }

    // With 18 pixels the two bands overlap and cover rows 3 to 14.
    void bandsOfAnEighteenPixelBar()
    {
        XP_ProgressBar bar;
        setUp(bar, 1, 200, 18);
        bar.setValue(50);
        // Walks down column 6, inside the first block, to see which rows the bands paint.
        for (int y = 3; y <= 14; ++y)
            QVERIFY2(px(bar, 6, y) != QColor(Qt::white), qPrintable(QString::number(y)));
        QCOMPARE(px(bar, 6, 15), QColor(Qt::white));
        // Mid-height pixel is the unmodified bar colour.
        QCOMPARE(px(bar, 6, 8), oleColor(kBarColour));
    }

    void valueOverMaxFillsTheBar()
    {
        XP_ProgressBar bar;
        setUp(bar, 1, 200, 18);
        bar.setValue(150);
        // fill end: nearest(100/98 * 197 + 3) = 204, even steps from 3 -> 203, body to 199
        // (excluded); the frame takes the last two columns
        QCOMPARE(px(bar, 197, 8), oleColor(kBarColour));
        // value() reads back clamped to Max.
        QCOMPARE(bar.value(), 100);
    }

    void negativeValueDrawsNoFill_data()
    {
        QTest::addColumn<int>("style");
        // One row for each of styles 3 to 9.
        for (int s = 3; s <= 9; ++s)
            QTest::newRow(qPrintable(QStringLiteral("style %1").arg(s))) << s;
    }
    void negativeValueDrawsNoFill()
    {
        QFETCH(int, style);
        XP_ProgressBar bar;
        setUp(bar, style, 120, 20);
        bar.setImage(QImage(4, 4, QImage::Format_RGB32)); // style 8 paints its pattern
        // Right of the edge, a negative value shows what 0 % shows, and 60 % does not.
        const QRect inside(4, 0, 116, 20);
        bar.setValue(0);
        // The first four columns are left out of every comparison.
        const QImage empty = bar.image().copy(inside);
        bar.setValue(-40);
        QCOMPARE(bar.image().copy(inside), empty);
        bar.setValue(60);
        // 60 % must change the region, which shows the comparison would notice a fill.
        QVERIFY(bar.image().copy(inside) != empty);
    }

    // Style 10 draws only a 30-pixel head at the fill end, and the head moves with the value.
    void style10Head()
    {
        XP_ProgressBar bar;
        setUp(bar, 10, 300, 18);
        bar.setValue(50);
        // fill end 155: head from 125 to 154
        const QColor c = oleColor(kBarColour);
        QCOMPARE(px(bar, 140, 8), c);
        // x=120 lies left of the head and x=170 right of it; both must stay white.
        QCOMPARE(px(bar, 120, 8), QColor(Qt::white));
        QCOMPARE(px(bar, 60, 8), QColor(Qt::white));
        QCOMPARE(px(bar, 170, 8), QColor(Qt::white));
        bar.setValue(80);
        // At 80 % the head has moved right of x=140, so that pixel turns white.
        QCOMPARE(px(bar, 140, 8), QColor(Qt::white));

        XP_ProgressBar solid;
        setUp(solid, 0, 300, 18);
        solid.setValue(50);
        QCOMPARE(px(solid, 60, 8), c); // style 0 fills the whole body
    }

    void outOfRangeStyleDrawsLikeStyle1()
    {
        XP_ProgressBar a, b;
        setUp(a, 1, 150, 18);
        setUp(b, 42, 150, 18);
        a.setValue(37);
        b.setValue(37);
        // Style 42 is out of range; the whole image must equal style 1's.
        QCOMPARE(b.image(), a.image());
    }

    void verticalFillsFromTheBottom()
    {
        XP_ProgressBar bar;
        setUp(bar, 1, 24, 100);
        bar.setOrientation(1);
        bar.setValue(50);
        // At 50 % of a 100-pixel-high vertical bar, y=90 near the bottom is filled and y=20 near
        // the top is not.
        QCOMPARE(px(bar, 12, 90), oleColor(kBarColour));
        QCOMPARE(px(bar, 12, 20), QColor(Qt::white));
    }

    void texts_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Columns: style, text set, text expected; an empty text shows the percentage, and style 2
        // shows its own word.
        QTest::newRow("percentage") << 1 << QString() << QStringLiteral("45 %");
        QTest::newRow("style 2 searching") << 2 << QString() << QStringLiteral("Searching..");
        QTest::newRow("own text") << 10 << QStringLiteral("Descomprimiendo") << QStringLiteral("Descomprimiendo");
    }
    void texts()
    {
        QFETCH(int, style);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        XP_ProgressBar bar, reference;
        // Both bars get identical setup; only bar shows text, so reference supplies the untouched
        // background.
        for (XP_ProgressBar *b : {&bar, &reference}) {
            setUp(*b, style, 220, 20);
            b->setFont(crispFont());
            b->setValue(45);
        }
        bar.setText(text);
        bar.setShowText(true);
        // The reference draws the expected text over the same bar by hand.
        QImage expected = reference.image();
        {
            QPainter p(&expected);
            p.setFont(crispFont());
            const QFontMetrics fm(crispFont(), &expected);
            const int tw = fm.horizontalAdvance(shown);
            // Centres the text in the 220x20 bar, 110 and 10 being half its width and height, with
            // the same rounding; e.g. text 40 pixels wide starts at x=90.
            const QRect t(int(roundHalfEven(110 - tw / 2.0)), int(roundHalfEven(10 - fm.height() / 2.0)), tw, fm.height());
            p.setPen(Qt::black);
            p.drawText(t, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
        }
        // The bar must draw the text in black at exactly the same place with the same font.
        QCOMPARE(bar.image(), expected);
    }

    // Styles 6 and 9 split the text at the fill end: the part over the fill in a second colour.
    void twoColourText_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        // Columns: style, text colour over the unfilled part, text colour over the fill; style 6's
        // colours follow kBarColour through the helpers.
        QTest::newRow("style 9") << 9 << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("style 6") << 6 << oleColor(0x00C0C0C0) << oleColor(lightenColor(kBarColour, 80));
    }
    void twoColourText()
    {
        QFETCH(int, style);
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        XP_ProgressBar bar;
        setUp(bar, style, 200, 24);
        bar.setFont(crispFont());
        bar.setText(QStringLiteral("MMMMMMMM"));
        bar.setShowText(true);
        bar.setValue(50); // fill end at x = 100, the middle of the text
        const QImage img = bar.image();
        const QRect left(60, 2, 40, 20), right(100, 2, 40, 20);
        // Left of the fill end the text is in the second colour and never the first; right of it
        // the first colour appears.
        QVERIFY(countColour(img, left, second) > 10);
        QVERIFY(countColour(img, right, first) > 10);
        QCOMPARE(countColour(img, left, first), 0);

        bar.setValue(100); // the fill has passed the whole text: one colour only
        const QImage full = bar.image();
        // At 100 % the whole text lies over the fill, so only the second colour is left.
        QCOMPARE(countColour(full, QRect(40, 2, 120, 20), first), 0);
        QVERIFY(countColour(full, QRect(40, 2, 120, 20), second) > 20);
    }

    void persistence()
    {
        XP_ProgressBar bar;
        QVariantMap bag;
        bar.WriteProperties(bag);
        // Properties still at their defaults are not written.
        QVERIFY(!bag.contains(QStringLiteral("Max")));
        QVERIFY(!bag.contains(QStringLiteral("Scrolling")));
        QVERIFY(!bag.contains(QStringLiteral("Value")));
        QCOMPARE(bag.value(QStringLiteral("BrushStyle")).toInt(), 0); // default is 4, so 0 is written

        QSignalSpy changed(&bar, &XP_ProgressBar::propertyChanged);
        bar.setScrolling(10);
        bar.setShowText(true);
        bar.setText(QStringLiteral("Descomprimiendo"));
        bar.setMax(100);
        bar.setValue(30);
        bar.setColor(kBarColour);
        // The four other setters each emit propertyChanged once, so setMax counts even though 100
        // equals the Max a fresh bar reads.
        QCOMPARE(changed.count(), 4); // value and Color mark nothing
        bag.clear();
        bar.WriteProperties(bag);
        QCOMPARE(bag.value(QStringLiteral("Value")).toInt(), 30);

        // Keys are matched without regard to case.
        QVariantMap lower;
        for (auto it = bag.cbegin(); it != bag.cend(); ++it)
            lower.insert(it.key().toLower(), it.value());
        XP_ProgressBar loaded;
        loaded.ReadProperties(lower);
        QCOMPARE(loaded.Scrolling(), 10);
        QCOMPARE(loaded.ShowText(), true);
        QCOMPARE(loaded.Text(), QStringLiteral("Descomprimiendo"));
        QCOMPARE(loaded.value(), 30);
        QCOMPARE(loaded.Color(), kBarColour);
        QCOMPARE(loaded.brushStyle(), 0);

        XP_ProgressBar fresh;
        // An empty map leaves every property at its default.
        fresh.ReadProperties({});
        QCOMPARE(fresh.brushStyle(), 4);
        QCOMPARE(fresh.Max(), 100);
    }

    // The back buffer is made once and only grows.
    void backBufferOnlyGrows()
    {
        XP_ProgressBar bar;
        bar.resize(300, 40);
        const QSize big = bar.buffer().size();
        // At least the widget's size, possibly larger.
        QVERIFY(big.width() >= 300 && big.height() >= 40);
        bar.resize(100, 20);
        // Shrinking keeps the larger buffer, while image() follows the widget's new size.
        QCOMPARE(bar.buffer().size(), big);
        QCOMPARE(bar.image().size(), QSize(100, 20));
    }
};

QTEST_MAIN(TestXpProgressBar)
#include "tst_xpprogressbar.moc"
