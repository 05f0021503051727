// SPDX-License-Identifier: GPL-3.0-or-later
// A parameter's value as text: in its catalogue format for the panel and the exports, or as
// the satellite sent it for data tools.
#pragma once

#include <string>

namespace kestrova {

/// The text of parameter `index`'s value in its catalogue format.
std::string FormatValue(int index, double value, char decimalSeparator);

/// The text of parameter `index`'s value as the satellite sent it, for data tools and the
/// window's read-outs: a field scaled by 0.1 as the exact decimal of its count divided by 10
/// (a count of 189 gives 18.9, -24 gives -2.4), a single-precision field as the shortest
/// text that reads back to the same single (105.611626), any other value as the shortest
/// text that reads back to the same double. `decimalSeparator` stands for the point; no
/// thousands separator; an exponent where the shortest text has one (1e+16). A value that
/// its field cannot hold is written as a double. NaN and infinities give "NaN", "Infinity"
/// and "-Infinity".
std::string ValueText(int index, double value, char decimalSeparator = '.');

/// Appends ValueText(index, value, decimalSeparator) to `out`.
void AppendValueText(std::string& out, int index, double value, char decimalSeparator = '.');

}  // namespace kestrova
