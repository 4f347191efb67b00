// SPDX-License-Identifier: Apache-2.0
#include "ui/components/HeaderLayout.h"

#include <algorithm>

#include "core/settings/SettingsStore.h"

namespace tw::ui {

// Each logical column is saved with its visual position and width, in logical order.
void SaveHeaderLayout(const QHeaderView& header, std::string_view columnsKey,
                      std::string_view sortKey) {
    std::vector<ColumnLayout> columns;
    for (int column = 0; column < header.count(); ++column)
        columns.push_back({column, header.visualIndex(column), header.sectionSize(column)});
    SettingsStore& settings = SettingsStore::Instance();
    settings.SaveColumnLayout(columnsKey, columns, true);
    // The sort column and direction are saved only when a sort key is given.
    if (!sortKey.empty())
        settings.WriteSortIndex(sortKey, {header.sortIndicatorSection(),
                                          header.sortIndicatorOrder() == Qt::AscendingOrder});
}

void LoadHeaderLayout(QHeaderView& header, std::string_view columnsKey, std::string_view sortKey) {
    const SettingsStore& settings = SettingsStore::Instance();
    std::vector<ColumnLayout> columns = settings.LoadColumnLayout(columnsKey);
    // Columns are moved in ascending saved order, so each one lands at its slot once the ones
    // before it are placed. Example: ids 2, 0, 1 with orders 0, 1, 2 move 2 to 0, then 0 to 1,
    // then 1 to 2.
    std::sort(columns.begin(), columns.end(),
              [](const ColumnLayout& a, const ColumnLayout& b) { return a.order < b.order; });
    const int count = header.count();
    for (const ColumnLayout& column : columns) {
        if (column.id < 0 || column.id >= count) continue;
        // A width of 0 or less keeps the current width.
        if (column.width > 0) header.resizeSection(column.id, column.width);
        // The order is clamped so a saved position past the end moves the column to the last slot.
        header.moveSection(header.visualIndex(column.id), std::clamp(column.order, 0, count - 1));
    }
    if (sortKey.empty()) return;
    const SortIndex sort = settings.ReadSortIndex(sortKey);
    // A saved sort column outside the header leaves the current sort indicator as it is.
    if (sort.column >= 0 && sort.column < count)
        header.setSortIndicator(sort.column,
                                sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

}  // namespace tw::ui
