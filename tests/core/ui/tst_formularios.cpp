// The list of loaded forms, blocking the form under a modeless one, the form dressing,
// the progress window and the toolbar picture button.

#include "bverror.h"
#include "bvbotbar7.h"
#include "controles.h"
#include "formularios.h"
#include "frmprogre.h"
#include "iconstore.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Registers each name as a loaded form in the given order and hands ownership to the caller, so
// the forms are destroyed when the vector goes out of scope at the end of each test. Destruction
// takes a form off the loaded list, as destroyedFormLeavesList checks, so forms from one test do
// not stay on the list for the next.
std::vector<std::unique_ptr<QWidget>> loadForms(const QStringList &names)
{
    std::vector<std::unique_ptr<QWidget>> out;
    for (const QString &n : names) {
        auto w = std::make_unique<QWidget>();
        w->setObjectName(n);
        bv::registerForm(w.get());
        out.push_back(std::move(w));
    }
    return out;
}

} // namespace

class TestFormularios : public QObject
{
    Q_OBJECT

private slots:
    void habilitarAnterior_data();
    void habilitarAnterior();
    void rehabilitarClearsVariable();
    void destroyedFormLeavesList();
    void dressPictures();
    void dressNumberBeyondListShowsNoPicture();
    void dressCentresUnlessLoginIsLast_data();
    void dressCentresUnlessLoginIsLast();
    void dressMovesTheSubWindowOfAChild();
    void descargarUnloadsLastFirst();
    void descargarKeepsTheWindowOfADialogOnTheStack_data();
    void descargarKeepsTheWindowOfADialogOnTheStack();
    void progressOpenChangeClose();
    void progressCloseWithoutOpenLeavesNothing();
    void progressOverTheWaitingDialog();
    void toolbarButtonHoverAndClick();
    void toolbarButtonResizeCentresPicture();
    void toolbarButtonEnabledFlagAndProperties();
};

void TestFormularios::habilitarAnterior_data()
{
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<QString>("window");
    // The column holds the index into the loaded list, not a name. This matters for rows with the
    // same name twice, where only the first of them changes.
    QTest::addColumn<int>("changed"); // index of the form that changes, -1 none
    QTest::newRow("one form: nothing") << QStringList{"Frmini1"} << "Frmini1" << -1;
    QTest::newRow("the one before it") << QStringList{"Frmini1", "FrmBase", "FrmConex"} << "FrmConex" << 1;
    // Two forms share the name "FrmAct". The one before the first of them (index 1, "FrmBase") is
    // disabled, not the one before the second.
    QTest::newRow("first of that name") << QStringList{"Frmini1", "FrmBase", "FrmAct", "FrmAct"} << "FrmAct" << 1;
    // A window whose name is on no loaded form disables the first loaded form (index 0). A window
    // that is the first form itself disables nothing.
    QTest::newRow("name not loaded: the first") << QStringList{"Frmini1", "FrmBase"} << "FrmOtro" << 0;
    QTest::newRow("the first itself: nothing") << QStringList{"Frmini1", "FrmBase"} << "Frmini1" << -1;
}

void TestFormularios::habilitarAnterior()
{
    QFETCH(QStringList, loaded);
    QFETCH(QString, window);
    QFETCH(int, changed);
    auto forms = loadForms(loaded);
    QWidget probe;
    probe.setObjectName(window);
    // The probe is never registered. Only its object name decides which loaded form is disabled.
    HabilitarAnterior(false, &probe);
    for (int i = 0; i < int(forms.size()); ++i)
        QCOMPARE(forms[i]->isEnabled(), i != changed);
    // Passing true undoes the disable, and every form must end up enabled, including in the rows
    // where nothing changed.
    HabilitarAnterior(true, &probe);
    for (const auto &f : forms)
        QVERIFY(f->isEnabled());
}

