#pragma once
// What a folder view shows of one shell item besides its name: its icon and the
// texts of the detail columns.

#include "platform/shell/ShellNamespace.h"

#include <QIcon>
#include <QString>
#include <QStringList>

namespace shell {

enum DetailColumn { ColumnName, ColumnSize, ColumnType, ColumnModified, DetailColumnCount };

// Titles of the detail columns, in column order.
QStringList detailColumnTitles();
// The width a detail column has when the report style is set up.
int defaultColumnWidth(int column);

QIcon itemIcon(const ShellItem& item);
// Empty for folders and for items whose size is unknown.
QString sizeText(const ShellItem& item);
QString typeText(const ShellItem& item);
QString modifiedText(const ShellItem& item);

} // namespace shell
