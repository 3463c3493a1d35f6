#pragma once
// The rows of the Computers tree as a list model. It holds only the number of rows; a
// row's text is made when the view asks for it, so a rebuild costs the same whether
// the view shows forty rows of two hundred thousand or of forty.

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QAccessible>
#include <QStringList>
#include <functional>

namespace pelidor {

class TTreeModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : FCount; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= FCount || !FText)
            return {};
        return FText(index.row());
    }
    // The function that gives a row's text; set once, before the first SetRowCount.
    void SetTextSource(std::function<QString(int)> text) { FText = std::move(text); }
    // The rows were built again: one reset of the views.
    void SetRowCount(int count)
    {
        beginResetModel();
        FCount = count;
        endResetModel();
    }
    // The rows stay, their texts may have changed: the views are told so only where an
    // assistive technology listens (a notice over every row costs more than the swap of a
    // new list); else the view given draws them again.
    void RowsRedrawn(QAbstractItemView* view)
    {
        if (QAccessible::isActive()) {
            if (FCount > 0)
                Q_EMIT dataChanged(index(0), index(FCount - 1), {Qt::DisplayRole});
        } else {
            view->viewport()->update();
        }
    }
    // The text of one row changed.
    void RowChanged(int row)
    {
        if (row >= 0 && row < FCount)
            Q_EMIT dataChanged(index(row), index(row), {Qt::DisplayRole});
    }
    // Every row's text (the tests read them).
    QStringList Texts() const
    {
        QStringList texts;
        texts.reserve(FCount);
        for (int row = 0; row < FCount; ++row)
            texts << (FText ? FText(row) : QString());
        return texts;
    }

private:
    int FCount = 0;
    std::function<QString(int)> FText;
};

}  // namespace pelidor
