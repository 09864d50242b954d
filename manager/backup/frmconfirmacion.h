#pragma once
// The two small questions of a restore: the critical-restore confirmation "Proceso Crítico"
// (the copies' frmConfirmacion and the database tools' FrmConfirmacion, which differ in their
// texts and look) and the investments choice FrmReInv "Recuperación inversiones".
//
// Callers that only want the answer use the functions at the end; tests answer them through
// a callback without a screen.

#include <QDialog>
#include <QString>
#include <functional>

class BvCheck2;
class QLabel;
class RiZodoz;
class VeZaviv2;

namespace bv {

class ConfirmacionCritica : public QDialog
{
    Q_OBJECT

public:
    enum class Variante { Copias, Herramientas };

    explicit ConfirmacionCritica(Variante variante, QWidget *parent = nullptr);

    // Set by the caller before the form is shown: "G" the main database, anything else the
    // forms database; the program letter of the copy.
    QString Tipo;
    QString Apli;
    // "SI" confirmed with Aceptar, "ESC" Cancelar, empty when closed otherwise.
    QString Tag;

    QLabel *lblTit = nullptr;
    QLabel *Lblmen = nullptr;
    BvCheck2 *chkContinua = nullptr;
    VeZaviv2 *cmdAceptar = nullptr;
    VeZaviv2 *CmdSal = nullptr;

    Variante variante() const { return m_variante; }

    // The title and the warning for a Tipo and Apli.
    static QString titulo(const QString &tipo);
    static QString aviso(Variante variante, const QString &tipo, const QString &apli);

    // What the Load does: title and warning from Tipo and Apli, box clear, Aceptar disabled.
    void cargar();

protected:
    void showEvent(QShowEvent *e) override;

private:
    Variante m_variante;
    bool m_cargado = false;
};

// The copies' confirmation (restore wizard).
class frmConfirmacion : public ConfirmacionCritica
{
    Q_OBJECT
public:
    explicit frmConfirmacion(QWidget *parent = nullptr)
        : ConfirmacionCritica(Variante::Copias, parent)
    {
    }
};

} // namespace bv

// The database restore tool's confirmation (same behaviour, older texts, white header band).
class FrmConfirmacion : public bv::ConfirmacionCritica
{
    Q_OBJECT
public:
    explicit FrmConfirmacion(QWidget *parent = nullptr)
        : bv::ConfirmacionCritica(Variante::Herramientas, parent)
    {
    }
};

class FrmReInv : public QDialog
{
    Q_OBJECT

public:
    explicit FrmReInv(QWidget *parent = nullptr);

    // "S" the copy's year only, "N" every year up to the copy's.
    QString Tag;

    QLabel *lblTit = nullptr;
    QLabel *Lblmen = nullptr;
    BvCheck2 *chkAnoCopia = nullptr;
    BvCheck2 *ChkTodos = nullptr;
    RiZodoz *cmdAceptar = nullptr;

    void cmdAceptar_Click();

public slots:
    // Closing without an option is refused with "Seleccione una opción"; with one it answers
    // as Aceptar does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    bool intentarCerrar();
};

namespace bv::copias {

// Asks the critical-restore confirmation modally. True only when the user ticked the box and
// pressed Aceptar.
bool ConfirmarRecuperacionCritica(bv::ConfirmacionCritica::Variante variante, const QString &tipo,
                                  const QString &apli, QWidget *parent = nullptr);
// Asks the investments choice modally: "S" the copy's year only, "N" every year up to it.
QString ElegirRecuperacionInversiones(QWidget *parent = nullptr);

// Tests (and headless callers): answer instead of showing. Each callback gets the form built
// and loaded (not shown) and returns what exec() would; the answer is read from its Tag.
// An empty function puts the modal windows back.
void setRespuestaConfirmacion(std::function<void(bv::ConfirmacionCritica &)> responder);
void setRespuestaInversiones(std::function<void(FrmReInv &)> responder);

} // namespace bv::copias
