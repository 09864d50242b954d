#pragma once
// The database tools' settings form "Configuración de las Copias de Seguridad.": the backup
// tool's full form (server, folder, automatic run, weekday folders, summary, daily task) and
// the restore tool's reduced one (server and authentication only).

#include <QDialog>

class BvCheck2;
class QLabel;
class QRadioButton;
class RiZiriz;
class VeZaviv2;
class txtLetras;
class txtNum;

namespace bv::sqltools {

enum class Herramienta;

class frmConfi : public QDialog
{
    Q_OBJECT

public:
    // The variant of the tool this process is (see herramienta()).
    explicit frmConfi(QWidget *parent = nullptr);
    frmConfi(Herramienta variante, QWidget *parent);

    txtLetras *txtConfSer = nullptr;
    QRadioButton *optConnType[2] = {nullptr, nullptr};
    VeZaviv2 *Bvpru = nullptr;
    txtLetras *txtRCopias = nullptr;
    BvCheck2 *chkCopias = nullptr;
    BvCheck2 *chkCopDir = nullptr;
    BvCheck2 *chkRes = nullptr;
    txtNum *txtHora = nullptr;
    txtNum *txtMin = nullptr;
    txtLetras *txtUsuario = nullptr;
    txtLetras *txtClave = nullptr;
    VeZaviv2 *Cmdaceptar = nullptr;
    VeZaviv2 *Cmdsalir = nullptr;
    RiZiriz *Bvayu = nullptr;

    bool completo() const { return m_completo; }
    // True once Aceptar has saved the settings.
    bool guardado() const { return m_guardado; }

    // The backup folder exists or was created; a non-zero skip answers true at once.
    bool ComprobarCarpetaCopias(int saltar);
    bool ProbarServidor(const QString &autenSql);
    // Saves, registers the daily task (backup tool) and closes. Stays open when the folder
    // check fails or the settings cannot be written.
    void Aceptar();
    void PruebaConexion();
    void BuscarServidor();
    void BuscarCarpeta();

protected:
    void keyReleaseEvent(QKeyEvent *e) override;

private:
    void cargar();
    void mostrarEstado();

    bool m_completo = true;
    bool m_guardado = false;
};

} // namespace bv::sqltools
