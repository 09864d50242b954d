#pragma once
// "Selección Apartado": a small dialog of the document manager that chooses an application, a
// company and a NIF and makes them the session's company and client; and the two routines that
// build a document manager command line and start the program with it. Nothing in the suite
// opens the dialog.

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class FrmAbreDoc : public QDialog
{
    Q_OBJECT

public:
    explicit FrmAbreDoc(QWidget *parent = nullptr);
    ~FrmAbreDoc() override;

    // True after "Aceptar".
    bool Aceptar = false;
    // The NIF of the company last found (DocState's company at load).
    QString NifEmpresaElegida;

    void CmbApli_Click();
    void TxtEmp_Intro();
    void Cmdaceptar_Click();

    QLabel *Lbltit;
    QGroupBox *Frame1;
    QLabel *LblApli;
    QComboBox *CmbApli;
    QLabel *LblEmp;
    QLineEdit *TxtEmp;
    QLabel *LblRegimen;
    QLineEdit *txtRegimen;
    QLabel *LblNif;
    QLineEdit *TxtNif;
    QPushButton *Cmdaceptar;
    QPushButton *Cmdsal;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
};

// A document manager command line: the program folder's "datos" folder, the client NIF and
// name, the application's letter (upper case), the company NIF and name, the number, the
// company and client codes (trimmed), the year, "S" or "N" for the general-only flag, and the
// current user (DocState.CodUsu). A ";" inside a field would shift the others: it becomes ",".
QString ParametrosGestionDoc(const QString &nifCliente, const QString &nomCliente,
                             const QString &aplicacion, const QString &nifEmpresa,
                             const QString &nomEmpresa, long numero, const QString &codEmpresa,
                             const QString &codCliente, const QString &ano, bool soloGenerales);

// Starts vudav of the program folder with the line as its argument, not waiting; without it,
// "No tiene la aplicación de gestión de documentos." / "Póngase en contacto con su
// distribuidor. ". False when nothing was started.
bool LanzaGestionDoc(const QString &parametro);
