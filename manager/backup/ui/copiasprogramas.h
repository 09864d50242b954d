#pragma once
// The copy of each program: the files of the contents table for the chosen program, scope,
// year and companies. The plan decides which files a copy makes (asking the server through an
// oracle: which databases exist, which tables have a column, which statements return rows);
// CopiaPrograma makes them in the work folder and names them in the copy list.

#include "copiasasistente.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace bv::copias {

class ListaCopia;

// What the plan asks of the server and the installation.
class OraculoCopia
{
public:
    virtual ~OraculoCopia() = default;
    virtual bool existeBase(const QString &base) = 0;
    virtual bool tieneColumna(const QString &tabla, const QString &columna) = 0;
    virtual bool tieneFilas(const QString &select) = 0;
    // <install>\bvcon\lemono.rpt exists (the forms database is then not copied).
    virtual bool hayLemono() = 0;
    // The first column of every row of a statement on the server.
    virtual QStringList lista(const QString &select) = 0;
    // The forms tables with the columns they have of ano, emp and apli.
    struct TablaFormularios
    {
        QString nombre;
        bool ano = false, emp = false, apli = false;
    };
    virtual QList<TablaFormularios> tablasFormularios() = 0;
};

// The oracle of the running system: the workstation's server through ConnectionSet.
class OraculoServidor : public OraculoCopia
{
public:
    bool existeBase(const QString &base) override;
    bool tieneColumna(const QString &tabla, const QString &columna) override;
    bool tieneFilas(const QString &select) override;
    bool hayLemono() override;
    QStringList lista(const QString &select) override;
    QList<TablaFormularios> tablasFormularios() override;
};

struct PasoCopia
{
    enum Clase { Par, Copia, Marca };
    Clase clase = Par;
    QString fichero;       // pair prefix, backup or marker file name
    QString tablaFormato;  // pair
    QString select;        // pair
    QString base;          // backup: the database
    QString texto;         // caption shown while the step runs
    bool avisarFallo = false;  // a failed backup is told (shared databases, payroll)
    int empresa = -1;      // index of the ticked company the step belongs to
};

struct PlanDeCopia
{
    QList<PasoCopia> pasos;   // the files a copy makes, in order
    // Ticked companies without a database of the program: their code and why, as
    // "2: no tiene base de datos de Contabilidad (Bvcon2)". None of their files is made.
    QStringList omitidas;
    // Not empty when the copy would hold no data of the program: why (a Spanish sentence).
    QString nadaQueCopiar;
};

// What a copy makes. Errors of the oracle reach the caller, except in the common rows and the
// complete copies' forms rows, where a failing step is passed over.
PlanDeCopia PlanCopia(const PeticionCopia &peticion, const QString &ano, OraculoCopia &oraculo);

// What a run made besides the files of its list.
struct CopiaRealizada
{
    QStringList omitidas;   // as PlanDeCopia::omitidas
    // Databases that exist but could not be backed up, each with the reason; the copy goes on
    // without them and is then incomplete.
    QStringList faltan;
    QString nadaQueCopiar;  // as PlanDeCopia::nadaQueCopiar; nothing was made then
};

// Makes the chosen program's files (ano: the trimmed year text, empty for all years); the
// copy of all databases for letter T. A failed export or backup that the copy cannot do
// without raises BvError naming the file.
CopiaRealizada CopiaPrograma(const PeticionCopia &peticion, const QString &ano, ListaCopia &lista,
                             const ProgresoCopia &progreso);

// The copy of all databases: every user database of the server backed up into the work folder,
// with its run log <install>\datos\FicCopT.txt. Returns the databases that could not be
// backed up, each with the reason.
QStringList CopiaTodas(ListaCopia &lista, const ProgresoCopia &progreso);

} // namespace bv::copias
