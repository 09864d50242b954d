#pragma once
// "Selección de Ficheros": the import picker. The user picks a starting place (or a folder on
// the network), a folder and one or more files, then copy or move; the caller does the work
// with the chosen names of ListView1 and the folder carpetaOrigen().

#include <QDialog>
#include <QListWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QTreeWidget;
class VeZaviv2;

// The folder list: the folders from the root down to the current one, then its subfolders;
// a double click or Enter opens one (and signals the change).
class ListaCarpetasDir : public QListWidget
{
    Q_OBJECT
public:
    explicit ListaCarpetasDir(QWidget *parent = nullptr);
    QString path() const { return m_path; }
    // False (nothing changes) when the folder cannot be read.
    bool setPath(const QString &carpeta);
    void refrescar();

signals:
    void cambiado();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void abrir(QListWidgetItem *item);
    QString m_path;
};

class FrmselFic : public QDialog
{
    Q_OBJECT
public:
    explicit FrmselFic(QWidget *parent = nullptr);

    bool Copiar = false;
    bool Mover = false;
    QString TreeActivo;

    QLabel *LblTit;
    QLabel *LblDocu;
    QLabel *Lbldes;
    QGroupBox *Frame1;  // "Carpetas"
    QComboBox *CmbI;
    ListaCarpetasDir *Dir1;
    QGroupBox *Frame2;  // "Ficheros"
    QTreeWidget *ListView1;
    QLabel *LblCarpeta;
    VeZaviv2 *Cmdtras;
    VeZaviv2 *cmdMover;
    VeZaviv2 *Cmdsalir;

    // The folder whose files are listed.
    QString carpetaOrigen() const { return Dir1->path(); }
    // Names of the selected files, in list order.
    QStringList ficherosElegidos() const;

    // The load (once, at the first show; tests may call it after setting TreeActivo).
    void cargar();
    void ElegirUnidad();
    void ListarFicheros();
    static int IconoFichero(const QString &nombre);
    bool HayFicheroElegido();
    void CargarUnidades();

    void Cmdtras_Click();
    void cmdMover_Click();
    void Cmdsalir_Click();
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_cargado = false;
};
