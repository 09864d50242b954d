#pragma once
// The register window's toolbar: standard buttons (add, modify, delete, filter, save, exit)
// and extra captioned buttons, each known by its index; clicked(index) for each click, and
// buttons switched on and off by index.

#include <QMap>
#include <QWidget>

class QToolButton;

class DovodeBar : public QWidget
{
    Q_OBJECT

public:
    // Indices of the buttons.
    enum : int { Anadir = 2, Modificar = 3, Borrar = 4, Filtrar = 8, Actualizar = 12, Cargar = 13, Grabar = 16,
                 Salir = 18 };

    explicit DovodeBar(QWidget *parent = nullptr);

    // Adds a button at an index (its picture: a standard one for the standard buttons).
    QToolButton *addButton(int index, const QString &caption, const QString &tip);
    void EnableButton(int index, bool enabled);
    bool isButtonEnabled(int index) const;
    QToolButton *button(int index) const { return m_buttons.value(index); }
    // Clicks a button as the user would (nothing when it is off).
    void clickButton(int index);

signals:
    void clicked(int index);

private:
    QMap<int, QToolButton *> m_buttons;
};
