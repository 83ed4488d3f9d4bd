#pragma once

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QModelIndex>

namespace platform {

// A list view in which, after it is filled, no row is current until the user picks one: the first Down,
// Up or Home then selects the first row, End the last. Qt's views make the first row current, without
// selecting it, as they take the focus; the first Down then passed over it and Home and Up did nothing.
// Its rows are never hidden.
template<class View> class RowList : public View
{
public:
    using View::View;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        const bool noneCurrent = !this->currentIndex().isValid();
        View::focusInEvent(event);
        QItemSelectionModel *selection = this->selectionModel();
        if (noneCurrent && selection && this->currentIndex().isValid() && !selection->isSelected(this->currentIndex()))
            selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }

    QModelIndex moveCursor(QAbstractItemView::CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // With no current row Qt's views start every move at the first row, End too.
        if (action == QAbstractItemView::MoveEnd && !this->currentIndex().isValid() && this->model()) {
            const int rows = this->model()->rowCount(this->rootIndex());
            if (rows > 0)
                return this->model()->index(rows - 1, 0, this->rootIndex());
        }
        return View::moveCursor(action, modifiers);
    }
};

} // namespace platform
