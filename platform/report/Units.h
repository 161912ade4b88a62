#pragma once

namespace report {

// Templates and prepared pages measure in millimetres. Text is laid out on
// a device of this resolution whatever the output, so that a line breaks at
// the same word on screen, on paper and in a PDF.
inline constexpr double kLayoutDpi = 1200.0;
inline constexpr double kMmPerInch = 25.4;

inline constexpr double MmToLayout(double mm)
{
    return mm * kLayoutDpi / kMmPerInch;
}
inline constexpr double LayoutToMm(double px)
{
    return px * kMmPerInch / kLayoutDpi;
}

// Below this, two positions in millimetres are the same position.
inline constexpr double kMmEpsilon = 1e-6;

} // namespace report
