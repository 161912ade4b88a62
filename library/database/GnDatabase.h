#pragma once

class TDtmGnLibre;

// Database utilities of the general library: the library's own connection
// DBGnLibre and its set-up, server facts from the settings file, re-query
// with parameters, SQL text and dataset helpers, political-division lookups.
class GnDatabase
{
protected:
    explicit GnDatabase(TDtmGnLibre &self) : m_self(self) {}
    TDtmGnLibre &m_self;
};
