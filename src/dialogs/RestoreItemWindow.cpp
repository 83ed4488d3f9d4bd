#include "dialogs/RestoreItemWindow.h"

#include "dialogs/RestoreChoices.h"
#include "platform/Fonts.h"
#include "platform/RowList.h"
#include "platform/Sheet.h"
#include "platform/ShownName.h"
#include "platform/Timer.h"
#include "shell/AppImages.h"

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

const QString SelectItemCaption = QStringLiteral("Select Item");
const QString RestoreCaption = QStringLiteral("Restore");
constexpr int CopyLocationRole = Qt::UserRole;
// The item's name itself; the row shows it as platform::shownName gives it.
constexpr int NameRole = Qt::UserRole + 1;
constexpr int TimerPeriodMs = 100;

// Hands each cell's background to the window before the list paints the cell itself.
class RowPainter : public QStyledItemDelegate
{
public:
    explicit RowPainter(RestoreItemWindow *window)
        : QStyledItemDelegate(window)
        , m_window(window)
    { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_window->FileList_CellBackgroundPaint(
            painter, option.rect, index.row(), index.column(), option.state.testFlag(QStyle::State_Selected));
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    RestoreItemWindow *m_window;
};

} // namespace

RestoreItemWindow::RestoreItemWindow()
    : Placard1(new QFrame(this))
    , restoretitle(new QLabel(QStringLiteral("Select an item to restore..."), Placard1))
    , CancelButton(new QPushButton(QStringLiteral("Cancel"), this))
    , Okbutton(new QPushButton(SelectItemCaption, this))
    , FileList(new platform::RowList<QTreeWidget>(this))
    , Timer1(new platform::Timer(this, TimerPeriodMs, platform::Timer::Multiple))
{
    setWindowTitle(QStringLiteral("Restore"));
    // A sheet: no close box, a fixed size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(400, 282);
    setFont(platform::Fonts::system(13));

    Placard1->setGeometry(0, 0, 400, 25);
    Placard1->setFrameShape(QFrame::StyledPanel);
    restoretitle->setGeometry(0, 0, 400, 25);
    restoretitle->setAlignment(Qt::AlignCenter);
    restoretitle->setTextFormat(Qt::PlainText);
    platform::setTextColour(restoretitle, QColor(85, 85, 85));

    CancelButton->setGeometry(20, 38, 120, 22);
    CancelButton->setAutoDefault(false);
    Okbutton->setGeometry(260, 38, 120, 22);
    Okbutton->setAutoDefault(false);

    FileList->setGeometry(0, 72, 400, 210);
    FileList->setColumnCount(1);
    FileList->setHeaderLabels({ QStringLiteral("Name") });
    FileList->header()->setStretchLastSection(true);
    FileList->header()->setSectionsMovable(false);
    FileList->setRootIsDecorated(false);
    FileList->setItemsExpandable(false);
    FileList->setUniformRowHeights(true);
    FileList->setIconSize(QSize(16, 16));
    FileList->setSelectionMode(QAbstractItemView::SingleSelection);
    FileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FileList->setItemDelegate(new RowPainter(this));
    setTabOrder(FileList, CancelButton);
    setTabOrder(CancelButton, Okbutton);
    FileList->setFocus();

    connect(Okbutton, &QPushButton::clicked, this, &RestoreItemWindow::Okbutton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &RestoreItemWindow::CancelButton_Action);
    connect(Timer1, &platform::Timer::action, this, &RestoreItemWindow::Timer1_Action);
}

void RestoreItemWindow::openOn(QWidget *session)
{
    platform::showSheet(this, session, platform::SheetKind::Question);
    FileList->setFocus();
}

bool RestoreItemWindow::FileList_CellBackgroundPaint(
    QPainter *painter, const QRect &cell, int row, int /*column*/, bool selected)
{
    if (selected || row % 2 != 0)
        return false;
    painter->fillRect(cell, QColor(237, 243, 254));
    return true;
}

void RestoreItemWindow::Okbutton_Action()
{
    const QList<QTreeWidgetItem *> chosen = FileList->selectedItems();
    if (Okbutton->text() == SelectItemCaption) {
        if (chosen.isEmpty())
            return;
        RestoreThisItem = chosen.first()->data(0, NameRole).toString();
        ListFamilyItems();
        return;
    }
    // Out of the way before the session answers: it may have to tell the user why nothing was restored.
    const QPointer<RestoreItemWindow> self(this);
    hide();
    if (!chosen.isEmpty()) {
        emit restoreRequested(m_folder, chosen.first()->data(0, CopyLocationRole).toString(),
            chosen.first()->data(0, NameRole).toString());
    }
    if (self)
        close();
}

void RestoreItemWindow::CancelButton_Action()
{
    // Hidden first: a visible dialog that closes asks reject() again.
    hide();
    close();
}

void RestoreItemWindow::reject()
{
    CancelButton_Action();
}

void RestoreItemWindow::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && FileList->hasFocus() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // The button follows the selection now rather than at the timer's next tick, so Down then Return
        // typed at once chooses the row.
        Timer1_Action();
        if (Okbutton->isEnabled())
            Okbutton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void RestoreItemWindow::Timer1_Action()
{
    Okbutton->setEnabled(!FileList->selectedItems().isEmpty());
}

void RestoreItemWindow::load_backups(const QString &folder, const QList<BackupRecord> &records)
{
    FileList->clear();
    m_folder = folder;
    m_records = records;
    for (const RestoreChoices::Item &item : RestoreChoices::items(m_records, m_folder))
        addRow({ item.name }, item.type);
}

void RestoreItemWindow::ListFamilyItems()
{
    FileList->clear();
    FileList->setColumnCount(3);
    FileList->setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Backup Date") });
    const int width = FileList->viewport()->width();
    FileList->header()->resizeSection(0, width * 40 / 100);
    FileList->header()->resizeSection(1, width * 15 / 100);
    FileList->header()->resizeSection(2, width * 45 / 100);

    // The session waits for this sheet: its folder is still the one step 1 listed, or the session refuses
    // the version.
    for (const RestoreChoices::Version &version : RestoreChoices::versions(m_records, m_folder, RestoreThisItem))
        addRow({ version.name, version.size, version.date }, version.type, version.copyLocation);
    Okbutton->setText(RestoreCaption);
    restoretitle->setText(QStringLiteral("Now select a version to restore"));
}

void RestoreItemWindow::addRow(const QStringList &cells, const QString &type, const QString &copyLocation)
{
    QStringList shown = cells;
    shown[0] = platform::shownName(cells.at(0));
    auto *row = new QTreeWidgetItem(FileList, shown);
    row->setData(0, NameRole, cells.at(0));
    row->setIcon(0, RestoreChoices::isDocument(type) ? AppImages::tinydoc() : AppImages::tinyfolder());
    if (!copyLocation.isEmpty())
        row->setData(0, CopyLocationRole, copyLocation);
}
