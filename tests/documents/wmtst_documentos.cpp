// The document manager's dialogs under a window manager, as on a desktop: the title the
// window manager shows for the rename window. A screenshot of the screen goes to the
// screenshots folder.

#include "capturas.h"
#include "controles.h"
#include "escritorio.h"
#include "frmselruta.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTimer>
#include <QtTest>

namespace {

// A text property of a window as the X server holds it (xprop), empty when it has none.
QString propiedad(QWidget *w, const char *nombre)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()), QString::fromLatin1(nombre)});
    if (!p.waitForFinished(5000))
        return {};
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    const qsizetype eq = out.indexOf(QLatin1String(" = \""));
    return eq < 0 ? QString() : out.mid(eq + 4).chopped(1);
}

} // namespace

class WmtstDocumentos : public QObject
{
    Q_OBJECT

private slots:
    void tituloDelRenombrado()
    {
        QMdiArea fondo;
        fondo.resize(900, 600);
        auto *hijo = new QWidget;
        fondo.addSubWindow(hijo)->resize(600, 400);
        fondo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fondo));
        frmSelRuta r(hijo);
        r.Opcion = 1;
        r.MiRuta = QDir::tempPath();
        r.MiFic = QStringLiteral("Circular IVA 2024.pdf");
        QString visto, nombre;
        QTimer::singleShot(0, this, [&] {
            QVERIFY(bv::test::esperarEnUso(&r));
            QTest::qWait(300);
            nombre = propiedad(&r, "_NET_WM_NAME");
            visto = propiedad(&r, "_NET_WM_VISIBLE_NAME");
            if (visto.isEmpty())
                visto = nombre;
            QVERIFY(bv::test::saveScreen("wm_documentos_renombrar"));
            r.reject();
        });
        r.exec();
        QCOMPARE(nombre, QStringLiteral("Teclee el nuevo nombre del fichero"));
        QCOMPARE(visto, QStringLiteral("Teclee el nuevo nombre del fichero"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    WmtstDocumentos t;
    return bv::test::ejecutarConPreguntas(t, argc, argv);
}
#include "wmtst_documentos.moc"
