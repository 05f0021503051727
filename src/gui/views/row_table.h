// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QTableView;

namespace kestrova {

/// Makes `view` a read-only list of records, as every table of the program is: whole rows
/// selected (several with Shift and Ctrl), nothing edited, no wrapping, no row numbers, each
/// row one line of text high.
void SetUpRowTable(QTableView* view);

}  // namespace kestrova
