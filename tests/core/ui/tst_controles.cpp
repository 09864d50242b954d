// The control library: buttons, letter, number and date fields, check boxes, help bar;
// and the icon store the controls and the message box read.

#include "controles.h"
#include "iconstore.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QtTest>

// Exercises the control library and the icon store through Qt Test. Each private slot builds its
// own control, drives it with simulated mouse, key, enter/leave or focus events, and compares its
// text, value, signals or rendered pixels with fixed expectations. A slot ending in _data feeds
// the slot of the same name: the framework runs that test once per newRow, and QFETCH reads the
// columns back by name. The icon checks call static IconStore functions and inspect pixmap sizes
// and pixel colours. No state is shared between slots.
class TestControles : public QObject
{
    Q_OBJECT

private slots:
    void buttonClickCarriesIndexAndEnterClicks();
    void buttonHoverColour();
    void keyPressCanDropOrChangeCharacter();
    void passwordCharMasks();
    void lupaRaisesItsOwnClick();
    void numberTyping_data();
    void numberTyping();
    void numberLimits_data();
    void numberLimits();
    void dateParsing_data();
    void dateParsing();
    void dateFieldNormalises_data();
    void dateFieldNormalises();
    void checkValueAndAlignment();
    void helpBarFollowsFocus();
    void bindingPropertiesOnSecondGeneration();
    void iconLists_data();
    void iconLists();
    void stripIconForFlags_data();
    void stripIconForFlags();
    void iconStripOnGreen();
};

void TestControles::buttonClickCarriesIndexAndEnterClicks()
{
    VeZaviv2 b(QStringLiteral("&Grabar"));
    b.setIndex(3);
    // The spy is taken on bv::PictureButton's clickedIndex, so the VeZaviv2 is checked through
    // that base class's signal.
    QSignalSpy spy(&b, &bv::PictureButton::clickedIndex);
    QTest::mouseClick(&b, Qt::LeftButton);
    QTest::keyClick(&b, Qt::Key_Return);
    QTest::keyClick(&b, Qt::Key_Space);
    // A mouse click, Return and Space each count once, giving three emissions, and the first
    // emission carries the index 3 set above.
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toInt(), 3);
    // A disabled button must swallow the click, so the count stays at 3.
    b.setEnabled(false);
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(spy.count(), 3);
}

void TestControles::buttonHoverColour()
{
    RiZodoz b(QStringLiteral("&Salir"));
    b.resize(90, 25);
    b.setForeColor(Qt::black);
    b.setForeHover(QColor(0, 0, 192));
    b.setFocusPolicy(Qt::NoFocus); // the focus frame is drawn in the highlight colour
    b.move(50, 50);
    // The real cursor is parked at (600, 500), well away from the 90x25 button placed at (50, 50),
    // so an actual pointer cannot set the hover state before the synthetic enter event.
    QCursor::setPos(600, 500);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    // The hover colour (0, 0, 192) passes the test blue > 150, red < 60, green < 60, while black
    // text fails it, so the count grows only where hover-coloured pixels are drawn.
    auto countBlue = [&b] {
        const QImage img = b.grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.blue() > 150 && c.red() < 60 && c.green() < 60;
            }
        return n;
    };
    // The baseline is taken before hovering, so blue pixels the style draws anyway do not upset
    // the comparison.
    const int normal = countBlue();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&b, &enter);
    QVERIFY(b.isHovered());
    // Hovering must add more than ten matching pixels, not just any change.
    QVERIFY(countBlue() > normal + 10);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&b, &leave);
    // Leaving must bring back exactly the baseline count, so the hover colour is dropped and not
    // kept.
    QCOMPARE(countBlue(), normal);
}

void TestControles::keyPressCanDropOrChangeCharacter()
{
    txtLetras t;
    // The handler gets the key code by reference. Setting it to 0 drops the character ('1' here),
    // and subtracting 32 turns a lowercase ASCII letter into uppercase, so typing 'ab1c' must
    // leave 'ABC'.
    QObject::connect(&t, &bv::TextField::keyPress, [](int &k) {
        if (k == '1')
            k = 0;
        else if (k >= 'a' && k <= 'z')
            k -= 32;
    });
    QSignalSpy down(&t, &bv::TextField::keyDown);
    QTest::keyClicks(&t, QStringLiteral("ab1c"));
    QCOMPARE(t.text(), QStringLiteral("ABC"));
    // keyDown still fires for the dropped '1', so there are four emissions, not three.
    QCOMPARE(down.count(), 4);
    // Lowering the maximum length below the current text truncates it: 'ABC' becomes 'AB'.
    t.setMaxLength(2);
    QCOMPARE(t.text(), QStringLiteral("AB"));
    // A read-only field must ignore typed keys, so the text stays 'AB'.
    t.setReadOnly(true);
    QTest::keyClicks(&t, QStringLiteral("x"));
    QCOMPARE(t.text(), QStringLiteral("AB"));
}

