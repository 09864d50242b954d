#pragma once
// "Lista de Servidores": the SQL Server instances found on the network and this computer's
// embedded instances; the choice is written into the caller's server field.

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
namespace bv {
class PictureButton;
}

class FrmLisServ : public QDialog
{
    Q_OBJECT

public:
    // Manager: the settings dialog's list. Herramientas: the database tools' variant.
    enum class Variante { Gestor, Herramientas };

    // `destino` is the server field that receives the chosen name.
    explicit FrmLisServ(QLineEdit *destino, Variante variante = Variante::Gestor,
                        QWidget *parent = nullptr);

    QLabel *Label1;
    QListWidget *List1;
    QLabel *Lblmen;
    bv::PictureButton *cmdAceptar;
    bv::PictureButton *Cmdsalir;

    Variante variante() const { return m_variante; }

    // Instances answering the SQL Server Browser query, then this computer's embedded
    // instances (folders of <fixed folder>/sql) not already listed.
    static QStringList servidoresDisponibles();

    // Shows the list modally for `destino` and puts the focus back in it afterwards.
    static void mostrar(QLineEdit *destino, Variante variante = Variante::Gestor,
                        QWidget *parent = nullptr);

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void llenar();
    void elegir();
    void cancelar();

    QPointer<QLineEdit> m_destino;
    Variante m_variante;
    bool m_porLlenar = true;
    bool m_llenando = false;
};