void TestFormularios::rehabilitarClearsVariable()
{
    auto forms = loadForms({"Frmini1", "FrmBase"});
    // Here the window is a registered form itself, unlike the probe above, so the form before it
    // ("FrmBase", index 1) is disabled.
    auto *conex = new QLabel;
    conex->setObjectName(QStringLiteral("FrmConex"));
    bv::registerForm(conex);
    HabilitarAnterior(false, conex);
    QVERIFY(!forms[1]->isEnabled());
    QLabel *variable = conex;
    // RehabilitarFormulario takes the pointer variable by reference. It re-enables the previous
    // form and sets the caller's variable to null, but it leaves the widget alive, so the test
    // deletes it.
    RehabilitarFormulario(variable);
    QVERIFY(variable == nullptr);
    QVERIFY(forms[1]->isEnabled());
    delete conex;
}

void TestFormularios::destroyedFormLeavesList()
{
    auto forms = loadForms({"A", "B"});
    // Registering a widget that is already on the list must not add a second entry, so the count
    // stays at 2.
    bv::registerForm(forms[0].get()); // once only
    QCOMPARE(bv::loadedForms().size(), 2);
    // Destroying "B" removes it from the loaded list without any explicit unregister call.
    forms.pop_back();
    QCOMPARE(bv::loadedForms(), QList<QWidget *>{forms[0].get()});
}

void TestFormularios::dressPictures()
{
    QWidget form;
    form.setObjectName(QStringLiteral("FrmAno"));
    // A button with a picture number and no picture of its own is dressed from the imgLbot2 list
    // with that number.
    auto *aceptar = new RiZodoz(QStringLiteral("Aceptar"), &form);
    aceptar->setIdImg(10);
    auto *propia = new VeZaviv2(QStringLiteral("Propia"), &form);
    // With icon type 1 the button keeps the picture it was given. Dressing does not replace it
    // with the numbered picture from the list.
    propia->setTipoIcon(1);
    propia->setIdImg(3);
    const QPixmap own = bv::IconStore::imgLbot(30);
    propia->setPicture(own);
    // A button with no picture number stays without a picture.
    auto *sinNumero = new VeZaviv2(QStringLiteral("Nada"), &form);
    auto *cabecera = new QLabel(&form);
    // A label whose DataField is a number is dressed with that list picture. An empty or
    // non-numeric DataField leaves the label without a picture.
    cabecera->setProperty("DataField", QStringLiteral("13"));
    auto *vacia = new QLabel(&form);
    vacia->setProperty("DataField", QString());
    auto *palabra = new QLabel(&form);
    palabra->setProperty("DataField", QStringLiteral("nombre"));

    VestirFormulario(&form);
    QCOMPARE(aceptar->picture().toImage(), bv::IconStore::imgLbot2(10).toImage());
    QCOMPARE(propia->picture().toImage(), own.toImage());
    QVERIFY(sinNumero->picture().isNull());
    QCOMPARE(cabecera->pixmap().toImage(), bv::IconStore::imgLbot2(13).toImage());
    QVERIFY(vacia->pixmap().isNull());
    QVERIFY(palabra->pixmap().isNull());
}

void TestFormularios::dressNumberBeyondListShowsNoPicture()
{
    // A picture number the list does not hold: that control goes without a picture, the
    // others are dressed and the form is shown.
    QWidget form;
    auto *b = new VeZaviv2(&form);
    // Both numbers lie past the end of the picture list. Dressing must skip them without failing,
    // so the later button is still dressed.
    b->setIdImg(bv::IconStore::ImgLbot2Count + 1);
    auto *fuera = new QLabel(&form);
    fuera->setProperty("DataField", QString::number(bv::IconStore::ImgLbot2Count + 5));
    auto *aceptar = new RiZodoz(QStringLiteral("Aceptar"), &form);
    aceptar->setIdImg(10);
    VestirFormulario(&form);
    QVERIFY(b->picture().isNull());
    QVERIFY(fuera->pixmap().isNull());
    QCOMPARE(aceptar->picture().toImage(), bv::IconStore::imgLbot2(10).toImage());
}

