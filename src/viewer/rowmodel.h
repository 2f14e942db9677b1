#pragma once
// A list model that holds nothing but its row count: a row's text is asked for only while a view
// shows it, so a list of a million rows costs no row objects.
#include <functional>

#include <QAbstractListModel>

namespace pv::viewer {

class TRowModel : public QAbstractListModel {
public:
  // text gives a row's display text; without it the rows have none.
  explicit TRowModel(std::function<QString(int row)> text = {}, QObject* parent = nullptr);

  void SetRowCount(int rows);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

private:
  std::function<QString(int row)> FText;
  int FRows = 0;
};

} // namespace pv::viewer