void TestControles::passwordCharMasks()
{
    txtLetras2 t;
    t.setText(QStringLiteral("clave"));
    // The one-character mask changes only what is displayed: five asterisks for the five letters,
    // while text() still returns the real value. An empty QString turns masking off again.
    t.setPasswordChar(QStringLiteral("*"));
    QCOMPARE(t.displayText(), QStringLiteral("*****"));
    QCOMPARE(t.text(), QStringLiteral("clave"));
    t.setPasswordChar(QString());
    QCOMPARE(t.displayText(), QStringLiteral("clave"));
}

void TestControles::lupaRaisesItsOwnClick()
{
    txtLetras t;
    QSignalSpy spy(&t, &bv::TextField::lupaClicked);
    t.setLupa(true);
    // setLupa must add a QAction named 'Lupa'. Triggering it directly, without any click, must
    // raise the field's own lupaClicked signal exactly once.
    auto *lupa = t.findChild<QAction *>(QStringLiteral("Lupa"));
    QVERIFY(lupa);
    lupa->trigger();
    QCOMPARE(spy.count(), 1);
    t.setLupa(false);
    QVERIFY(!t.hasLupa());
}

void TestControles::numberTyping_data()
{
    // Each row gives integer digits, decimal digits, the lower and upper limits, the keys typed
    // and the text expected. For example, with 4 and 2, typing '12.345' shows '12,34': the point
    // is entered as a comma and the third decimal is refused.
    QTest::addColumn<int>("enteros");
    QTest::addColumn<int>("decimales");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("integer digits cut") << 3 << 0 << 0.0 << 0.0 << "12345" << "123";
    QTest::newRow("point types comma") << 4 << 2 << 0.0 << 0.0 << "12.345" << "12,34";
    QTest::newRow("no decimals: no comma") << 4 << 0 << 0.0 << 0.0 << "1,5" << "15";
    QTest::newRow("letters refused") << 4 << 2 << 0.0 << 0.0 << "1a2b" << "12";
    // Limits of -10..10 let the minus sign through.
    QTest::newRow("minus when negatives allowed") << 4 << 0 << -10.0 << 10.0 << "-5" << "-5";
    // A lower limit of 1 makes the minus key ignored, so '-5' shows '5'.
    QTest::newRow("no minus when limits are positive") << 4 << 0 << 1.0 << 100.0 << "-5" << "5";
}

void TestControles::numberTyping()
{
    QFETCH(int, enteros);
    QFETCH(int, decimales);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    txtNum n;
    // Digits and limits are all set before keyClicks, since the rows expect keys to be filtered as
    // they are typed.
    n.setEnteros(enteros);
    n.setDecimales(decimales);
    n.setLimiteI(min);
    n.setLimiteS(max);
    QTest::keyClicks(&n, typed);
    QCOMPARE(n.text(), shown);
}

void TestControles::numberLimits_data()
{
    // The test sets limits of 1..100 and two decimals. normalise clamps and formats: '500' becomes
    // '100,00' with value 100, and '0,5' rises to '1,00'. Empty text stays empty while value()
    // reads 0.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalised");
    QTest::addColumn<double>("value");
    QTest::newRow("within") << "50" << "50,00" << 50.0;
    QTest::newRow("above") << "500" << "100,00" << 100.0;
    QTest::newRow("below") << "0,5" << "1,00" << 1.0;
    QTest::newRow("empty stays empty") << "" << "" << 0.0;
}

void TestControles::numberLimits()
{
    QFETCH(QString, text);
    QFETCH(QString, normalised);
    QFETCH(double, value);
    txtNum2 n;
    n.setDecimales(2);
    n.setLimiteI(1);
    n.setLimiteS(100);
    n.setText(text);
    // The clamping and formatting under test happen in normalise, which is called once the text is
    // in place.
    n.normalise();
    QCOMPARE(n.text(), normalised);
    QCOMPARE(n.value(), value);
}

