#pragma once
// Application, company and client selection of the document manager: the statements of each
// application letter, the access check on the main database's permissions, the company and
// client pickers and the session update that rebuilds the document folders.
//
// The browser window (frmDocumentos) drives it through ControlesSeleccion: it fills the
// struct with its controls and its two actions and calls the event routines below
// (CmbApli_Click, CmbApli_KeyPress, TxtEmp_Intro, lblCli_Click, ElegirCliente). The launcher
// dialog FrmAbreDoc uses the same statements and routines.

#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QWidget;

// The two digits of the current year that name the payroll and income-tax databases (from the
// clock).
QString AnoCorto();

// "(q.dir_ape1 + ' ' + q.dir_ape2 + ' ' + q.dir_nom)" [+ " As " + alias]; q is `cualificador`,
// else "direccio" for payroll (N) and "dircon" for the other letters.
QString CamNomDir(const QString &nombreSalida, const QString &cualificador, const QString &apli);
// The join of a data table with its address table (kind "E": companies).
QString DameInnerDireccio(const QString &tipo, const QString &cualificador, const QString &apli);

// Whether the suite program 1 (BvOsi), 2 (BvFac), 3 (BvNom), 4 (BvRen) or 5 (BvCon) is
// installed: its folder exists in the program folder (any other number: the folder itself).
bool MiraP(int prog);

// A company code as the statements take it: digits only (blanks around it ignored). Empty
// when the text is no code.
QString CodigoNumerico(const QString &codigo);
// The code as each letter shows and stores it: payroll pads a number above 0 to 3 digits
// ("7" -> "007"), invoicing, accounting and modules take its integer value ("007" -> "7"),
// income tax keeps it. Texts that are no number are returned as they are.
QString NormalizarCodigo(const QString &codigo, const QString &letra);

// The company statements. `codigo` empty: the picker's list; otherwise the lookup of that
// code (digits). `abreDoc`: the launcher dialog's variant (invoicing names from emp_nom).
// Every value is quoted; the code is written as a number (payroll: its padded text).
QString SqlEmpresas(const QString &letra, const QString &regimen, const QString &usuario,
                    const QString &codigo, bool abreDoc = false);
// The connection the company statements of a letter run on (payroll and invoicing: the
// application's main database, the others: the company database).
QString CadenaEmpresas(const QString &letra);
// The client picker's statement for the company code (digits) of a letter.
QString SqlClientes(const QString &letra, const QString &regimen, const QString &codigo);
// The access query: a denial row of permisos for the company, user and letter (payroll: also
// the regime).
QString SqlAcceso(const QString &memp, const QString &usuario, const QString &apli,
                  const QString &regimen);
// The main database (Brivane) on DocState's server and login: the permissions live there.
QString CadenaPermisos();

// True for the administrator ("001") or when permisos holds no denial for the company (its
// code as stored: see NormalizarCodigo); otherwise "No tiene acceso a la empresa: <code>" and
// False. Database errors reach the caller.
bool TieneAcceso(const QString &memp, const QString &apli, const QString &regimen);

// Shows the picker FElegir over the frame with the statement; the chosen row's first column
// goes to the target's text, the second to its "Tag" (cancelled: empty text).
void SacaEle(const QString &sql, QObject *txt, const QString &nCnx, int orden,
             const QString &texCrea, const QString &cabe, const QString &alinea,
             const QString &sigCrear);

// The company lookup of the code box: the picker first when it holds nothing or "0". Returns
// the code found (the box's Tag gets the name, `nifElegida` the NIF), or empty. A code that is
// no number counts as not found. `avisar`: "No existe la empresa" (and the box emptied) when
// nothing is found; the launcher dialog passes false and keeps the box.
QString BuscarEmpresa(QLineEdit *txt, const QString &letra, const QString &regimen,
                      QString &nifElegida, bool abreDoc = false, bool avisar = true);

// DocState's company := `nifEmpresa`, client := `nifCliente`, SoloGenerales False, then the
// folders are rebuilt. All or nothing: a NIF that cannot name a folder, or a folder that cannot
// be made, is told in the message box and leaves DocState as it was (False).
bool ActualizarSesion(const QString &nifEmpresa, const QString &nifCliente);

// The browser window's controls that the selection drives, and its actions.
struct ControlesSeleccion
{
    QWidget *form = nullptr;  // section of the translated texts
    QComboBox *CmbApli = nullptr;
    QLabel *LblRegimen = nullptr;
    QLineEdit *txtRegimen = nullptr;
    QLineEdit *TxtEmp = nullptr;
    QLabel *LblTitemp = nullptr;
    QLabel *LblEmp = nullptr;
    QLabel *Lbldes = nullptr;
    QWidget *PicCli = nullptr;
    QLabel *lblCli = nullptr;
    QLineEdit *txtNifCli = nullptr;
    QString *NifEmpresaElegida = nullptr;
    std::function<void(bool general)> CambiarVista;
    std::function<void()> botonCliente;       // the client button's action
    std::function<void()> marcarCliente;      // marks the client tab as the selected one
};

// The letter chosen in CmbApli (the first character of its text).
QString LetraElegida(const ControlesSeleccion &c);

// Application changed: the regime only for payroll, the client tab's caption, the client tab
// hidden, the General view.
void CmbApli_Click(ControlesSeleccion &c);
// Enter in the list: to the regime when shown, else to the code. True when it took the key.
bool CmbApli_KeyPress(ControlesSeleccion &c, int tecla);
// True, or (mode 1 or forced) the access check of the code box; a denial empties the box and
// gives it the focus.
bool ComprobarAcceso(ControlesSeleccion &c, int modo, bool forzar);
// Enter in the company code: lookup (or picker), access check, normalised code, session,
// company view. A refused company leaves the window on the company it showed.
void TxtEmp_Intro(ControlesSeleccion &c);
// The client tab: the client button's action when no client is chosen, else the client's
// session and view.
void lblCli_Click(ControlesSeleccion &c);
// A client's session made: its name is kept for ClienteRechazado.
void ClienteAceptado(ControlesSeleccion &c);
// After a refused client: the client box back to the session's client, or empty when the
// session has none.
void ClienteRechazado(ControlesSeleccion &c);
// The frame's status panel of the company or client shown.
void PanelSesion(const QString &nombre);
// The client picker of the company in the code box, into txtNifCli (NIF) and its Tag (name).
void ElegirCliente(ControlesSeleccion &c);
