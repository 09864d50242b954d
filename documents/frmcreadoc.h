#pragma once
// "Nuevo documento": asks for the kind and the name of a new document and copies the kind's
// template (PlantillasDoc/Plantilla.<kind> of the store) into the folder Ruta. Tag: "ESC" when
// the user left, "ERROR" when no template was copied, else the new file's name.

#include <QDialog>

class QGroupBox;
class QLabel;
class QRadioButton;
class VeZaviv2;
class txtLetras2;

class frmCreaDoc : public QDialog
{
    Q_OBJECT
public:
    explicit frmCreaDoc(QWidget *parent = nullptr);

    QString Ruta;
    QString Tag = QStringLiteral("ESC");

    QLabel *LblTit;
    QGroupBox *Frame1;
    QRadioButton *Documento[7];
    QLabel *Label1;  // "Documentos de Microsoft"
    QLabel *Label2;  // "Documentos de OpenOffice.Org"
    QLabel *LblCarpeta;
    txtLetras2 *txtNomFic;
    VeZaviv2 *Cmdcrear;
    VeZaviv2 *Cmdsalir;

    // The folder of the templates.
    static QString carpetaPlantillas();
    // The load (once, at the first show; tests may call it after setting Ruta).
    void cargar();
    void HabilitarPlantillas();
    bool NoExisteFichero(const QString &carpeta, const QString &nombre);
    bool CrearDesdePlantilla(const QString &nombre);
    void TeclaCrear(int tecla);
    // The kind of the chosen button.
    QString tipoElegido() const;

    void Cmdcrear_Click();
    void Cmdsalir_Click();
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void tipoConFoco(int indice);
    bool m_cargado = false;
};
