/*
 * Horizontal toolbar whose tool buttons are kept in a map by index. A trailing stretch keeps the
 * buttons packed to the left, and each click is re-emitted as clicked(index).
 */
#include "dovode.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

DovodeBar::DovodeBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Dovode"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(4, 2, 4, 2);
    lay->setSpacing(2);
    // The stretch stays last, because addButton inserts every button just before it.
    lay->addStretch();
}

QToolButton *DovodeBar::addButton(int index, const QString &caption, const QString &tip)
{
    auto *b = new QToolButton(this);
    b->setObjectName(QStringLiteral("Dovode_%1").arg(index));
    b->setText(caption);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setMinimumWidth(64);
    // SP_CustomBase marks that there is no standard picture, so buttons at other indices get no
    // icon.
    QStyle::StandardPixmap sp = QStyle::SP_CustomBase;
    switch (index) {
    case Anadir: sp = QStyle::SP_FileDialogNewFolder; break;
    case Modificar: sp = QStyle::SP_FileDialogDetailedView; break;
    case Borrar: sp = QStyle::SP_TrashIcon; break;
    case Filtrar: sp = QStyle::SP_FileDialogContentsView; break;
    case Actualizar: sp = QStyle::SP_BrowserReload; break;
    case Cargar: sp = QStyle::SP_ArrowDown; break;
    case Grabar: sp = QStyle::SP_DialogSaveButton; break;
    case Salir: sp = QStyle::SP_DialogCloseButton; break;
    default: break;
    }
    if (sp != QStyle::SP_CustomBase)
        b->setIcon(style()->standardIcon(sp));
    b->setIconSize(QSize(24, 24));
    auto *lay = static_cast<QHBoxLayout *>(layout());
    lay->insertWidget(lay->count() - 1, b);
    m_buttons.insert(index, b);
    // The index is captured by value, so each button reports its own index.
    connect(b, &QToolButton::clicked, this, [this, index] { emit clicked(index); });
    return b;
}

void DovodeBar::EnableButton(int index, bool enabled)
{
    // For an unknown index, value() yields null and nothing happens. In the same case
    // isButtonEnabled returns false and clickButton does nothing.
    if (QToolButton *b = m_buttons.value(index))
        b->setEnabled(enabled);
}

bool DovodeBar::isButtonEnabled(int index) const
{
    QToolButton *b = m_buttons.value(index);
    return b && b->isEnabled();
}

void DovodeBar::clickButton(int index)
{
    if (QToolButton *b = m_buttons.value(index); b && b->isEnabled())
        b->click();
}
