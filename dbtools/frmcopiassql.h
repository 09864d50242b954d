#pragma once
// The backup tool's working window "Copias Seguridad Bases de Datos SQL": the countdown of an
// automatic start, the manual start, and the run that backs up every user database of the
// server into the backup folder (or its weekday folder) with its summary log.

#include "resumencopias.h"

#include <QWidget>
#include <functional>

class QLabel;
class QMenuBar;
class QAction;
class QProgressBar;
class QPushButton;
class QTimer;
class VeZaviv2;

namespace bv::sqltools {

class FrmCopiasSQL : public QWidget
{
    Q_OBJECT

public:
    explicit FrmCopiasSQL(QWidget *parent = nullptr);
    ~FrmCopiasSQL() override;

    QMenuBar *menu = nullptr;
    QAction *mnuConfi = nullptr;
    QAction *mnuAyuda = nullptr;
    QTimer *Timer = nullptr;
    QWidget *PicAviso = nullptr;
    QWidget *PicConf = nullptr;
    QWidget *picCopias = nullptr;
    QLabel *lblTCopias = nullptr;
    VeZaviv2 *cmdCancelar = nullptr;
    VeZaviv2 *cmdInicioCopia = nullptr;
    VeZaviv2 *Cmdsalir = nullptr;
    QLabel *Lblemp = nullptr;
    QProgressBar *Pb = nullptr;
    QLabel *Lblcuantas = nullptr;
    QProgressBar *Pb1 = nullptr;

    int segundos() const { return m_segundos; }

    // One run; true when no error ended it.
    bool RealizarCopias();
    // The destination folder of the last run (this machine's path) and its log.
    QString destino() const { return m_destino; }
    QString rutaResumen() const;
    // Opens today's summary of `carpeta` (when there is one) with the desktop's text viewer.
    void MostrarResumen(const QString &carpeta);
    void MostrarCuentaAtras();
    void SalirPrograma();

    void cmdCancelar_Click();
    void cmdInicioCopia_Click();
    void Timer_Tick();

    // The user databases of the server, by name (system databases left out). Errors reach the
    // caller as BvError.
    static QStringList ListarBasesUsuario(const QString &servidor);

    // Backs a database up into a file; the empty text or the failure's description.
    using Copiador = std::function<QString(const QString &servidor, const QString &base,
                                           const QString &fichero,
                                           const std::function<void(int)> &progreso)>;
    static void setCopiador(Copiador copiador);  // tests; empty puts the real one back
    // Called before a copied file replaces the one in the destination; false abandons the
    // copy as a crash there would (tests).
    static void setAntesDeReemplazar(std::function<bool(const QString &destino)> hook);

private:
    void mostrarPanel(QWidget *panel);
    bool CopiarBaseDatos(const QString &base, const QString &fichero, QString &texto);
    void menuConfiguracion();
    void menuAyuda();

    int m_segundos = 10;
    QString m_destino;
    QDateTime m_inicio;
    ResumenCopias m_resumen;
};

// Copies a file over another so that the old one stays whole until the new one is complete.
// Raises BvError 70 (the destination cannot be written) or 75.
void copiarReemplazando(const QString &origen, const QString &destino);

} // namespace bv::sqltools
