#include "formularios.h"

#include "bverror.h"
#include "controles.h"
#include "iconstore.h"

#include <QDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <memory>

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

namespace {

// Whether the dialog belongs to the form: a child of it at any depth, across windows.
bool dentroDe(const QObject *forma, const QObject *dialogo)
{
    for (const QObject *o = dialogo ? dialogo->parent() : nullptr; o; o = o->parent())
        if (o == forma)
            return true;
    return false;
}

// Deletes the form later, once none of the given dialogs inside it exists any more.
void borrarTrasDialogos(QWidget *w, const QList<QPointer<QDialog>> &dialogos)
{
    QList<QPointer<QDialog>> dentro;
    for (const QPointer<QDialog> &d : dialogos)
        if (d && dentroDe(w, d) && !dentro.contains(d))
            dentro << d;
    if (dentro.isEmpty()) {
        w->deleteLater();
        return;
    }
    QPointer<QWidget> forma(w);
    auto quedan = std::make_shared<int>(int(dentro.size()));
    for (const QPointer<QDialog> &d : dentro)
        QObject::connect(d, &QObject::destroyed, [forma, quedan] {
            if (--*quedan == 0 && forma)
                forma->deleteLater();
        });
}

} // namespace

void DescargarFormularios()
{
    static bool running = false;
    if (running)
        return;
    running = true;
    const QList<QWidget *> list = bv::loadedForms();
    // A dialog waiting in its own event loop belongs to the code that opened it (often on the
    // stack): it is ended, and its owner releases it. A form that holds such a dialog is hidden
    // at once and deleted once the dialog is gone, never with it still on its owner's stack.
    QList<QPointer<QDialog>> enCurso;
    for (QWidget *w : list) {
        for (QDialog *d : w->findChildren<QDialog *>())
            if (d->isVisible() && d->isModal())
                enCurso << d;
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->isModal() && !enCurso.contains(d))
            enCurso << d;
    }
    for (int i = list.size() - 1; i >= 0; --i) {
        QWidget *w = list.at(i);
        bv::unregisterForm(w);
        if (auto *d = qobject_cast<QDialog *>(w); d && enCurso.contains(d)) {
            d->reject();
            continue;
        }
        for (const QPointer<QDialog> &d : enCurso)
            if (d && dentroDe(w, d))
                d->reject();
        w->hide();
        borrarTrasDialogos(w, enCurso);
    }
    running = false;
}
