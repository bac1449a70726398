#pragma once
// The rows of a folder view: the folder's items in the order shown, with their
// texts and icons made when a view asks for them. A large folder is then shown
// as fast as it is read: only the rows on screen are ever formatted.

#include "platform/shell/ShellNamespace.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <vector>

class ShellItemModel final : public QAbstractTableModel {
public:
    explicit ShellItemModel(QObject* parent) : QAbstractTableModel(parent) {}

    // The view shows these items now, in this order.
    void reset(std::vector<shell::ShellItem> items);
    const shell::ShellItem& item(int row) const { return m_items[size_t(row)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<shell::ShellItem> m_items;
    mutable std::vector<QIcon> m_icons; // made on first sight
};
