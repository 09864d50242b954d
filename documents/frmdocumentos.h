#pragma once
// "Gestión Documental": the document manager's working window. Three folder trees (general,
// public, private) read lazily from the document store, the file list of the chosen folder
// with its type filter, sort and search, the document and folder commands, new documents and
// export; the application, company and client choice at its top and the mail and help are
// reached through EnlacesDocumentos.

#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class VeZaviv2;
class txtLetras2;

namespace bv::docs {
class ListaFicheros;
}

class frmDocumentos;

namespace bv::docs {
// The window's links to the selection of application, company and client, the mail and the
// help. Each may be left empty (nothing happens).
struct EnlacesDocumentos
{
    std::function<void(frmDocumentos &)> CargarConfCorreo;   // load: sets CorreoDisponible
    std::function<void(frmDocumentos &)> EnviarDocumentos;   // "Enviar Correo"
    std::function<void(frmDocumentos &)> MostrarAyuda;       // F1
    std::function<void(frmDocumentos &)> CmbApli_Click;      // application chosen
    std::function<bool(frmDocumentos &, int)> CmbApli_KeyPress;  // a key on the list; true: used
    std::function<void(frmDocumentos &)> TxtEmp_Intro;       // Enter of the company code
    std::function<void(frmDocumentos &)> lblCli_Click;       // the client header
    std::function<void(frmDocumentos &)> ElegirCliente;      // client picker into txtNifCli
    // client NIF; false: refused, and the client box is back to the session's client
    std::function<bool(frmDocumentos &, const QString &)> ActualizarSesion;
    std::function<bool(int)> MiraP;                          // installed program 1..5
};
void instalarEnlacesDocumentos(const EnlacesDocumentos &enlaces);
const EnlacesDocumentos &enlacesDocumentos();
} // namespace bv::docs

class frmDocumentos : public QWidget
{
    Q_OBJECT
public:
    explicit frmDocumentos(QWidget *parent = nullptr);
    ~frmDocumentos() override;

    // Form values.
    QString CarpetaActual;
    QTreeWidgetItem *NodoActual = nullptr;
    QString ArbolActivo;
    QString NifEmpresaElegida;
    bool CorreoDisponible = false;
    bool UsarOutlook = false;
    bool VerMensajeOutlook = false;
    QString CorreoCliente;

    // Controls.
    QFrame *Picture1;
    QLabel *LblTit;
    QComboBox *CmbApli;
    QLabel *LblRegimen;
    txtLetras2 *txtRegimen;
    txtLetras2 *txtNifCli;
    QLabel *LblTitemp;
    QLabel *LblEmp;
    QLabel *Lbldes;
    QFrame *PicGen;
    QFrame *Shape1;
    QLabel *lblGeneral;
    QFrame *PicApdto;
    QFrame *Shape2;
    QLabel *lblAptdo;
    txtLetras2 *TxtEmp;
    QFrame *PicCli;
    QFrame *Shape3;
    QLabel *lblCli;
    VeZaviv2 *CmdCli;
    QFrame *fraGeneral;
    QTreeWidget *TreeGen;
    QFrame *fraAptdo;
    QTabWidget *SSTab;
    QTreeWidget *Tree;
    QTreeWidget *Treex;
    QToolBar *ToolGen;
    QList<QAction *> botonesGen;  // ToolGen buttons 1..2 (index 0 unused)
    QToolBar *Tooldocu;
    QList<QAction *> botonesDoc;  // Tooldocu buttons 1..9 (index 0 unused; 3, 6, 8 separators)
    QCheckBox *chkTipo[4];
    QLabel *Label1_6;             // "Buscar"
    QLineEdit *txtBus;
    bv::docs::ListaFicheros *ListV;
    QLabel *Label3;
    QLabel *LblCarpeta;
    QFrame *PicDocu;
    QLabel *LblPlan;
    VeZaviv2 *Cmdsal;
    QMenu *mnuOpciones;
    QAction *mnuCamBNom;

    // Events and operations.
    void Form_Load();
    void Form_Activate();
    void CargarFicheros();
    QString PatronTipos() const;
    void CambiarVista(bool general);
    void NodeClick(QTreeWidget *tree, QTreeWidgetItem *node);
    void GotFocus(QTreeWidget *tree);
    void ColumnClick(int columna);
    void BuscarTecleado();
    void SSTab_Click(int pestana);
    void CmdCli_Click();
    void lblAptdo_Click();
    void Cmdsal_Click();
    void Tooldocu_ButtonClick(int boton);
    void ToolGen_ButtonClick(int boton);
    // Marks the view header of `cual` (0 General, 1 Empresa, 2 Cliente) as the selected one.
    void marcarCabecera(int cual);
    // The tree of a letter ("P" Tree, "X" Treex, else TreeGen).
    QTreeWidget *arbolDe(const QString &letra) const;

    // Document and folder commands.
    void HabilitarBotones(bool hayFicheros, bool correo);
    void ImportarDocumentos();
    void BorrarDocumentos();
    void AbrirSeleccionado();
    void CambiarNombreFichero(const QString &carpeta, const QString &fichero);
    void AnadirCarpeta();
    void BorrarCarpeta();
    void RecargarArbol(bool quedarse);
    int PrimerSeleccionado() const;
    void SeleccionarFichero(const QString &nombre);
    void NuevoDocumento();
    void ExportarFicheros();

    // The folder the list shows (the hidden file list's path) and its selected names.
    QString carpetaListada() const { return m_carpetaListada; }
    QStringList ficherosSeleccionados() const;
    bool VistaEmpresa() const;

    // True while a command of the window runs (its dialogs, questions and progress windows
    // let events through): the window is not closed under it. Its property "ocupado" tells
    // the frame.
    bool ocupado() const { return m_ocupado > 0; }
    struct Ocupacion
    {
        explicit Ocupacion(frmDocumentos *w);
        ~Ocupacion();
        Ocupacion(const Ocupacion &) = delete;
        Ocupacion &operator=(const Ocupacion &) = delete;
        frmDocumentos *w;
    };

signals:
    // After Cmdsal or Esc closed the window.
    void salir();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void construir();
    QFrame *cabecera(const char *nombre, const char *forma, QLabel *&etiqueta, const char *nombreEtiqueta,
                     const QString &texto, QFrame *&shape);
    QTreeWidget *arbol(const char *nombre);
    void treeEvents(QTreeWidget *tree, const QString &letra);
    void clicRaiz(QTreeWidget *tree, const QString &letra);
    void errorDeCarga(long numero, const QString &descripcion);
    QString lbldes(const QString &texto);

    QString m_carpetaListada;
    QString m_avisoDeCarga;  // the last load error shown
    bool m_cargado = false;
    bool m_activado = false;
    bool m_programatico = false;
    int m_ocupado = 0;
    bool m_escPulsada = false;  // the Esc being released was pressed in this window
};
