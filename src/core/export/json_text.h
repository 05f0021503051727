// SPDX-License-Identifier: GPL-3.0-or-later
// JSON texts as the program writes them for data tools: strings escaped one way everywhere.
#pragma once

#include <string>
#include <string_view>

namespace kestrova {

/// Appends `utf8` as a JSON string: quotes and backslashes escaped, control characters as
/// \n, \r, \t or \u00XX, bytes that are not well-formed UTF-8 as U+FFFD.
void AppendJsonString(std::string& out, std::string_view utf8);

}  // namespace kestrova
