#pragma once
// The installer's wizard: a server install unpacks the portal package into <drive>\dedazire,
// a workstation install validates the server's dedazire folder; both write the desktop
// shortcut to the manager.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QWidget;

namespace bvsetup {

class MiChek;
class RiZodoz;

class Form1 : public QDialog
{
    Q_OBJECT

public:
    // `rutaInstalador`: the installer's folder; empty: the folder of the running program.
    explicit Form1(const QString &rutaInstalador = {}, QWidget *parent = nullptr);

    // The installer's folder as paths are built from it: a drive root "E:\" becomes "E:".
    static QString rutaDesde(const QString &folder);
    // The installation drive of a drive-list entry: "c:" for "c: [..]", a mount path as is.
    static QString unidadDe(const QString &entry);

    // A mounted file system as the drive list sees it.
    struct Montaje
    {
        QString raiz;       // mount point
        QByteArray tipo;    // file system type (ext4, tmpfs, proc...)
        bool soloLectura = false;
        bool escribible = true;  // this user may create a folder there
    };
    // The mounts of this machine.
    static QList<Montaje> montajes();
    // The mount points the drive list offers, in the order given: file systems a user installs
    // to (disks, network shares, the home), writable; not the root, nor memory, pseudo or
    // virtual file systems (proc, sysfs, devtmpfs, tmpfs, cgroup...), nor anything below /dev,
    // /proc, /sys, /run or /boot.
    static QStringList unidadesInstalables(const QList<Montaje> &montajes);

    void MostrarPaso();
    bool ValidarCarpetaServidor();
    void Instalar();
    void InstalarPortal();
    void CrearAccesoAplicacion(const QString &carpeta);
    void CopiarSiExiste(const QString &origen, const QString &destino);
    void CargarDistribuidor();

    // 0 after a complete installation; 1 when a step failed (the program's exit code).
    int codigoSalida() const { return m_codigoSalida; }
    // Whether a folder lies on another computer (a network file system). Tests replace it.
    static void setEsCarpetaDeRed(std::function<bool(const QString &carpeta)> prueba);
    static bool esCarpetaDeRed(const QString &carpeta);

    void siguiente();
    void anterior();
    void salir();

    qint16 Paso = 0;
    QString RutaInstalador;
    bool EsServidor = false;
    bool OpcionGestor = false;
    QString Unidad;
    bool EsDistribuidor = false;
    // The last command line given to the progress window (the archiver's, for the portal).
    QString ultimaOrden;

    // Header
    QWidget *Shape1 = nullptr;
    QLabel *Image1 = nullptr, *Imgcola = nullptr;
    QLabel *Label1 = nullptr, *lblweb = nullptr, *Lblmail = nullptr, *Label4 = nullptr;
    // Pages
    QList<QWidget *> PicDat;
    QLabel *Label5 = nullptr, *Label10 = nullptr, *Lbltip = nullptr, *Lbluni = nullptr,
           *Lblruta = nullptr, *Label3 = nullptr, *Label2 = nullptr, *LblMsde = nullptr;
    QList<MiChek *> ChkOpc, ChkTip, ChkPro, ChkUtil;
    QList<QLabel *> LblOpc, Label11, LblPro, LblUtil;
    QComboBox *Drive = nullptr, *Drive1 = nullptr;
    QLineEdit *Txtruta = nullptr;
    QLabel *Imgruta = nullptr;
    // Footer
    QLabel *Image7 = nullptr;
    RiZodoz *CmdAnt = nullptr, *Cmdsig = nullptr, *Cmdsalir = nullptr;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    // Esc does not close the wizard: only Salir (with its question) or the close button do.
    void keyPressEvent(QKeyEvent *e) override;

private:
    void chkTipClick(int index);
    void chkUtilClick(int index);
    void mensaje(const QString &text, int flags, const QString &title = QStringLiteral("Mensaje"));
    QStringList m_fallos;  // the steps of this installation that failed
    int m_codigoSalida = 0;
};

} // namespace bvsetup
