/*
 * Serves a flat list; resetting even for an unchanged count makes attached views ask for the texts
 * again.
 */
#include "viewer/rowmodel.h"

#include <utility>

namespace pv::viewer {

TRowModel::TRowModel(std::function<QString(int row)> text, QObject* parent)
    : QAbstractListModel(parent), FText(std::move(text))
{
}

void TRowModel::SetRowCount(int rows)
{
  beginResetModel();
  FRows = rows;
  endResetModel();
}

// Rows have no children, so a valid parent counts zero.
int TRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }

QVariant TRowModel::data(const QModelIndex& index, int role) const
{
  if (role != Qt::DisplayRole || !FText || index.row() < 0 || index.row() >= FRows) return {};
  return FText(index.row());
}

} // namespace pv::viewer
