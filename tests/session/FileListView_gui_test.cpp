/*
 * Tests the file list's model and view on their own, without a session or server. The model turns
 * a parsed FTP listing into four columns of text, pictures, fonts and row stripes, and the view
 * shows it with 16-pixel rows, shared default column widths and selection helpers. Each test
 * builds its rows with listing() or FTPListing::parse against the fixed Now, hands them to
 * setListing, and reads them back through cell() or the view. Tests that check layout or focus
 * show the view first and then pump events or wait, since widths and focus only settle once the
 * widget is on screen.
 */
#include "ftpkit/FTPListing.h"
#include "platform/Folders.h"
#include "session/FileListModel.h"
#include "session/FileListView.h"
#include "shell/AppImages.h"
#include "support/WaitUntil.h"

#include <QFont>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A fixed "now" for the parser, so dates without a year resolve the same on every run: "Jan 5
// 12:30" is expected as 2026-01-05 12:30, while "Jan 5 2009" keeps its year and is expected at
// midnight.
const QDateTime Now(QDate(2026, 6, 15), QTime(12, 0));

// Parses the text as a listing of /pub, so pathOf gives "/pub/" followed by the row's name.
ftpkit::FTPListing listing(const char *text)
{
    return ftpkit::FTPListing::parse(QStringLiteral("/pub"), QString::fromUtf8(text), Now);
}

// Reads one cell of the model for a role, the display text by default.
QVariant cell(const FileListModel &model, int row, int column, int role = Qt::DisplayRole)
{
    return model.data(model.index(row, column), role);
}

TEST(FileListModel, RowsShowNameSizeDateAndKindWithTheirPictures)
{
    // Points the resource lookup at the test resources, so AppImages has real pictures to compare
    // against; the folder picture is asserted non-null before any comparison.
    platform::Folders::setResources(QStringLiteral(TQ_RESOURCES_DIR));
    FileListModel model;
    model.setListing(listing("drwxr-xr-x 2 u g 4096 Jan 5 12:30 pub\n"
                             "-rw-r--r-- 1 u g 1234 Jan 5 2009 my  report.txt\n"
                             "lrwxrwxrwx 1 u g 8 Jan 5 12:30 www -> /var/www\n"
                             "crw-r--r-- 1 u g 0 Jan 5 12:30 tty\n"));
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 4);
    const QStringList headings { "Name", "Size", "Modified", "Kind" };
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), headings[column]);

    EXPECT_EQ(cell(model, 0, 0).toString(), QStringLiteral("pub"));
    // 4096 bytes is expected to show as "4K".
    EXPECT_EQ(cell(model, 0, 1).toString(), QStringLiteral("4K"));
    EXPECT_EQ(cell(model, 0, 2).toString(), FileListModel::dateText(QDateTime(QDate(2026, 1, 5), QTime(12, 30))));
    EXPECT_EQ(cell(model, 0, 3).toString(), QStringLiteral("Directory"));
    EXPECT_EQ(cell(model, 1, 0).toString(), QStringLiteral("my  report.txt"));
    EXPECT_EQ(cell(model, 1, 2).toString(), FileListModel::dateText(QDateTime(QDate(2009, 1, 5), QTime(0, 0))));
    EXPECT_EQ(cell(model, 2, 0).toString(), QStringLiteral("www"));
    EXPECT_EQ(cell(model, 2, 3).toString(), QStringLiteral("Link"));
    EXPECT_EQ(cell(model, 3, 3).toString(), QString());
    EXPECT_EQ(model.pathOf(2), QStringLiteral("/pub/www"));

    // Folder picture, document picture for files and other kinds, none for a link, whose name is italic.
    auto picture = [&](int row) { return cell(model, row, 0, Qt::DecorationRole).value<QPixmap>(); };
    ASSERT_FALSE(AppImages::tinyfolder().isNull());
    // Pictures are compared by cacheKey, so the row must hand out the very same shared pixmap, not
    // just one with equal pixels.
    EXPECT_EQ(picture(0).cacheKey(), AppImages::tinyfolder().cacheKey());
    EXPECT_EQ(picture(1).cacheKey(), AppImages::tinydoc().cacheKey());
    EXPECT_FALSE(cell(model, 2, 0, Qt::DecorationRole).isValid());
    EXPECT_EQ(picture(3).cacheKey(), AppImages::tinydoc().cacheKey());
    EXPECT_TRUE(cell(model, 2, 0, Qt::FontRole).value<QFont>().italic());
    EXPECT_FALSE(cell(model, 1, 0, Qt::FontRole).isValid());
    EXPECT_FALSE(cell(model, 0, 1, Qt::DecorationRole).isValid());
}

