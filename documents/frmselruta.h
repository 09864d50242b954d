#pragma once
// The one-line rename dialog: shows the document's name without its extension, and on Enter
// renames the file, keeping the extension. The caller sets Opcion (1), MiRuta and MiFic, shows
// it modally and reads Correcto (0 nothing, 1 renamed or left with Esc, 10 failed) and
// NuevoFic.

#include <QDialog>

class txtLetras2;

class frmSelRuta : public QDialog
{
    Q_OBJECT
public:
    explicit frmSelRuta(QWidget *parent = nullptr);

    QString MiRuta;
    QString MiFic;
    int Opcion = 0;
    int Correcto = 0;
    QString NuevoFic;

    txtLetras2 *txtCarpeta;

    // The load: caption, position under the browser and the name without its extension.
    // Called by showEvent; tests may call it once the inputs are set.
    void cargar();
    bool MantenerExtension(int modo);
    int RenombrarFichero(const QString &carpeta, const QString &viejo, const QString &nuevo);

    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void intro();
    QString m_extension;
    bool m_cargado = false;
};