void TestFormularios::dressCentresUnlessLoginIsLast_data()
{
    QTest::addColumn<QString>("lastLoaded");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    const QRect area(100, 200, 600, 400);
    // The same rectangle that the test's area function returns. The rows' expected points are
    // worked from it: 100 + (600 - 200) / 2 = 300 and 200 + (400 - 100) / 2 = 350.
    Q_UNUSED(area);
    QTest::newRow("smaller than the area") << "FrmAno" << QSize(200, 100) << QPoint(300, 350);
    // A form larger than the area is still centred, so it overhangs on both sides: 100 + (600 -
    // 800) / 2 = 0 and 200 + (400 - 500) / 2 = 150.
    QTest::newRow("larger than the area") << "FrmAno" << QSize(800, 500) << QPoint(0, 150);
    // When the last loaded form is "FrmClave", dressing leaves the form where it was placed, at
    // (7, 9).
    QTest::newRow("login loaded last keeps its place") << "FrmClave" << QSize(200, 100) << QPoint(7, 9);
}

void TestFormularios::dressCentresUnlessLoginIsLast()
{
    QFETCH(QString, lastLoaded);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    bv::setDressingArea([](QWidget *) { return QRect(100, 200, 600, 400); });
    auto forms = loadForms({"Frmini1", lastLoaded});
    QWidget *form = forms.back().get();
    form->resize(size);
    // The starting point is set after resizing, so any change of position comes from
    // VestirFormulario alone.
    form->move(7, 9);
    VestirFormulario(form);
    QCOMPARE(form->pos(), expected);
    // With no area function set, dressing does not move the form at all.
    bv::setDressingArea(nullptr);
    form->move(7, 9);
    VestirFormulario(form);
    QCOMPARE(form->pos(), QPoint(7, 9));
}

void TestFormularios::dressMovesTheSubWindowOfAChild()
{
    QMdiArea mdi;
    mdi.resize(1000, 800);
    auto forms = loadForms({"Frmini1"});
    auto *form = new QWidget;
    form->setObjectName("FrmEmpresas");
    bv::registerForm(form);
    form->setFixedSize(400, 300);
    QMdiSubWindow *sub = mdi.addSubWindow(form);
    // The form is fixed at 400x300, so after adjustSize the sub-window's size is the form plus its
    // frame, and that size is used in the centring check below.
    sub->adjustSize();
    sub->move(5, 5);
    mdi.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));
    const QPoint inside = form->pos();
    QWidget *asked = nullptr;
    // The lambda records which widget the area is asked for. For a form inside an MDI area, that
    // must be its QMdiSubWindow.
    bv::setDressingArea([&asked](QWidget *w) {
        asked = w;
        return QRect(100, 50, 800, 700);
    });
    VestirFormulario(form);
    bv::setDressingArea(nullptr);
    QCOMPARE(asked, sub);
    QCOMPARE(form->pos(), inside);
    // The sub-window is centred in the area the function returns, while the form keeps its offset
    // inside the frame.
    QCOMPARE(sub->pos(), QPoint(100 + (800 - sub->width()) / 2, 50 + (700 - sub->height()) / 2));
    delete sub;
}

void TestFormularios::descargarUnloadsLastFirst()
{
    QStringList order;
    for (const char *n : {"Frmini1", "FrmBase", "FrmConex"}) {
        auto *w = new QWidget;
        w->setObjectName(QLatin1String(n));
        // The destroyed signal records the order in which forms are deleted. Deletion may be
        // deferred, hence the QTRY_COMPARE below.
        QObject::connect(w, &QObject::destroyed, [&order, n] { order << QLatin1String(n); });
        bv::registerForm(w);
        w->show();
    }
    DescargarFormularios();
    QVERIFY(bv::loadedForms().isEmpty());
    QTRY_COMPARE(order.size(), 3);
    // Forms are unloaded in reverse order of loading, so the last loaded form goes first.
    QCOMPARE(order, (QStringList{"FrmConex", "FrmBase", "Frmini1"}));
}

void TestFormularios::descargarKeepsTheWindowOfADialogOnTheStack_data()
{
    QTest::addColumn<bool>("registrado");
    QTest::addColumn<bool>("hija");
    // Rows: a registered parentless dialog; a registered dialog parented by the main form; an
    // unregistered dialog parented by the main form.
    QTest::newRow("a loaded dialog of its own") << true << false;
    QTest::newRow("a loaded form of the window") << true << true;
    QTest::newRow("a question of the window") << false << true;
}

