#pragma once

class TDtmGnLibre;
class TDtmNmPrgse;
class TFrmNmPrgse;

// The module-wide references to the objects that live from load to unload,
// empty until the load creates them through the application's CreateForm
// (which sets each before the object's create handler runs) and again after
// the unload frees them. The process form's create handler and its run use
// the two data modules through them.
extern TDtmGnLibre *DtmGnLibre;
extern TDtmNmPrgse *DtmNmPrgse;
extern TFrmNmPrgse *FrmNmPrgse;
