// The cells of a worksheet in the order the grid writers write them: row
// by row from the top, each row from the left, one cell per position (of
// cells that a file places on the same position, the last in the file),
// with the grid's extent: from A1 to the last row and the last column that
// hold a cell. A list already in that order (as the handheld saves it) is
// walked as it stands; any other is walked through 4 bytes an entry of an
// index of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "common/list.h"
#include "sheet/sheet_cell.h"

struct sheet_cell_order {
    const list *cells = nullptr;    // of sheet_cell
    std::vector<uint32_t> indexes;  // the cells' places in grid order; empty: the list's order
    uint32_t count = 0;             // cells in grid order
    uint32_t rows = 0;              // last row that holds a cell, plus 1; 0 without cells
    uint32_t columns = 0;           // the same for the columns

    const sheet_cell *at(uint32_t i) const {
        return list_at<sheet_cell>(cells, indexes.empty() ? i : indexes[i]);
    }
};

sheet_cell_order order_sheet_cells(const list *cells);
