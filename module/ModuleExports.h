#pragma once

// The twelve entry points of ZNmPrgse.so, as a host declares them to bind
// with dlsym. Everything runs on the host's user-interface thread, in a
// process that has its QApplication. The string types are those of
// platform/rtl/OleStrings.h, which host and module share:
//
// - rtl::BSTR: OLE wide strings (SysAllocString/SysFreeString). The load
//   copies each argument on entry, so the caller keeps and frees what it
//   passed. The three identity queries write a new BSTR into the caller's
//   variable after freeing the one it held (null is fine); the caller owns
//   the result and frees it with SysFreeString.
// - const char16_t *: zero-terminated UTF-16. The W load reads a null
//   pointer as an empty text. The W identity queries store the address of
//   a constant of the module: the same pointer at every call, valid while
//   the module is loaded, never to be freed.
// - rtl::UnicodeString: the reference-counted runtime string. The module
//   takes a reference for the call and releases it before returning.
//
// No exception leaves an entry point: an error is handed to the
// application's exception handling (ui::Application().HandleException,
// which shows its message) and the entry point returns; a failed load
// returns the window handle 0.
//
// The identity queries may be called before any load. The resize entry
// points do nothing unless a load has created the form and no unload has
// freed it.

#include "platform/rtl/OleStrings.h"

#include <cstdint>

extern "C" {

// Ordinal 1: the two texts read as whole numbers (the runtime's integer
// conversion), then as CambiarTamano. A text that is no whole number
// raises the conversion error (shown) and the size stays.
void CambiarTamanoW(rtl::UnicodeString pStAncho, rtl::UnicodeString pStAlto);
// Ordinal 2: the embedded form's new client size, in pixels.
void CambiarTamano(int32_t pInAncho, int32_t pInAlto);
// Ordinal 3: the embedded form's new client height; the width stays.
void CambiarAltura(int32_t pInAlto);

// Ordinals 4 to 6: the public-key token, the .NET server class name and the
// .NET server class id, as module constants.
void getServerPublicTW(const char16_t **pResultado);
void getServerNameNetW(const char16_t **pResultado);
void getServerGuidNetW(const char16_t **pResultado);

// Ordinal 7: the load with zero-terminated UTF-16 texts; see ZOpLoadDll.
uint32_t ZOpLoadDllW(uint32_t pInReservado, const char16_t *pStProtocolo,
                     const char16_t *pStAliasCnx, const char16_t *pStServidor,
                     const char16_t *pStUsuario, const char16_t *pStClave,
                     const char16_t *pStEmpresa, const char16_t *pStParametros,
                     const char16_t *pStVersionFecha);

// Ordinals 8 to 10: the same three values as new BSTRs in the caller's
// variable (the result pointer that the original convention passes hidden).
void getServerPublicT(rtl::BSTR *pResultado);
void getServerNameNet(rtl::BSTR *pResultado);
void getServerGuidNet(rtl::BSTR *pResultado);

// Ordinal 11: closes and frees the form, then the process data module, then
// the library data module. A second unload does nothing. During a run (from
// inside its message pumps) the unload is refused with a message and frees
// nothing.
void ZOpUnLoadDll(void);

// Ordinal 12: stores the session (protocol = driver id "SQLite" or "PG",
// connection alias = database, server = PostgreSQL host or socket folder
// with an optional ":port", user, password, company, start-up parameters,
// and "version;date"), creates the library data module, the process data
// module and the process form, and returns the form's native window id
// (created, not shown) in 32 bits. pInReservado is not read. A load while
// a previous one is still loaded unloads that one first.
uint32_t ZOpLoadDll(uint32_t pInReservado, rtl::BSTR pStProtocolo, rtl::BSTR pStAliasCnx,
                    rtl::BSTR pStServidor, rtl::BSTR pStUsuario, rtl::BSTR pStClave,
                    rtl::BSTR pStEmpresa, rtl::BSTR pStParametros, rtl::BSTR pStVersionFecha);

} // extern "C"

// The same entry points as function pointer types, for dlsym.
using TCambiarTamanoW = void (*)(rtl::UnicodeString, rtl::UnicodeString);
using TCambiarTamano = void (*)(int32_t, int32_t);
using TCambiarAltura = void (*)(int32_t);
using TGetServerTextW = void (*)(const char16_t **);
using TGetServerText = void (*)(rtl::BSTR *);
using TZOpLoadDllW = uint32_t (*)(uint32_t, const char16_t *, const char16_t *, const char16_t *,
                                  const char16_t *, const char16_t *, const char16_t *,
                                  const char16_t *, const char16_t *);
using TZOpLoadDll = uint32_t (*)(uint32_t, rtl::BSTR, rtl::BSTR, rtl::BSTR, rtl::BSTR, rtl::BSTR,
                                 rtl::BSTR, rtl::BSTR, rtl::BSTR);
using TZOpUnLoadDll = void (*)();
