#pragma once
// The rows of the Computers tree as a list model: plain texts, replaced whole on a
// rebuild or one at a time when a single computer changed.

#include <QAbstractListModel>
#include <QStringList>

namespace pelidor {

class TTreeModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(FTexts.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= FTexts.size())
            return {};
        return FTexts[index.row()];
    }
    void SetTexts(QStringList texts)
    {
        beginResetModel();
        FTexts = std::move(texts);
        endResetModel();
    }
    void SetText(int row, const QString& text)
    {
        if (row < 0 || row >= FTexts.size() || FTexts[row] == text)
            return;
        FTexts[row] = text;
        Q_EMIT dataChanged(index(row), index(row), {Qt::DisplayRole});
    }
    const QStringList& Texts() const { return FTexts; }

private:
    QStringList FTexts;
};

}  // namespace pelidor
