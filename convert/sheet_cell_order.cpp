// Grid order of a worksheet's cells: a look whether the list is in order,
// else an index sorted in place by position and place in the file.
#include "sheet_cell_order.h"

#include <algorithm>

namespace {

uint32_t position_of(const sheet_cell *cell) {
    return (static_cast<uint32_t>(cell->row) << 8) | cell->column;
}

}  // namespace

sheet_cell_order order_sheet_cells(const list *cells) {
    sheet_cell_order order;
    order.cells = cells;
    const uint32_t length = get_list_length(cells);
    bool in_order = true;
    for (uint32_t i = 0; i < length; i++) {
        const sheet_cell *cell = list_at<sheet_cell>(cells, i);
        order.rows = std::max<uint32_t>(order.rows, cell->row + 1u);
        order.columns = std::max<uint32_t>(order.columns, cell->column + 1u);
        if (i > 0 && position_of(list_at<sheet_cell>(cells, i - 1)) >= position_of(cell))
            in_order = false;
    }
    if (in_order) {
        order.count = length;
        return order;
    }
    order.indexes.resize(length);
    for (uint32_t i = 0; i < length; i++) order.indexes[i] = i;
    // By position, and among cells of one position by place in the file,
    // so that the last of them ends its stretch.
    std::sort(order.indexes.begin(), order.indexes.end(), [&](uint32_t a, uint32_t b) {
        const uint32_t pa = position_of(list_at<sheet_cell>(cells, a));
        const uint32_t pb = position_of(list_at<sheet_cell>(cells, b));
        return pa != pb ? pa < pb : a < b;
    });
    uint32_t kept = 0;
    for (uint32_t i = 0; i < length; i++) {
        const bool last_of_position =
            i + 1 == length || position_of(list_at<sheet_cell>(cells, order.indexes[i])) !=
                                   position_of(list_at<sheet_cell>(cells, order.indexes[i + 1]));
        if (last_of_position) order.indexes[kept++] = order.indexes[i];
    }
    order.indexes.resize(kept);
    order.count = kept;
    return order;
}