void TestControles::dateParsing_data()
{
    // The day comes first, so '1/2/2024' is 1 February. Two-digit years give 2024 for 24 and 1985
    // for 85. Eight or six bare digits are read as ddmmyyyy or ddmmyy. An impossible day, a
    // three-digit year or words give a null QDate.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("full") << "21/03/2007" << QDate(2007, 3, 21);
    QTest::newRow("short") << "1/2/2024" << QDate(2024, 2, 1);
    QTest::newRow("two-digit year") << "1/2/24" << QDate(2024, 2, 1);
    QTest::newRow("last century") << "1/2/85" << QDate(1985, 2, 1);
    QTest::newRow("digits only") << "01022024" << QDate(2024, 2, 1);
    QTest::newRow("six digits") << "010224" << QDate(2024, 2, 1);
    QTest::newRow("no such day") << "31/02/2024" << QDate();
    QTest::newRow("three-digit year") << "1/2/202" << QDate();
    QTest::newRow("words") << "hoy" << QDate();
}

void TestControles::dateParsing()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // parse is static, so no widget is needed.
    QCOMPARE(bv::DateField::parse(text), date);
}

void TestControles::dateFieldNormalises_data()
{
    // Every row starts from the date 21/03/2007 set in the test. A valid short form is padded to
    // dd/mm/yyyy. With nulls allowed, a bad date clears the field. With nulls refused, a bad or
    // empty entry falls back to the last good date.
    QTest::addColumn<bool>("nulo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::newRow("short form") << true << "5/6/24" << "05/06/2024";
    QTest::newRow("bad, null allowed") << true << "45/13/2024" << "";
    QTest::newRow("bad, null refused keeps last") << false << "45/13/2024" << "21/03/2007";
    QTest::newRow("empty, null refused keeps last") << false << "" << "21/03/2007";
}

void TestControles::dateFieldNormalises()
{
    QFETCH(bool, nulo);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    txtFec f;
    f.setPermitirNulo(nulo);
    // setDate gives the field the last good value that the null-refusing rows expect back.
    f.setDate(QDate(2007, 3, 21));
    f.setText(typed);
    f.normalise();
    QCOMPARE(f.text(), result);
}

void TestControles::checkValueAndAlignment()
{
    BvCheck2 c;
    QSignalSpy clicks(&c, &QCheckBox::clicked);
    QCOMPARE(c.value(), 0);
    // The click at x = 6, half height, comes before setAlineacion switches to right-to-left, so it
    // lands over the indicator on the left.
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(6, c.height() / 2));
    // value() is numeric, 0 unticked and 1 ticked, and the click still emits QCheckBox::clicked
    // once.
    QCOMPARE(c.value(), 1);
    QCOMPARE(clicks.count(), 1);
    c.setValue(0);
    QVERIFY(!c.isChecked());
    c.setAlineacion(1);
    // Alignment 1 is carried out as a RightToLeft layout direction.
    QCOMPARE(c.layoutDirection(), Qt::RightToLeft);
    // Zeroing the key code in keyPress cancels the Space toggle, so the value stays 0.
    QObject::connect(&c, &bv::CheckBox::keyPress, [](int &k) { k = 0; });
    QTest::keyClick(&c, Qt::Key_Space);
    QCOMPARE(c.value(), 0);
}

void TestControles::helpBarFollowsFocus()
{
    QWidget w;
    auto *lay = new QVBoxLayout(&w);
    auto *a = new txtLetras2;
    a->setTextoAyuda(QStringLiteral("Nombre del cliente"));
    auto *b = new txtNum2;
    b->setTextoAyuda(QStringLiteral("Importe en euros"));
    auto *c = new QLineEdit;
    // The RiZiriz bar sits in the same window and must show the help text of whichever field has
    // focus. The plain QLineEdit has none, so focusing it must empty the bar.
    auto *bar = new RiZiriz;
    lay->addWidget(a);
    lay->addWidget(b);
    lay->addWidget(c);
    lay->addWidget(bar);
    w.show();
    // Focus moves only inside an active window, so the test waits for activation rather than just
    // exposure.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    a->setFocus();
    // QTRY_COMPARE retries for a while, so the bar may update after the focus change rather than
    // during it.
    QTRY_COMPARE(bar->text(), QStringLiteral("Nombre del cliente"));
    b->setFocus();
    QTRY_COMPARE(bar->text(), QStringLiteral("Importe en euros"));
    c->setFocus();
    QTRY_COMPARE(bar->text(), QString());
}

