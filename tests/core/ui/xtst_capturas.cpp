// Screenshots of the interface kit on a real X server: the message box in every button style,
// the input box, the progress window and the control library, saved to the screenshots folder
// (tests/support/capturas.h). The shaped window must let the desktop show outside its balloon.

#include "capturas.h"
#include "bvbotbar7.h"
#include "controles.h"
#include "dialogs.h"
#include "frmprogre.h"
#include "iconstore.h"
#include "msgfrm.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

// Each slot builds a window, shows it, waits until it is exposed plus a short pause, grabs it and
// saves the image through shotPath. In the data-driven slots the row tag becomes the file name.
class TestCapturas : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first slot, so shotsDir is called before anything is saved into the
    // screenshots folder.
    void initTestCase();
    void messageBox_data();
    void messageBox();
    void inputBox_data();
    void inputBox();
    void progressWindow();
    void controls();

private:
    QString path(const QString &name) const { return bv::test::shotPath(name); }
    // Passing window id 0 grabs that rectangle of the whole screen, not the widget. Whatever lies
    // outside the window's shape (the desktop) is therefore captured, which the corner check in
    // messageBox relies on; a widget grab would only give the window's own pixels.
    QImage grabScreenArea(const QRect &r) const
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    }
};

void TestCapturas::initTestCase()
{
    bv::test::shotsDir();
}

// Each row gives flags passed unchanged to MsgFrm, up to four button captions, whether the balloon
// has no pointer, and a width. The row tag is reused as the screenshot's file name, so tags must
// stay unique and valid as file names.
void TestCapturas::messageBox_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<bool>("noPointer");
    // Read as int and narrowed to quint8 in messageBox, so values above 255 would wrap; the rows
    // use only 0 and 4.
    QTest::addColumn<int>("ancho");
    QTest::newRow("msg_0_info") << 64 << QStringList{} << true << 0;
    QTest::newRow("msg_1_error") << 17 << QStringList{} << true << 0;
    QTest::newRow("msg_3_question") << 35 << QStringList{} << false << 0;
    QTest::newRow("msg_4_question") << 292 << QStringList{} << true << 0;
    QTest::newRow("msg_5_warning") << 53 << QStringList{} << false << 0;
    QTest::newRow("msg_6_three") << 582 << QStringList{"&Denegar", "&Solo lectura", "&Cancelar"} << true << 0;
    QTest::newRow("msg_6_four") << 86 << QStringList{"&Uno", "&Dos", "&Tres", "&Cuatro"} << true << 0;
    QTest::newRow("msg_0_wide") << 112 << QStringList{} << true << 4;
}

void TestCapturas::messageBox()
{
    QFETCH(int, flags);
    QFETCH(QStringList, captions);
    QFETCH(bool, noPointer);
    QFETCH(int, ancho);

    bv::MessageRequest r;
    r.caption = QStringLiteral("Brivane");
    r.prompt = QStringLiteral("No se ha podido conectar con el servidor de datos. Compruebe la "
                              "configuración y vuelva a intentarlo.");
    r.flags = flags;
    r.noPointer = noPointer;
    r.x = 900;
    r.y = 700;
    // QStringList::value returns an empty string past the end. Rows without captions leave all
    // four buttons empty, and the three-caption row leaves btn4 empty.
    r.btn1 = captions.value(0);
    r.btn2 = captions.value(1);
    r.btn3 = captions.value(2);
    r.btn4 = captions.value(3);
    r.ancho = quint8(ancho);
    MsgFrm f;
    f.prepareMessage(r);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The extra 150 ms after exposure gives the window time to paint before the screen is grabbed.
    QTest::qWait(150);
    // frameGeometry is in screen coordinates, as grabWindow expects, so pixel (0,0) of the shot is
    // the frame's top-left corner.
    const QImage shot = grabScreenArea(f.frameGeometry());
    QVERIFY(shot.save(path(QString::fromLatin1(QTest::currentDataTag()))));
    // Outside the balloon the desktop shows, not the window's grey.
    const QPoint corner = noPointer ? QPoint(2, 2) : QPoint(f.width() - 3, f.height() - 3);
    QVERIFY(shot.pixelColor(corner) != QColor(0xE0, 0xE0, 0xE0));
    // Inside, the balloon's colour.
    QCOMPARE(shot.pixelColor(f.F1[0]->geometry().center().x(), f.F1[0]->y() + 2), QColor(255, 255, 204));
    f.hide();
}

void TestCapturas::inputBox_data()
{
    QTest::addColumn<int>("tipodato");
    QTest::addColumn<bool>("clave");
    QTest::newRow("input_text") << 0 << false;
    QTest::newRow("input_secret") << 0 << true;
    QTest::newRow("input_number") << 1 << false;
    QTest::newRow("input_date") << 6 << false;
}

