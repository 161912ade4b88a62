#pragma once

#include "platform/appserver/AppServer.h"
#include "server/Identity.h"

#include <QString>
#include <memory>

namespace server {

// The application server of the budget sequence process, registered under
// the ids of Identity.h by RegisterNmPrgseServer (Registrar.h). It runs
// in-process on a connection of its own to the session's database.
//
// Providers (command texts compared after folding blanks and case; any
// other text is refused, never run):
//   DtsPQBE      "select cod_empr from gn_empre"
//                "select * from gn_empre where cod_empr = :codempr"
//                  (the company dataset; parameter CODEMPR)
//   DtsPNmPrepa  "select * from nm_prepa where cod_empr = :codempr and
//                 ano_pres = :anopres and sec_pres = :secpres"
//   DtsPGnDloge  no command text; parameters PSM_COD_EMPR, PIN_RMT_LOGP and
//                the optional PST_COD_PROG (unassigned: every program);
//                the run's GN_DLOGE lines ordered by RMT_ERRO
//   DtsPTemporal the four political-division lookups, verbatim
//   DtsPInsertar serves no statement
// Remote functions: GenerarDatos (table, company, year, previous sequence,
// new sequence); EstadoSecuencia (company, year, previous sequence, new
// sequence), whose output lists the nine budget tables in their order, each
// as (table, the new sequence has rows, the previous one has rows). Late-bound methods: EjecutarSQL (the library's three
// clean-up statements only), DiviPol (codes in, names out).

// A server object on the database of `params`; connects at once and raises
// rtl::EDatabaseError when it cannot. `progId` names the server in its
// messages.
std::unique_ptr<appserver::IAppServer> CreateNmPrgseServer(const QString &progId,
                                                           const data::ConnectionParams &params);

} // namespace server
