/*
 * Storage for the three shared references, null from static initialisation.
 */
#include "process/ModuleReferences.h"

TDtmGnLibre *DtmGnLibre = nullptr;
TDtmNmPrgse *DtmNmPrgse = nullptr;
TFrmNmPrgse *FrmNmPrgse = nullptr;