// A hostile size, one past what an entry holds or 30 digits long, shows as the largest an entry holds and leaves
// the kind beside it as listed.
TEST(FileListModel, ASizeBeyondWhatAnEntryHoldsShowsAsTheLargest)
{
    // Switches the default locale to C for this test's scope, so the decimal point in "5.0GB" does
    // not depend on the machine; the destructor restores the system locale even when an ASSERT
    // returns early.
    struct CLocale
    {
        CLocale() { QLocale::setDefault(QLocale::c()); }
        ~CLocale() { QLocale::setDefault(QLocale::system()); }
    } cLocale;
    FileListModel model;
    model.setListing(listing("-rw-r--r-- 1 u g 36028797018963968 Jan 5 2009 over\n"
                             "drwxr-xr-x 2 u g 999999999999999999999999999999 Jan 5 2009 huge\n"
                             "lrwxrwxrwx 1 u g 999999999999999999999999999999 Jan 5 2009 link -> x\n"
                             "-rw-r--r-- 1 u g 5368709120 Jan 5 2009 real\n"));
    ASSERT_EQ(model.rowCount(), 4);
    // 5368709120 is 5 × 1024³ bytes, hence "5.0GB". 36028797018963968 is 2^55, and 33554432 ×
    // 1024³ is also 2^55, so the capped size is expected to round to 33554432.0GB, as the 30-digit
    // sizes are.
    const QStringList sizes { "33554432.0GB", "33554432.0GB", "33554432.0GB", "5.0GB" };
    const QStringList kinds { "File", "Directory", "Link", "File" };
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(cell(model, row, FileListModel::SizeColumn).toString(), sizes[row]) << row;
        EXPECT_EQ(cell(model, row, FileListModel::KindColumn).toString(), kinds[row]) << row;
    }
    // The stored size is capped as well, not only its text, while an in-range size is kept
    // exactly.
    EXPECT_EQ(model.item(0).Size, ftpkit::FTPListItem::MaxSize);
    EXPECT_EQ(model.item(3).Size, 5368709120);
}

// A name that hides or reorders characters shows them as codes; the item keeps the name every command uses.
TEST(FileListModel, ANameShowsTheCharactersThatWouldDisguiseIt)
{
    FileListModel model;
    model.setListing(listing("-rw-r--r-- 1 u g 1 Jan 5 2009 rtl\u202Eexe.png\n"
                             "-rw-r--r-- 1 u g 1 Jan 5 2009 tab\there\n"));
    ASSERT_EQ(model.rowCount(), 2);
    // Only the displayed text replaces the right-to-left override and the tab with <U+XXXX> codes;
    // the item's Name keeps the raw characters.
    EXPECT_EQ(cell(model, 0, 0).toString(), QStringLiteral("rtl<U+202E>exe.png"));
    EXPECT_EQ(model.item(0).Name, QString::fromUtf8("rtl\u202Eexe.png"));
    EXPECT_EQ(cell(model, 1, 0).toString(), QStringLiteral("tab<U+0009>here"));
    EXPECT_EQ(model.item(1).Name, QStringLiteral("tab\there"));
}

// A folder of 100,000 entries is held once: the rows are the kit's listing, shared, and so is the listing
// without hidden entries when there were none to leave out.
TEST(FileListModel, RowsShareTheKitsEntries)
{
    const ftpkit::FTPListing parsed = listing("-rw-r--r-- 1 u g 1 Jan 5 2009 a\n-rw-r--r-- 1 u g 1 Jan 5 2009 b\n");
    const ftpkit::FTPListing visible = parsed.VisibleFiles();
    // With nothing hidden, VisibleFiles hands back the same shared item array: both point at one
    // block of memory.
    EXPECT_EQ(visible.items().constData(), parsed.items().constData());
    FileListModel model;
    model.setListing(visible);
    // The model's row is the parsed listing's own item, compared by address, so loading a listing
    // is expected to copy no entries.
    EXPECT_EQ(&model.item(1), &parsed.Item(1));
    EXPECT_EQ(model.folder(), QStringLiteral("/pub"));
    EXPECT_EQ(model.pathOf(1), QStringLiteral("/pub/b"));

    const ftpkit::FTPListing withHidden
        = listing("-rw-r--r-- 1 u g 1 Jan 5 2009 .a\n-rw-r--r-- 1 u g 1 Jan 5 2009 b\n");
    // A dot-named entry is dropped from the visible listing, which is why sharing is only asserted
    // for a listing with nothing to leave out.
    ASSERT_EQ(withHidden.VisibleFiles().Count(), 1);
    EXPECT_EQ(withHidden.VisibleFiles().Item(0).Name, QStringLiteral("b"));
}

