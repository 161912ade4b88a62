#pragma once

// Starts the module's error log on the client side, records one error and
// formats pValue with two decimals and a comma through the general library.
// Writes the text (UTF-8, terminated) into out and answers 0, or answers
// -1 when the log did not take the error and -2 when out is too small.
extern "C" __attribute__((visibility("default"))) int ZOtroFormatear(double pValue, char *out,
                                                                     int size);
