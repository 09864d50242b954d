/*
 * Shared helpers for the document manager's dialogs. A modal runner either calls exec() or hands
 * the shown dialog to a hook kept in a function-local static. A placer centres a dialog over the
 * loaded form named Frmini1, matched case-insensitively among bv::loadedForms(). A reader returns
 * the browser's folder label, and builders create, name, style and place title bands, group
 * frames, labels and picture buttons as children of the given parent.
 */
#include "dialogosdoc.h"

#include "controles.h"
#include "conversion.h"
#include "formularios.h"
#include "iconstore.h"

#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace bv::docs {

namespace {
// A function-local static, so the hook exists before its first use. It stays empty until
// setEjecutorModal, and an empty hook means exec().
std::function<void(QDialog &)> &ejecutor()
{
    static std::function<void(QDialog &)> e;
    return e;
}

// Linear search over the loaded forms: the first case-insensitive match of the object name wins,
// and nullptr means none is loaded.
QWidget *formulario(const QString &nombre)
{
    for (QWidget *w : bv::loadedForms())
        if (w->objectName().compare(nombre, Qt::CaseInsensitive) == 0) return w;
    return nullptr;
}

const QColor kAzul = QColor(0x24, 0x4B, 0x96);
} // namespace

void ejecutarModal(QDialog &dialogo)
{
    // With a hook the dialog is made modal and shown but gets no local event loop, so the hook has
    // to close it itself. A dialog still visible after the hook returns is hidden.
    if (ejecutor()) {
        dialogo.setModal(true);
        dialogo.show();
        ejecutor()(dialogo);
        if (dialogo.isVisible()) dialogo.hide();
        return;
    }
    dialogo.exec();
}

void setEjecutorModal(std::function<void(QDialog &)> e)
{
    // Passing an empty function brings back plain exec().
    ejecutor() = std::move(e);
}

void centrarSobreMarco(QWidget *dialogo)
{
    // Frmini1 is skipped when the dialog is Frmini1 itself. The fallback is the dialog's screen,
    // then the primary one, and with neither the dialog is not moved.
    QWidget *marco = formulario(QStringLiteral("Frmini1"));
    QRect area;
    if (marco && marco != dialogo)
        area = marco->frameGeometry();
    else if (QScreen *s = dialogo->screen() ? dialogo->screen() : QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    else
        return;
    // Takes the larger of frame size and widget size in each dimension, so a dialog whose frame
    // geometry is not yet larger than its size is still measured whole.
    const QSize f = dialogo->frameGeometry().size().expandedTo(dialogo->size());
    // Example: an area at left 0 that is 1000 wide and a dialog 400 wide give x = 300 -
    // twips(100).
    int x = area.left() + (area.width() - f.width()) / 2 - bv::twips(100);
    int y = area.top() + (area.height() - f.height()) / 2 - bv::twips(350);
    // Clamped so the top-left corner never lies above or left of the area; the right or bottom
    // edge can still overhang.
    dialogo->move(std::max(area.left(), x), std::max(area.top(), y));
}

QString CarpetaDelNavegador()
{
    // Empty when no form named frmDocumentos is loaded or it has no label LblCarpeta; otherwise
    // the label's whole text is returned as it stands.
    QWidget *nav = formulario(QStringLiteral("frmDocumentos"));
    if (!nav) return {};
    auto *l = nav->findChild<QLabel *>(QStringLiteral("LblCarpeta"));
    return l ? l->text() : QString();
}

QLabel *bandaTitulo(QWidget *padre, const char *nombre, const QString &texto, const QRect &r)
{
    auto *l = new QLabel(texto, padre);
    l->setObjectName(QString::fromLatin1(nombre));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(12);
    f.setBold(true);
    l->setFont(f);
    l->setIndent(10);
    l->setAutoFillBackground(true);
    l->setStyleSheet(QStringLiteral("QLabel { color: white; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                                    " stop:0 #1e50aa, stop:1 #8cb4eb); }"));
    l->setGeometry(r);
    return l;
}

QGroupBox *marcoDatos(QWidget *padre, const char *nombre, const QString &texto, const QRect &r)
{
    auto *g = new QGroupBox(texto, padre);
    g->setObjectName(QString::fromLatin1(nombre));
    g->setGeometry(r);
    // The frame's title takes kAzul's colour.
    g->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: %1; border: 1px solid #c8c8c8;"
                                    " margin-top: 8px; } QGroupBox::title { subcontrol-origin: margin;"
                                    " left: 8px; padding: 0 2px; }")
                         .arg(kAzul.name()));
    return g;
}

QLabel *etiqueta(QWidget *padre, const QString &texto, const QRect &r, const char *nombre)
{
    auto *l = new QLabel(texto, padre);
    if (nombre) l->setObjectName(QString::fromLatin1(nombre));
    l->setGeometry(r);
    return l;
}

VeZaviv2 *botonDialogo(QWidget *padre, const char *nombre, const QString &texto, const QRect &r, int idImg)
{
    auto *b = new VeZaviv2(texto, padre);
    b->setObjectName(QString::fromLatin1(nombre));
    // idImg goes to IconStore's list unchecked.
    b->setPicture(bv::IconStore::imgLbot2(idImg));
    b->setGeometry(r);
    return b;
}

} // namespace bv::docs
