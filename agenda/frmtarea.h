#pragma once
// The task editor "Tarea": subject, day, start and end on the half-hour list, reminder, state
// and the note; checks the span against the user's other tasks before saving.

#include "clstarea.h"

#include <QDate>
#include <QDialog>
#include <memory>

class BvCheck2;
class QAction;
class QComboBox;
class QLabel;
class QToolBar;
class VeZaviv2;
class txtFec2;
class txtLetras2;
class txtNum2;

namespace bv::agenda {
class EditorNota;
class NotaHtml;
}

class FrmTarea : public QDialog
{
    Q_OBJECT
    // Days from the start's day to the end's: 0 for a task within one day, 1 for a night task
    // (kept as loaded; the start and end rules only apply within one day).
    Q_PROPERTY(int DiasFin READ diasFin WRITE setDiasFin)

public:
    explicit FrmTarea(QWidget *parent = nullptr);
    ~FrmTarea() override;

    // Set by the opener before the dialog loads.
    bool Nueva = false;
    QDate Fecha;
    long Id = 0;

    // Load: fills the lists, prepares the note editor (its page in `carpeta`), and for a new
    // task writes Fecha into the date field and hides "Borrar". Called once before exec().
    void cargar(const QString &carpeta);
    // Activate: loads the task Id into the controls (once).
    void activar();

    // The commands of Toolbar1.
    void GrabarTarea();
    void BorrarTarea();
    void CerrarTarea();
    // The availability grid and the date picker.
    void Disponibilidad();
    void ElegirFecha();

    int diasFin() const { return m_diasFin; }
    void setDiasFin(int dias);
    // The start and end as dd/mm/yyyy hh:mm texts (the end on its own day).
    QString textoInicio() const;
    QString textoFin() const;

    // The task record behind the dialog.
    ClsTarea &tarea();

    QToolBar *Toolbar1 = nullptr;
    QAction *BtnGrabar = nullptr;
    QAction *BtnBorrar = nullptr;
    QAction *BtnSalir = nullptr;
    txtLetras2 *TxtAsun = nullptr;
    txtFec2 *TxtFec = nullptr;
    QLabel *ImgFec = nullptr;
    QComboBox *CmbC = nullptr;
    QComboBox *CmbT = nullptr;
    VeZaviv2 *CmdDisp = nullptr;
    BvCheck2 *ChkAvi = nullptr;
    QComboBox *CmbAvi = nullptr;
    QComboBox *CmbTarea = nullptr;
    txtNum2 *txtId = nullptr;
    QLabel *LblDiaFin = nullptr;  // the end's day when it is not the start's
    bv::agenda::EditorNota *Nota = nullptr;
    bv::agenda::NotaHtml *WebBrowser1 = nullptr;

    // The span the opener's overlap test would find: whether another task of the user
    // overlaps start..end (dd/mm/yyyy hh:mm texts), the task `id` itself excluded.
    static bool seSolapa(const QString &inicio, const QString &fin, long id);

protected:
    void showEvent(QShowEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void CargarListas();
    void inicioCambiado();
    void finCambiado();
    void fechaEscrita(bool alSalir);
    std::unique_ptr<ClsTarea> m_tarea;
    bool m_cargado = false;
    int m_diasFin = 0;
    bool m_escapePulsado = false;  // an Escape was pressed in the window (not in a popup)
    QString m_fechaMala;           // a typed date that is no date, kept as typed
};
