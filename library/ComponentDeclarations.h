#pragma once

#include "platform/rtl/Exception.h"

#include <QList>
#include <QObject>
#include <QString>

// Data modules declare their components in JSON files built into the
// program as Qt resources (resources/datamodules/, listed in
// datamodules.qrc under the prefix /datamodules), the way a form resource
// declares them, so that statement texts, parameters and fields live in
// one place and not in code.
//
// A declaration file:
//
//   {
//     "Components": [
//       { "Class": "SQuery", "Name": "QryGnProgr",
//         "Connection": "DBGnLibre",
//         "SQL": ["SELECT COD_PROG", "FROM GN_PROGR",
//                 "WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG)"],
//         "Params": [ { "Name": "PSTCODPROG", "DataType": "ftString",
//                       "ParamType": "ptInput" } ],
//         "Fields": [ { "Name": "COD_PROG", "DataType": "ftFixedChar",
//                       "Size": 8, "Required": true } ],
//         "SLogSQL": false },
//       { "Class": "TDataSet", "Name": "CdsRptErrores",
//         "Fields": [ { "Name": "TXT_ERRO", "DataType": "ftString", "Size": 1024 } ] }
//     ]
//   }
//
// Classes: "TDataSet" (the in-memory dataset), "SQuery", "SClientDataSet",
// "SDatabase", "SDCOMConnection". Keys of a component:
//
//   Name             component name (objectName), required, unique in the
//                    owner ignoring case
//   SQL              SQuery: the statement, one string per line, exactly
//   Params           SQuery: the type and kind of parameters that its SQL
//                    names (a parameter the SQL lacks is an error);
//                    SClientDataSet: the parameters it sends, created here
//   Fields           datasets: persistent fields, in order
//   Connection       SQuery: the SDatabase it runs on, by name
//   CachedUpdates    datasets: true keeps changes pending until applied
//   UpdateTableName  SQuery: the table that cached updates write to
//   RemoteServer     SClientDataSet: the SDCOMConnection, by name
//   ProviderName, CommandText
//                    SClientDataSet
//   Filter, Filtered datasets
//   any other key    a Qt property of the class (STransac, SIsolationLevel,
//                    SLogSQL, DebugMode, Company, SAuditFields, ServerName,
//                    ServerGUID); a key the class does not have is an error
//
// Keys of a field: Name, DataType (the platform's type name, "ftInteger"),
// Size, Required, ReadOnly, DisplayLabel, AutoIncrement (true, or
// { "Seed": 1, "Step": 1 }: a counter the database generates, left out of
// inserts), ProviderFlags (a list of "pfInUpdate", "pfInWhere", "pfInKey",
// "pfHidden"; applied last, so it overrides what AutoIncrement implies).
// Keys of a parameter: Name, DataType, ParamType ("ptInput", "ptOutput",
// "ptInputOutput", "ptResult"; default "ptInput").
//
// References (Connection, RemoteServer) name a direct child of the owner:
// one declared earlier or later in the same file, or one that was there
// before the file was loaded (another topic's component).
namespace componentdecl {

// A declaration file that cannot be read, is not of this form, or names a
// class, key, type or reference that does not exist.
class EDeclarationError : public rtl::Exception
{
    using rtl::Exception::Exception;
};

// Registers the declaration files built into the library. The data modules
// call it before their first load; doing it more than once is harmless.
void InitDataModuleResources();

// Creates the components declared in `fileName` (a resource path such as
// ":/datamodules/GnLibreErrorLog.json", or a file) as children of `owner`,
// in file order, and returns them. On any error nothing is left created
// and EDeclarationError names the file, the component and the fault.
QList<QObject *> CreateComponents(QObject &owner, const QString &fileName);

// The direct child of `owner` with that component name (ignoring case)
// and class; EDeclarationError when there is none.
QObject *FindComponent(const QObject &owner, const QString &name);
template <class T> T *FindComponent(const QObject &owner, const QString &name)
{
    QObject *found = FindComponent(owner, name);
    T *typed = qobject_cast<T *>(found);
    if (!typed)
        throw EDeclarationError(
            QStringLiteral("El componente '%1' no es de la clase %2")
                .arg(name, QString::fromLatin1(T::staticMetaObject.className())));
    return typed;
}

} // namespace componentdecl
