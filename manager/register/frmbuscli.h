#pragma once
// "Especificación del cliente a buscar": the client search box of the launcher's client-card
// entry. Shown modally; the caller reads Tcli (the chosen tax identifier) and Txtndir (the
// address number), and the window's Tag ("0" after "&Salir").

#include <QDialog>

class QLabel;
class RiZodoz;
class txtLetras;
class txtNum;

class FrmBusCli : public QDialog
{
    Q_OBJECT

public:
    explicit FrmBusCli(QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *Label2;
    txtLetras *Tcli;
    txtNum *Txtndir;
    RiZodoz *Cmdaceptar;
    RiZodoz *Cmdsal;
    // The chosen client's full name after a search, "0" after "&Salir".
    QString Tag;

    // Enter in Tcli and "&Aceptar": the search.
    void Buscar();
    // "&Salir" and Esc.
    void Salir();

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_dressed = false;
};
