#include "platform/Sheet.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QToolBar>

namespace platform {

namespace {

// The parts of a window that its answer-waiting sheets cover: all but the menu bar. Disabled, not merely
// overlaid, so neither the mouse nor the keyboard reaches them, and they show that they wait.
class Cover : public QObject
{
public:
    static Cover *of(QWidget *window)
    {
        if (Cover *cover = find(window))
            return cover;
        return new Cover(window);
    }

    static Cover *find(const QWidget *window)
    {
        return dynamic_cast<Cover *>(window->findChild<QObject *>(Name, Qt::FindDirectChildrenOnly));
    }

    void add(QDialog *sheet)
    {
        if (m_sheets.contains(sheet))
            return;
        if (m_sheets.isEmpty())
            cover();
        m_sheets.append(sheet);
    }

    void remove(QObject *sheet)
    {
        if (m_sheets.removeAll(sheet) > 0 && m_sheets.isEmpty())
            uncover();
    }

    bool covered() const { return !m_sheets.isEmpty(); }

private:
    static constexpr QLatin1String Name { "tq_sheetCover" };

    explicit Cover(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(Name);
    }

    void cover()
    {
        // The widget the user was in, before disabling takes the focus from it.
        m_focus = m_window->focusWidget();
        m_parts.clear();
        if (auto *main = qobject_cast<QMainWindow *>(m_window.data())) {
            if (main->centralWidget())
                m_parts.append(main->centralWidget());
            for (QToolBar *bar : main->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly))
                m_parts.append(bar);
        }
        for (const QPointer<QWidget> &part : std::as_const(m_parts))
            part->setEnabled(false);
    }

    void uncover()
    {
        for (const QPointer<QWidget> &part : std::as_const(m_parts)) {
            if (part)
                part->setEnabled(true);
        }
        m_parts.clear();
        // In an inactive window this names the widget that gets the keyboard when the window is activated.
        if (m_focus && m_window && m_window->isVisible() && m_focus->isEnabled())
            m_focus->setFocus(Qt::OtherFocusReason);
        m_focus = nullptr;
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
    QList<QPointer<QWidget>> m_parts;
    QList<QObject *> m_sheets;
};

class SheetBinding : public QObject
{
public:
    SheetBinding(QDialog *sheet, QWidget *window, SheetKind kind)
        : QObject(sheet)
        , m_sheet(sheet)
        , m_window(window)
        , m_kind(kind)
    {
        sheet->installEventFilter(this);
        if (kind == SheetKind::Question) {
            Cover *cover = Cover::of(window);
            connect(sheet, &QObject::destroyed, cover, [cover, sheet] { cover->remove(sheet); });
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_sheet && m_window) {
            if (event->type() == QEvent::Show && m_kind == SheetKind::Question)
                Cover::of(m_window)->add(m_sheet);
            else if (event->type() == QEvent::Hide)
                hidden();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void hidden()
    {
        // Qt forgets the active window as it hides; the window system's focus is still on the sheet.
        const bool hadKeyboard = QApplication::activeWindow() == m_sheet
            || (m_sheet->windowHandle() && QGuiApplication::focusWindow() == m_sheet->windowHandle());
        if (m_kind == SheetKind::Question)
            Cover::of(m_window)->remove(m_sheet);
        if (hadKeyboard)
            giveKeyboardBack(m_window);
    }

    QDialog *m_sheet;
    QPointer<QWidget> m_window;
    SheetKind m_kind;
};

} // namespace

void showSheet(QDialog *sheet, QWidget *window, SheetKind kind)
{
    sheet->setParent(window, sheet->windowFlags());
    sheet->setWindowModality(Qt::NonModal);
    sheet->setWindowTitle(window->windowTitle());
    QObject::connect(window, &QWidget::windowTitleChanged, sheet, &QWidget::setWindowTitle);
    new SheetBinding(sheet, window, kind);
    // A sheet on a window the user is not in waits there without taking the keyboard from the one they are in.
    const QWidget *active = QApplication::activeWindow();
    const bool takesKeyboard
        = kind == SheetKind::Question && (!active || active == window || active->parentWidget() == window);
    sheet->setAttribute(Qt::WA_ShowWithoutActivating, !takesKeyboard);
    if (kind == SheetKind::Progress)
        sheet->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    sheet->show();
    if (takesKeyboard) {
        sheet->raise();
        sheet->activateWindow();
    }
}

bool hasQuestionSheet(const QWidget *window)
{
    const Cover *cover = window ? Cover::find(window) : nullptr;
    return cover && cover->covered();
}

void giveKeyboardBack(QWidget *window)
{
    if (!window || !window->isVisible() || QCoreApplication::closingDown())
        return;
    const QWidget *active = QApplication::activeWindow();
    if (active && active != window && active->isVisible())
        return;
    window->activateWindow();
}

} // namespace platform