void TestFormularios::descargarKeepsTheWindowOfADialogOnTheStack()
{
    // A dialog shown modally from the stack is ended (its exec returns), never deleted from
    // under its owner. The window that parents it is hidden, and deleted only once the owner
    // has released the dialog: deleting it first would delete the dialog under it.
    QFETCH(bool, registrado);
    QFETCH(bool, hija);
    auto *principal = new QWidget;
    principal->setObjectName(QStringLiteral("Frmini1"));
    QPointer<QWidget> guarda(principal);
    bv::registerForm(principal);
    principal->show();
    int resultado = -1;
    {
        QDialog dialogo(hija ? principal : nullptr);
        dialogo.setObjectName(QStringLiteral("FrmAno"));
        if (registrado)
            bv::registerForm(&dialogo);
        // The timer fires inside the dialog's exec loop. The flush of deferred deletes there
        // checks that the dialog survives while exec is still running.
        QTimer::singleShot(0, &dialogo, [] {
            DescargarFormularios();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        resultado = dialogo.exec();
        // After exec returns, a second flush must still leave the parent alive, because the dialog
        // on the stack has not been destroyed yet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (hija) {
            QVERIFY(guarda);
            QVERIFY(!principal->isVisible());
        }
    }
    // Unloading ends the dialog as rejected, in every row.
    QCOMPARE(resultado, int(QDialog::Rejected));
    QVERIFY(bv::loadedForms().isEmpty());
    // Once the dialog's scope has closed, the hidden parent is deleted at last, through a deferred
    // delete.
    QTRY_VERIFY(guarda.isNull());
}

void TestFormularios::progressOpenChangeClose()
{
    MensajeProgreso(true, QStringLiteral("ENVIANDO CORREO..."), false);
    Frmprogre *w = Frmprogre::current();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Progreso"));
    QCOMPARE(w->lblmensa->text(), QStringLiteral("ENVIANDO CORREO..."));
    MensajeProgreso(true, QStringLiteral("SEGUNDO"), false);
    // A second open while the window is up reuses the same window and only changes its label text.
    QCOMPARE(Frmprogre::current(), w);
    QCOMPARE(w->lblmensa->text(), QStringLiteral("SEGUNDO"));
    MensajeProgreso(true, QStringLiteral("TERCERO"), true);
    QCOMPARE(w->lblmensa->text(), QStringLiteral("TERCERO"));
    QPointer<Frmprogre> guard(w);
    // Closing clears the current window and deletes it later, so the QPointer is polled until it
    // turns null.
    MensajeProgreso(false, QString(), false);
    QVERIFY(!Frmprogre::current());
    QTRY_VERIFY(guard.isNull());
    // A fresh window the next time, with its label's design text.
    Frmprogre::instance()->Mensa(QString());
    QVERIFY(Frmprogre::current() != nullptr);
    Frmprogre::current()->Fin();
}

void TestFormularios::progressCloseWithoutOpenLeavesNothing()
{
    // Closing when nothing is open creates no window, hidden or shown, whatever text is passed.
    MensajeProgreso(false, QStringLiteral("texto"), false);
    QVERIFY(!Frmprogre::current());
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!(qobject_cast<Frmprogre *>(w) && w->isVisible()));
}

// Opened while a modal dialog waits for the operation, the window belongs to that dialog, so
// that a window manager stacks it above the dialog instead of hiding it beneath.
void TestFormularios::progressOverTheWaitingDialog()
{
    QDialog d;
    d.setWindowModality(Qt::ApplicationModal);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(QApplication::activeModalWidget(), &d);
    MensajeProgreso(true, QStringLiteral("ENVIANDO CORREO..."), false);
    Frmprogre *w = Frmprogre::current();
    QVERIFY(w && w->isVisible() && w->isWindow());
    QVERIFY(w->windowHandle());
    QCOMPARE(w->windowHandle()->transientParent(), d.windowHandle());
    QPointer<Frmprogre> guard(w);
    MensajeProgreso(false, QString(), false);
    QVERIFY(!Frmprogre::current());
    QTRY_VERIFY(guard.isNull());
}

