#pragma once

class TDtmGnLibre;

// The process error log of the general library: its start, the recording of
// errors into GN_DLOGE or the client error list, the batch cache, the error
// report and the clean-up through the application server.
class GnErrorLog
{
protected:
    explicit GnErrorLog(TDtmGnLibre &self) : m_self(self) {}
    TDtmGnLibre &m_self;
};
