#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

// The session globals that host and module share. The host writes the user
// code and the session number; the module's load writes the connection and
// server identity values and the start-up parameters.
struct TParametrosSesion
{
    QString gStParSrv;
    QString gStParUsu;
    QString gStParPas; // the password: never logged or shown
    QString gStParEmp;
    QString gStParHpv;
    QString gStAliasCnx;
    QString gStProtocolo;
    QString gStVersionCliente;
    QString gStFechaCliente;
    QString gStServerGUID;
    QString gStServerName;
    QString gStServerGUIDNet;
    QString gStServerNameNet;
    QString gStPublicKeyToken;
    QString gStNombProg;
    QString gStCodiUsua;
    int32_t gInSessionID = 0;
    // Created by the start-up parameter tokenizer; null until it first runs.
    // A later run replaces the list.
    std::unique_ptr<QStringList> gSlParams;
};

// The one set of session globals of the process.
TParametrosSesion &Sesion();