void TestFormularios::toolbarButtonHoverAndClick()
{
    QWidget host;
    host.resize(300, 200);
    auto *b = new Bvbotbar7(&host);
    b->setGeometry(20, 20, 35, 32);
    b->setPicture(bv::IconStore::imgLbot(11));
    b->setPictureOver(bv::IconStore::imgLbot(13));
    // The cursor starts outside the button, so the first tick of the hover timer sees no hover and
    // stops the timer.
    QCursor::setPos(host.mapToGlobal(QPoint(250, 150)));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The first tick finds the mouse elsewhere: the timer stops, normal look.
    QTRY_VERIFY(!b->HoverTimer->isActive());
    QVERIFY(!b->showsHoverLook());

    QCursor::setPos(b->mapToGlobal(QPoint(10, 10)));
    // Both the real cursor and a synthetic move are set, because the hover look follows the cursor
    // position while the move starts the hover.
    QTest::mouseMove(b, QPoint(10, 10));
    QTRY_VERIFY(b->showsHoverLook());
    QVERIFY(b->isHovering());
    // Moving away restores the normal look, stops the timer and clears the hovering state.
    QCursor::setPos(host.mapToGlobal(QPoint(250, 150)));
    QTRY_VERIFY(!b->showsHoverLook());
    QVERIFY(!b->HoverTimer->isActive());
    QVERIFY(!b->isHovering());

    QSignalSpy clicks(b, &Bvbotbar7::clicked);
    // A click on any of the inner picture widgets is reported as the button's clicked signal, once
    // per click.
    QTest::mouseClick(b->ImgFondo, Qt::LeftButton, {}, QPoint(1, 1)); // the background counts
    QTest::mouseClick(b->ImgNor, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(clicks.count(), 2);
}

void TestFormularios::toolbarButtonResizeCentresPicture()
{
    Bvbotbar7 b;
    b.resize(35, 40);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QCOMPARE(b.ImgFondo->geometry(), QRect(0, 0, 35, 40));
    // The normal picture is centred vertically with integer division: 20 minus half its height.
    // The hover picture shares its geometry exactly.
    QCOMPARE(b.ImgNor->y(), 40 / 2 - b.ImgNor->height() / 2);
    QCOMPARE(b.ImgOver->geometry(), b.ImgNor->geometry());
}

void TestFormularios::toolbarButtonEnabledFlagAndProperties()
{
    QWidget host;
    auto *b = new Bvbotbar7(&host);
    b->resize(35, 32);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // A new button: Enabled false, and nothing of its own reads the flag.
    QVERIFY(!b->Enabled());
    QSignalSpy clicks(b, &Bvbotbar7::clicked);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicks.count(), 1);

    QVariantMap empty;
    b->WriteProperties(empty);
    // An unchanged button writes no entries, since only values that differ from the defaults are
    // stored.
    QVERIFY(empty.isEmpty()); // defaults are not stored

    QSignalSpy marks(b, &Bvbotbar7::propertyChanged);
    b->SetEnabled(true);
    b->setPicture(bv::IconStore::imgLbot(11));
    b->setPictureOver(bv::IconStore::imgLbot(13));
    // One propertyChanged mark for each of the three setters, in call order, each carrying the
    // property's name as its first argument.
    QCOMPARE(marks.count(), 3);
    QCOMPARE(marks.at(0).at(0).toString(), QStringLiteral("Enabled"));
    QVariantMap bag;
    b->WriteProperties(bag);
    // The keys come out in map order, which is alphabetical here.
    QCOMPARE(bag.keys(), (QStringList{"Enabled", "Picture", "PictureOver"}));

    QVariantMap lower;
    for (auto it = bag.cbegin(); it != bag.cend(); ++it)
        lower.insert(it.key().toLower(), it.value());
    Bvbotbar7 loaded;
    loaded.ReadProperties(lower);
    QVERIFY(loaded.Enabled());
    QCOMPARE(loaded.picture().toImage(), b->picture().toImage());
    QCOMPARE(loaded.ImgOver->pixmap().toImage(), b->pictureOver().toImage());
}

QTEST_MAIN(TestFormularios)
#include "tst_formularios.moc"
