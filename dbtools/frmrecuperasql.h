#pragma once
// The restore tool's working window "Recuperar Copias de Seguridad (Bases de Datos SQL)":
// choose a program, read a folder of backup files, tick rows and restore them over the
// databases of the same name.

#include <QDateTime>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QMenuBar;
class QAction;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;
class VeZaviv2;
class txtLetras;

namespace bv::sqltools {

class FrmRecuperaSQL : public QWidget
{
    Q_OBJECT

public:
    explicit FrmRecuperaSQL(QWidget *parent = nullptr);

    QMenuBar *menu = nullptr;
    QAction *mnuConfi = nullptr;
    QComboBox *cmbProg = nullptr;
    txtLetras *Txtdes = nullptr;
    VeZaviv2 *Cmdleer = nullptr;
    VeZaviv2 *Cmdrecup = nullptr;
    VeZaviv2 *Cmdsalir = nullptr;
    QTreeWidget *LstVrec = nullptr;
    QLabel *Lblpro = nullptr;
    QProgressBar *PBar = nullptr;

    // Columns of LstVrec; Carpeta names the folder a row was read from ("." the one chosen, else
    // its weekday folder).
    enum Columna { ColM, ColContenido, ColFecha, ColFichero, ColEjercicio, ColTipo, ColCarpeta };
    // The folder a row was read from (kept per row).
    static constexpr int RolCarpeta = Qt::UserRole + 1;

    QChar letra() const { return m_letra; }

    void InicializarFormulario();
    void ElegirPrograma();
    void RutaDatosPrograma(QChar letra);
    void LeerCarpetaCopias(QChar letra);
    static QStringList ListarFicherosCopia(const QStringList &patrones, const QString &carpeta);
    // The backup files of a folder and of its weekday folders (LUNES ... DOMINGO), the folder
    // with the newest file first; within a folder in the order of the patterns.
    struct CopiaEncontrada
    {
        QString carpeta;  // this computer's path
        QString fichero;
        QDateTime fecha;
    };
    static QList<CopiaEncontrada> BuscarCopias(const QStringList &patrones, const QString &carpeta);
    // Restores one database from <carpeta>/<fichero>; false (with the reason) when it failed.
    bool RecuperarBaseDatos(const QString &carpeta, const QString &base, const QString &fichero,
                            QString &error);
    void Cmdrecup_Click();
    void SalirPrograma();

    // Restores a database from a file; the empty text or the failure's description (tests).
    using Recuperador = std::function<QString(const QString &servidor, const QString &base,
                                              const QString &ruta, const std::function<void(int)> &progreso)>;
    static void setRecuperador(Recuperador recuperador);

protected:
    void keyReleaseEvent(QKeyEvent *e) override;

private:
    void buscarCarpeta();
    void menuConfiguracion();

    QChar m_letra;
};

} // namespace bv::sqltools
