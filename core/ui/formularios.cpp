#include "formularios.h"

#include "bverror.h"
#include "controles.h"
#include "iconstore.h"

#include <QDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

namespace {

QList<QPointer<QWidget>> &forms()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

std::function<QRect(QWidget *)> &area()
{
    static std::function<QRect(QWidget *)> a;
    return a;
}

void prune()
{
    forms().removeIf([](const QPointer<QWidget> &w) { return w.isNull(); });
}

// The picture of that number in the dialogs' list; none for a number the list does not hold
// (the control is shown without a picture).
QPixmap listPicture(int number)
{
    if (number < 1 || number > bv::IconStore::ImgLbot2Count)
        return {};
    return bv::IconStore::imgLbot2(number);
}

} // namespace

namespace bv {

void registerForm(QWidget *form)
{
    if (!form)
        return;
    prune();
    for (const auto &w : forms())
        if (w == form)
            return;
    forms().append(form);
}

void unregisterForm(QWidget *form)
{
    forms().removeIf([form](const QPointer<QWidget> &w) { return w.isNull() || w == form; });
}

QList<QWidget *> loadedForms()
{
    prune();
    QList<QWidget *> out;
    for (const auto &w : forms())
        out << w.data();
    return out;
}

void setDressingArea(std::function<QRect(QWidget *)> a)
{
    area() = std::move(a);
}

} // namespace bv

void HabilitarAnterior(bool enabled, QWidget *window)
{
    const QList<QWidget *> list = bv::loadedForms();
    if (list.size() <= 1 || !window)
        return;
    int target = 0;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i)->objectName() == window->objectName()) {
            if (i == 0)
                return; // nothing was loaded before it
            target = i - 1;
            break;
        }
    }
    list.at(target)->setEnabled(enabled);
}

void VestirFormulario(QWidget *form)
{
    if (!form)
        return;
    const QList<QWidget *> children = form->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (auto *button = qobject_cast<bv::PictureButton *>(child)) {
            if (button->tipoIcon() == 0 && button->idImg() != 0)
                button->setPicture(listPicture(button->idImg()));
        } else if (auto *label = qobject_cast<QLabel *>(child)) {
            const QVariant field = label->property("DataField");
            if (!field.isValid())
                continue;
            bool ok = false;
            const int number = field.toString().trimmed().toInt(&ok);
            if (ok && number != 0)
                label->setPixmap(listPicture(number));
        }
    }
    const QList<QWidget *> list = bv::loadedForms();
    if (!list.isEmpty() && list.last()->objectName() == QLatin1String("FrmClave"))
        return;
    if (!area())
        return;
    // A child window of an MDI frame moves with its sub-window, not inside it.
    QWidget *frame = form;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()); sub && sub->widget() == form)
        frame = sub;
    const QRect a = area()(frame);
    if (!a.isValid())
        return;
    frame->move(a.x() + (a.width() - frame->width()) / 2, a.y() + (a.height() - frame->height()) / 2);
}

void DescargarFormularios()
{
    static bool running = false;
    if (running)
        return;
    running = true;
    const QList<QWidget *> list = bv::loadedForms();
    for (int i = list.size() - 1; i >= 0; --i) {
        QWidget *w = list.at(i);
        bv::unregisterForm(w);
        // A dialog waiting in its own event loop belongs to the code that opened it (often on
        // the stack): it is ended, and its owner releases it.
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->isModal()) {
            d->reject();
            continue;
        }
        w->hide();
        w->deleteLater();
    }
    running = false;
}
