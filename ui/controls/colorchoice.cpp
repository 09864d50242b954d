#include "colorchoice.h"

#include "conversion.h"
#include "frmsupermenu.h"

#include <QApplication>
#include <QColorDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>

#include <memory>

namespace {

QPointer<FrmSuperMenu> g_picker;

bool isMousePress(QEvent::Type t)
{
    return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick
        || t == QEvent::NonClientAreaMouseButtonPress || t == QEvent::NonClientAreaMouseButtonDblClick;
}

// Watches the owner window while the popup is open: a close request only hides the popup;
// a click anywhere in the window, a move, a resize, a hide or a change of activation closes
// it. Pointer movement and button releases pass.
class OwnerWatch : public QObject
{
public:
    OwnerWatch(QWidget *owner, FrmSuperMenu *popup) : m_owner(owner), m_popup(popup)
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_owner || !m_popup || !m_popup->isVisible() || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        const QEvent::Type t = event->type();
        if (w == m_owner) {
            switch (t) {
            case QEvent::Close:
                m_popup->hide();
                event->ignore();
                return true; // the window stays open
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Hide:
            case QEvent::WindowDeactivate:
            case QEvent::WindowStateChange:
                m_popup->hide();
                return false;
            default:
                break;
            }
        }
        if (isMousePress(t) && (w == m_owner || m_owner->isAncestorOf(w)))
            m_popup->hide();
        return false;
    }

private:
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_popup; // may be part way through its destructor when a hide comes here
};

// Watches the widget that has the keyboard focus: arrows, Enter and Esc go to the popup and
// the widget sees no key press while it is open; losing the focus closes the popup.
class FocusWatch : public QObject
{
public:
    FocusWatch(QWidget *focus, FrmSuperMenu *popup) : m_focus(focus), m_popup(popup)
    {
        focus->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A popup part way through its destructor is no longer a FrmSuperMenu: the cast
        // then gives null and the event passes.
        auto *popup = qobject_cast<FrmSuperMenu *>(m_popup.data());
        if (watched != m_focus || !popup || !popup->isVisible())
            return false;
        switch (event->type()) {
        case QEvent::FocusOut:
            popup->hide();
            return false;
        case QEvent::ShortcutOverride:
            event->accept(); // no shortcut fires: the key comes here as a key press
            return true;
        case QEvent::KeyPress:
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Down: popup->SelectIndex(1); break;
            case Qt::Key_Up: popup->SelectIndex(-1); break;
            case Qt::Key_Return:
            case Qt::Key_Enter: popup->Acept(); break;
            case Qt::Key_Escape: popup->hide(); break;
            default: break;
            }
            return true;
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_focus;
    QPointer<QWidget> m_popup;
};

// Runs the program's events until the popup hides. The watchers are removed when this returns,
// whatever happened meanwhile, the one installed last first.
void EsperarSeleccion(QWidget *owner, FrmSuperMenu *popup)
{
    QPointer<FrmSuperMenu> guard(popup);
    std::unique_ptr<OwnerWatch> ownerWatch;
    std::unique_ptr<FocusWatch> focusWatch;
    if (owner)
        ownerWatch = std::make_unique<OwnerWatch>(owner->window(), popup);
    if (QWidget *focus = QApplication::focusWidget())
        focusWatch = std::make_unique<FocusWatch>(focus, popup);

    QEventLoop loop;
    QObject::connect(popup, &FrmSuperMenu::hidden, &loop, &QEventLoop::quit);
    QObject::connect(popup, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (guard && guard->isVisible())
        loop.exec();
    focusWatch.reset();
    ownerWatch.reset();
}

} // namespace

qint32 ElegirColor(QWidget *hwndOwner, int x, int y)
{
    if (g_picker)
        return -1; // a picker is already open
    auto *popup = new FrmSuperMenu(hwndOwner);
    QPointer<FrmSuperMenu> guard(popup);
    g_picker = popup;
    popup->ShowPopMenu(FrmSuperMenu::Colours, hwndOwner, x, y);
    EsperarSeleccion(hwndOwner, popup);
    if (!guard) { // the owner went away meanwhile
        g_picker = nullptr;
        return -1;
    }
    const bool more = popup->MoreColor;
    const qint32 picked = popup->ResultColor;
    delete popup;
    g_picker = nullptr;
    return more ? MostrarDialogoColor(hwndOwner) : picked;
}

qint32 MostrarDialogoColor(QWidget *hwndOwner)
{
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, Qt::black);
    QColorDialog dialog(hwndOwner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    const bool ok = dialog.exec() == QDialog::Accepted;
    const QColor chosen = dialog.selectedColor();
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, Qt::black);
    return ok && chosen.isValid() ? qint32(bv::toOle(chosen)) : -1;
}
