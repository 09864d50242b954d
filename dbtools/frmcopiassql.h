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

    // One run; true when no error ended it. Every run leaves its own summary log: a run that
    // an error ended writes one with the entries so far, the totals and why it ended (in the
    // destination, else the backup folder, else the fixed folder); unattended, the error is
    // said there only.
    bool RealizarCopias();
    // After a run: whether every user database was backed up (false with none to back up).
    bool copiaCompleta() const;
    int creados() const { return m_creados; }
    int total() const { return m_total; }  // -1: the databases were never listed
    // The destination folder of the last run (this machine's path) and the folder that got its log.
    QString destino() const { return m_destino; }
    QString carpetaResumen() const { return m_carpetaResumen; }
    QString rutaResumen() const;
    // Shows the run's summary of `carpeta` (when there is one): with the desktop's program for
    // text files, else in the tool's own window (VerResumen; `aparte` when the program ends
    // next). Started by the schedule without a screen, it prints where the summary is.
    void MostrarResumen(const QString &carpeta, bool aparte = false);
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
    // Called before a copied file replaces the one in the destination, its record written
    // beside it under a temporary name; false abandons the copy as a crash there would (tests).
    static void setAntesDeReemplazar(std::function<bool(const QString &destino)> hook);

private:
    void mostrarPanel(QWidget *panel);
    bool CopiarBaseDatos(const QString &base, const QString &fichero, QString &texto);
    void menuConfiguracion();
    void menuAyuda();
    void anotarFallo(const QString &mensaje, const QStringList &carpetas);
    void colocarResumen(const QString &dest);
    void escribirResumen(ResumenCopias &r, const QString &porque, const QString &final);

    int m_segundos = 10;
    QString m_destino;
    QString m_carpetaResumen;
    QStringList m_entradas;  // of the current run, in order
    int m_creados = 0;
    int m_total = -1;
    QDateTime m_inicio;
    ResumenCopias m_resumen;
};

// Copies a file over another so that the old one stays whole until the new one is complete.
// Raises BvError 61 (the destination's disk is full), 70 (it cannot be written) or 75 (the
// source cannot be read, or the copy was interrupted), each naming the file and folder.
void copiarReemplazando(const QString &origen, const QString &destino);

} // namespace bv::sqltools
