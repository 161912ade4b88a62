#pragma once

#include "library/records/OutputFiles.h"

// Process records of the general library: output file names, process
// flags and table counters.
class GnRecords : public GnOutputFiles
{
};
