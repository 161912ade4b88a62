#pragma once

// Rounding and number and text formatting of the general library.
class GnNumbers
{
public:
};