TEST(FileListModel, EveryOtherRowIsStripedFromTheFirst)
{
    FileListModel model;
    model.setListing(listing("-rw-r--r-- 1 u g 1 Jan 5 2009 a\n-rw-r--r-- 1 u g 1 Jan 5 2009 b\n"
                             "-rw-r--r-- 1 u g 1 Jan 5 2009 c\n"));
    for (int column = 0; column < 4; ++column) {
        // Rows 0 and 2 carry a light blue brush in every column, while row 1 has no background
        // value at all, so the view's own base shows through.
        EXPECT_EQ(cell(model, 0, column, Qt::BackgroundRole).value<QBrush>().color(), QColor(237, 243, 254));
        EXPECT_FALSE(cell(model, 1, column, Qt::BackgroundRole).isValid());
        EXPECT_EQ(cell(model, 2, column, Qt::BackgroundRole).value<QBrush>().color(), QColor(237, 243, 254));
    }
}

TEST(FileListView, AHundredThousandEntriesMakeNoWidgetPerRow)
{
    FileListView view;
    view.resize(550, 260);
    view.show();
    // The child widgets are counted before loading; the same count afterwards shows that the rows
    // are only painted, with no widget built for any of them.
    const int widgetsBefore = int(view.findChildren<QWidget *>().size());
    // A "total" line comes before the 100,000 entries, and the row count expected below shows that
    // it does not become a row.
    const QByteArray text = QByteArray("total 1\n").repeated(1) + [] {
        QByteArray lines;
        for (int i = 0; i < 100000; ++i)
            lines += "-rw-r--r-- 1 u g 4096 Jan 5 2009 file" + QByteArray::number(i) + ".txt\n";
        return lines;
    }();
    view.listModel()->setListing(ftpkit::FTPListing::parse(QStringLiteral("/"), QString::fromUtf8(text), Now));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.listModel()->rowCount(), 100000);
    EXPECT_EQ(int(view.findChildren<QWidget *>().size()), widgetsBefore);
    // Scrolling to the end lays out the last rows as well, and no index widget exists for them
    // either.
    view.scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.listModel()->item(99999).Name, QStringLiteral("file99999.txt"));
    EXPECT_EQ(view.indexWidget(view.listModel()->index(99999, 0)), nullptr);
}

// Rows are 16 pixels high: the whole text, descenders and underscores too, must show in them, and a
// typical size in the narrow Size column of a list at its designed width.
TEST(FileListView, RowsAndTheSizeColumnShowTheirWholeText)
{
    FileListView view;
    view.resize(550, 260);
    view.show();
    view.listModel()->setListing(listing("-rw-r--r-- 1 u g 3000000 Jan 5 2009 img_1.jpg\n"
                                         "-rw-r--r-- 1 u g 1023 Jan 5 2009 gyp_q.txt\n"
                                         "-rw-r--r-- 1 u g 209715200 Jan 5 2009 big.tar.gz\n"));
    QCoreApplication::processEvents();
    const QFontMetrics metrics(view.font());
    // The style's horizontal focus-frame margin plus one pixel; the size text with this margin on
    // both sides must fit in the Size cell.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    for (int row = 0; row < 3; ++row) {
        const QRect box = view.visualRect(view.listModel()->index(row, FileListModel::SizeColumn));
        EXPECT_EQ(box.height(), 16);
        EXPECT_LE(metrics.height(), box.height());
        const QString size = cell(*view.listModel(), row, FileListModel::SizeColumn).toString();
        EXPECT_LE(metrics.horizontalAdvance(size) + 2 * margin, box.width()) << size.toStdString();
    }
}

