// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/row_table.h"

#include <QHeaderView>
#include <QTableView>

namespace kestrova {

void SetUpRowTable(QTableView* view) {
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setWordWrap(false);
  view->verticalHeader()->hide();
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
}

}  // namespace kestrova
