#pragma once
// "Elección Personalizada": the generic pick-a-row dialog. The caller sets the public
// variables, shows it modally (exec) and reads the outputs and its own controls afterwards;
// the object keeps its variables (and the column widths) between openings.

#include <QDialog>
#include <QPointer>
#include <QVector>

class QFrame;
class QLabel;
class VeZaviv2;

namespace bv {
class DataControl;
class Rejilla;
}

class FElegir : public QDialog
{
    Q_OBJECT
public:
    explicit FElegir(QWidget *parent = nullptr);
    ~FElegir() override;

    // Inputs and outputs.
    QString sSql;
    QString CString;
    long Colret = 0;
    bool Crear = false;
    QPointer<QObject> cControl;
    int Orden = 0;
    QString Texto;
    bool Botoncrear = false;
    QString mVariable;
    QString mAlinea;
    QString SigCrear;
    QString Cabecera;
    QString Anchos;
    bool EsTipo = false;
    QPointer<QObject> cControl2;
    QPointer<QObject> cControl3;
    bool ElegirNif = false;
    QString MPais;
    QString Mndir;

    // Controls.
    QLabel *LblCabecera;
    bv::Rejilla *Dbgpri;
    QLabel *Lblcrea;
    QFrame *Line1;
    QLabel *Label1;
    QLabel *lblComodin;
    VeZaviv2 *Cmdcerrar;
    VeZaviv2 *Cmdcopiar;
    VeZaviv2 *Cmdcrear;
    bv::DataControl *Datpri;

    // The statement last bound with its sort clause.
    QString sqlOrden() const { return SqlOrden; }

    // Alignment codes (0 left, 1 right, 2 centre, 3 general) of a list such as "I,D,C,"; the
    // text after the last comma is no entry.
    static QList<int> parseAlineaciones(const QString &lista);
    // Entries of a width list; only the entries a comma ends count.
    static QStringList listEntries(const QString &lista);

    void done(int r) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void cargarLista();
    void activar();
    void proponerCodigo();
    void aplicarOrden(int columna);
    void aplicarAlineaciones(const QString &lista, bool primeraVez);
    void aplicarAnchos(const QString &lista);
    void guardarAnchos();
    void restaurarAnchos();
    void situarCursor(int columna);
    void elegir();
    bool elegirInforme();
    void crearNuevo();
    void cerrar();
    void centrar();

    QString SqlOrden;
    bool ListaVacia = false;
    bool m_cerrando = false;
    QVector<int> AnchosGuardados = QVector<int>(31, 0);
};

// Index among the loaded forms of the first one named `nombre` (case ignored); 0 when none.
int IndiceFormulario(const QString &nombre);
// Places the loaded form at `indice` over `referencia`: left (reference width - form width) \ 2
// - 100 and top (reference height - form height) \ 2 - 100, in twips.
void CentrarFormulario(int indice, QWidget *referencia);