TEST(FileListView, TheDefaultWidthsShareTheListAsFiftyTenTwentyTwenty)
{
    FileListView view;
    view.resize(550, 260);
    view.show();
    const QList<int> widths = view.actualColumnWidths();
    // The width to share is the contents minus a vertical scroll bar's width, counted even though
    // three rows show no bar. With integer division, 530 available pixels would give 265, 53, 106
    // and 106.
    const int available = view.contentsRect().width() - view.verticalScrollBar()->sizeHint().width();
    EXPECT_EQ(widths, (QList<int> { available / 2, available / 10, available / 5, available / 5 }));
    // The shares follow the list's width.
    view.resize(1050, 260);
    // After widening, the first column is recomputed as half of the new width, so the shares are
    // not fixed pixel values.
    EXPECT_EQ(view.actualColumnWidths().first(),
        (view.contentsRect().width() - view.verticalScrollBar()->sizeHint().width()) / 2);
}

TEST(FileListView, ColumnsTheUserDraggedKeepTheirPixels)
{
    FileListView view;
    view.resize(550, 260);
    view.show();
    // A section the user resized keeps its 123 pixels when the view grows, and columnWidthsText is
    // expected to put it first.
    view.header()->resizeSection(0, 123);
    view.resize(900, 260);
    EXPECT_EQ(view.actualColumnWidths().first(), 123);
    EXPECT_TRUE(view.columnWidthsText().startsWith(QStringLiteral("123,")));
}

TEST(FileListView, TheSelectedIndexPrefersTheCurrentRow)
{
    FileListView view;
    view.listModel()->setListing(listing("-rw-r--r-- 1 u g 1 Jan 5 2009 a\n-rw-r--r-- 1 u g 1 Jan 5 2009 b\n"
                                         "-rw-r--r-- 1 u g 1 Jan 5 2009 c\n"));
    // With nothing selected and no current row, selectedIndex is -1.
    EXPECT_EQ(view.selectedIndex(), -1);
    auto *selection = view.selectionModel();
    selection->select(view.listModel()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Setting the current index with Select also selects row 2, so two rows are selected and row 2
    // is the current one.
    selection->setCurrentIndex(view.listModel()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(view.selectedRows(), (QList<int> { 0, 2 }));
    EXPECT_EQ(view.selectedIndex(), 2);
    selection->select(view.listModel()->index(2, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    // Once the current row is deselected, selectedIndex falls back to the one selected row that is
    // left.
    EXPECT_EQ(view.selectedIndex(), 0);
}

} // namespace

namespace {

// After a listing no row is current, also when the list takes the focus again (after a sheet, after
// another window): the first key that moves picks the first row, End the last, as in every file manager.
TEST(FileListView, AFreshListingHasNoCurrentRowUntilAKeyPicksOne)
{
    const ftpkit::FTPListing rows = listing("-rw-r--r-- 1 u g 1 Jan 5 2009 a\n-rw-r--r-- 1 u g 1 Jan 5 2009 b\n"
                                            "-rw-r--r-- 1 u g 1 Jan 5 2009 c\n");
    const struct
    {
        Qt::Key key;
        int selected;
    } cases[] = { { Qt::Key_Down, 0 }, { Qt::Key_Up, 0 }, { Qt::Key_Home, 0 }, { Qt::Key_End, 2 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        QWidget window;
        // The view is a child of the window, so it is deleted along with the window at the end of
        // each case.
        auto *view = new FileListView(&window);
        view->resize(400, 200);
        QWidget elsewhere;
        window.show();
        elsewhere.show();
        window.activateWindow();
        view->setFocus();
        ASSERT_TRUE(waitUntil([&] { return view->hasFocus(); }));
        // Loading a listing while the view already has focus must not leave any row current.
        view->listModel()->setListing(rows);
        EXPECT_FALSE(view->currentIndex().isValid());
        // The keyboard leaves and comes back, as around a sheet.
        elsewhere.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return !view->hasFocus(); }));
        window.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return view->hasFocus(); }));
        EXPECT_FALSE(view->currentIndex().isValid());
        QTest::keyClick(view, c.key);
        EXPECT_EQ(view->selectedRows(), QList<int> { c.selected });
        EXPECT_EQ(view->selectedIndex(), c.selected);
    }
}

} // namespace