void TestControles::bindingPropertiesOnSecondGeneration()
{
    txtLetras2 t;
    // Setting them by name must write through to the public members DataField and Tabla, so both
    // are meta properties of txtLetras2.
    t.setProperty("DataField", QStringLiteral("nombre"));
    t.setProperty("Tabla", QStringLiteral("clientes"));
    QCOMPARE(t.DataField, QStringLiteral("nombre"));
    QCOMPARE(t.Tabla, QStringLiteral("clientes"));
    // Each other second-generation control must declare ValorDefecto. They are created on the heap
    // and deleted inside the loop.
    for (QObject *o : std::initializer_list<QObject *>{new txtNum2, new txtFec2, new BvCheck2}) {
        QVERIFY(o->metaObject()->indexOfProperty("ValorDefecto") >= 0);
        delete o;
    }
    txtLetras first;
    // The first-generation txtLetras must not declare DataField.
    QCOMPARE(first.metaObject()->indexOfProperty("DataField"), -1);
}

void TestControles::iconLists_data()
{
    // List 1 is imgLbot, with valid indices 1..40. List 2 is imgLbot2, with 15 as its last. List 3
    // is the strip, with 12 as its last. Index 0 and anything past the end give a null pixmap.
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("exists");
    QTest::newRow("ImgLbot 1") << 1 << 1 << true;
    QTest::newRow("ImgLbot 40") << 1 << 40 << true;
    QTest::newRow("ImgLbot 0") << 1 << 0 << false;
    QTest::newRow("ImgLbot 41") << 1 << 41 << false;
    QTest::newRow("ImgLbot2 15") << 2 << 15 << true;
    QTest::newRow("ImgLbot2 16") << 2 << 16 << false;
    QTest::newRow("strip 12") << 3 << 12 << true;
    QTest::newRow("strip 13") << 3 << 13 << false;
}

void TestControles::iconLists()
{
    QFETCH(int, list);
    QFETCH(int, index);
    QFETCH(bool, exists);
    // Any list value other than 1 or 2 reads the strip.
    const QPixmap pm = list == 1 ? bv::IconStore::imgLbot(index)
                       : list == 2 ? bv::IconStore::imgLbot2(index)
                                   : bv::IconStore::stripIcon(index);
    QCOMPARE(!pm.isNull(), exists);
    if (exists) {
        // Every existing icon is 16x16.
        QCOMPARE(pm.size(), QSize(16, 16));
        // Something is drawn.
        const QImage img = pm.toImage();
        int painted = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                painted += qAlpha(img.pixel(x, y)) > 0;
        // More than ten of the 256 pixels must have non-zero alpha, so a fully transparent icon
        // fails.
        QVERIFY(painted > 10);
    }
}

void TestControles::stripIconForFlags_data()
{
    // Each row pairs a message-box flags value with the strip icon number stripIconForFlags must
    // return, and the row names say which picture is meant. Flags 4 ('none') give 0.
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("icon");
    QTest::newRow("none") << 4 << 0;
    QTest::newRow("error") << 16 << 1;
    QTest::newRow("question") << 36 << 4;
    QTest::newRow("warning") << 48 << 2;
    QTest::newRow("information") << 582 << 3;
    QTest::newRow("people") << 80 << 5;
    QTest::newRow("keys") << 96 << 6;
    QTest::newRow("magnifier") << 112 << 7;
}

void TestControles::stripIconForFlags()
{
    QFETCH(int, flags);
    QFETCH(int, icon);
    QCOMPARE(bv::IconStore::stripIconForFlags(flags), icon);
}

void TestControles::iconStripOnGreen()
{
    const QImage strip = bv::IconStore::iconStrip().toImage();
    // The strip is twelve 16-pixel icons side by side: 12 x 16 = 192 wide.
    QCOMPARE(strip.size(), QSize(192, 16));
    // The top-left pixel of slot 11, at x = 16 * 11 = 176, must be pure green (0, 255, 0).
    QCOMPARE(strip.pixelColor(16 * 11 + 0, 0), QColor(0, 255, 0));
    // The pictures of the message box's buttons differ from one another.
    const QImage tick = bv::IconStore::imgLbot(12).toImage();
    QVERIFY(tick != bv::IconStore::imgLbot(6).toImage());
    QVERIFY(tick != bv::IconStore::imgLbot(17).toImage());
    QVERIFY(bv::IconStore::imgLbot(18).toImage() != bv::IconStore::imgLbot(19).toImage());
    // Drawn over a background, no transparency is left.
    const QImage onYellow = bv::IconStore::stripIcon(3, QColor(255, 255, 204)).toImage();
    // The bottom-right pixel (15, 15) must show the light yellow background that was passed in.
    QCOMPARE(onYellow.pixelColor(15, 15), QColor(255, 255, 204));
}

// QTEST_MAIN gives main the QApplication the widget tests need. The moc include compiles the
// Q_OBJECT class declared in this .cpp.
QTEST_MAIN(TestControles)
#include "tst_controles.moc"