void TestCapturas::inputBox()
{
    QFETCH(int, tipodato);
    QFETCH(bool, clave);
    bv::InputRequest r;
    r.caption = QStringLiteral("Entrada de datos");
    r.prompt = QStringLiteral("Escriba el valor que desea guardar:");
    r.flags = clave ? 96 : 32;
    r.tipodato = tipodato;
    r.clave = clave;
    r.enteros = 5;
    r.decimales = 2;
    // The default follows tipodato. 6 gets a date, 0 gets the text "secreto" (shown in both the
    // plain and the secret row), and any other value, here 1, gets 1250.5.
    r.vdefecto = tipodato == 6 ? QVariant(QDate(2024, 3, 21)) : tipodato == 0 ? QVariant(QStringLiteral("secreto")) : QVariant(1250.5);
    MsgFrm f;
    f.prepareInput(r);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QTest::qWait(150);
    QVERIFY(grabScreenArea(f.frameGeometry()).save(path(QString::fromLatin1(QTest::currentDataTag()))));
    f.hide();
}

void TestCapturas::progressWindow()
{
    // The test expects the true call to create a window reachable through Frmprogre::current(),
    // and the false call to leave current() null again.
    MensajeProgreso(true, QStringLiteral("ENVIANDO CORREO..."), false);
    Frmprogre *w = Frmprogre::current();
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::qWait(150);
    // Grabbed from the widget itself, since no shape or desktop check is made here.
    QVERIFY(w->grab().save(path(QStringLiteral("progreso"))));
    MensajeProgreso(false, QString(), false);
    QVERIFY(!Frmprogre::current());
}

void TestCapturas::controls()
{
    // The form lives on the stack; every control is handed to the grid layout and so owned by the
    // form, which deletes them when the slot returns.
    QWidget form;
    form.setObjectName(QStringLiteral("FrmMuestra"));
    auto *grid = new QGridLayout(&form);
    auto *b1 = new VeZaviv2(QStringLiteral("&Aceptar"));
    b1->setPicture(bv::IconStore::imgLbot2(8));
    auto *b2 = new RiZodoz(QStringLiteral("&Salir"));
    b2->setPicture(bv::IconStore::imgLbot2(9));
    auto *letras = new txtLetras2;
    letras->setText(QStringLiteral("García López"));
    letras->setLupa(true);
    letras->setTextoAyuda(QStringLiteral("Nombre del cliente"));
    auto *num = new txtNum2;
    num->setDecimales(2);
    num->setValue(1234.5);
    auto *fec = new txtFec2;
    fec->setDate(QDate(2024, 3, 21));
    auto *check = new BvCheck2;
    check->setText(QStringLiteral("Activo"));
    check->setValue(1);
    auto *ayuda = new RaDerad2;
    auto *bar = new Bvbotbar7;
    bar->setPicture(bv::IconStore::imgLbot(11));
    bar->setPictureOver(bv::IconStore::imgLbot(13));
    bar->setFixedSize(35, 32);
    auto *icons = new QLabel;
    // Width 16·40 + 39·2 = 718 holds forty 16-pixel icons drawn at 18-pixel steps (the last at x
    // 702). Height 52 holds three 16-pixel rows at y 0, 18 and 36.
    QPixmap all(16 * 40 + 39 * 2, 16 * 3 + 4);
    all.fill(Qt::white);
    {
        // The painter is scoped so painting on `all` ends before the pixmap is handed to the
        // label.
        QPainter p(&all);
        for (int i = 1; i <= 40; ++i)
            p.drawPixmap((i - 1) * 18, 0, bv::IconStore::imgLbot(i));
        for (int i = 1; i <= 15; ++i)
            p.drawPixmap((i - 1) * 18, 18, bv::IconStore::imgLbot2(i));
        p.drawPixmap(0, 36, bv::IconStore::iconStrip());
    }
    icons->setPixmap(all);
    grid->addWidget(new QLabel(QStringLiteral("Nombre")), 0, 0);
    grid->addWidget(letras, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Importe")), 1, 0);
    grid->addWidget(num, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Fecha")), 2, 0);
    grid->addWidget(fec, 2, 1);
    grid->addWidget(check, 3, 1);
    grid->addWidget(bar, 3, 2);
    grid->addWidget(b1, 4, 1);
    grid->addWidget(b2, 4, 2);
    grid->addWidget(ayuda, 5, 0, 1, 3);
    grid->addWidget(icons, 6, 0, 1, 3);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The help bar is expected to show letras's help text once letras has focus. QTRY_COMPARE
    // polls until it does or times out, so the screenshot shows that state.
    form.activateWindow();
    letras->setFocus();
    QTRY_COMPARE(ayuda->text(), QStringLiteral("Nombre del cliente"));
    QTest::qWait(100);
    QVERIFY(form.grab().save(path(QStringLiteral("controles"))));
}

QTEST_MAIN(TestCapturas)
#include "xtst_capturas.moc"
