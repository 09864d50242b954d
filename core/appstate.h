#pragma once
// The manager's process-wide values, filled at start-up and read everywhere.

#include <QString>

struct ConnectionSet
{
    QString Principal;
    QString Master;
    QString EmpreConta;
    QString Nomina;
    QString Renta;
    QString Modelos;
    QString Empresas;
};

struct CollaboratorBranding
{
    QString empresa;
    QString tel;
    QString mail;
    QString http;
};

struct AppState
{
    QString RutaInstalacion;  // installation folder, no trailing separator
    QString NomEquipo;        // computer name, upper case
    QString NomServidor;      // machine\instance
    QString AutenSql;         // "S" administrator login, "N" integrated
    QString ConInter;         // "S", "N" or empty
    QString CodUsu;           // current user code ("001" administrator)
    QString NomUsu;           // current user name
    QString UrlPortal;
    QString UrlActualizacion;
    QString RutaLogCorreo;
    QString CarpetaTrabajo;
    QString LetraAplicacion;
    QString VersionSql;
    bool Cerrando = false;
    CollaboratorBranding Colaborador;
    ConnectionSet Conexiones;
};

// The one AppState of the process.
AppState &appState();

// Puts every member back to its initial value (tests).
void resetAppState();
