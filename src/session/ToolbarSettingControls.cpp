#include "session/ToolbarSettingControls.h"

#include "platform/ToolbarUtilities.h"
#include "session/SessionToolbar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>

namespace {

// Rows tagged 0, 1, 2... in order, none chosen.
void fillTaggedRows(QComboBox *popup, const QStringList &rows)
{
    for (int tag = 0; tag < rows.size(); ++tag)
        popup->addItem(rows.at(tag), tag);
    popup->setCurrentIndex(-1);
}

} // namespace

ToolbarSettingControls::ToolbarSettingControls(QMainWindow *window, SessionToolbar *toolbar, QWidget *content)
    : QObject(window)
    , m_window(window)
    , m_toolbar(toolbar)
{
    auto hiddenBox = [content](const QString &caption) {
        auto *box = new QCheckBox(caption, content);
        box->setChecked(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->hide();
        return box;
    };
    CheckBox3 = hiddenBox(tr("Links Enabled"));
    CheckBox2 = hiddenBox(tr("Toolbar Button"));
    CheckBox1 = hiddenBox(tr("Toolbar Visible"));
    connect(CheckBox3, &QCheckBox::clicked, this, &ToolbarSettingControls::CheckBox3_Action);
    connect(CheckBox2, &QCheckBox::clicked, this, &ToolbarSettingControls::CheckBox2_Action);
    connect(CheckBox1, &QCheckBox::clicked, this, &ToolbarSettingControls::CheckBox1_Action);
    auto hiddenPopup = [content] {
        auto *popup = new QComboBox(content);
        popup->setFocusPolicy(Qt::NoFocus);
        popup->hide();
        return popup;
    };
    PopupMenu2 = hiddenPopup();
    PopupMenu1 = hiddenPopup();
    connect(PopupMenu2, &QComboBox::activated, this, &ToolbarSettingControls::PopupMenu2_Change);
    connect(PopupMenu1, &QComboBox::activated, this, &ToolbarSettingControls::PopupMenu1_Change);
    StaticText2 = new QLabel(tr("Set Mode:"), content);
    StaticText1 = new QLabel(tr("Set Size:"), content);
    for (QLabel *label : { StaticText2, StaticText1 }) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->hide();
    }
    PopupMenu2_Open();
    PopupMenu1_Open();
}

void ToolbarSettingControls::place(int w)
{
    CheckBox3->move(w + 20, 10);
    CheckBox2->move(w + 20, 30);
    CheckBox1->move(w + 20, 50);
    StaticText2->move(w + 20, 80);
    PopupMenu2->move(w + 90, 80);
    StaticText1->move(w + 20, 110);
    PopupMenu1->move(w + 90, 110);
}

void ToolbarSettingControls::CheckBox1_Action()
{
    platform::ToolbarUtilities::ToolbarVisible(m_window, CheckBox1->isChecked());
}

void ToolbarSettingControls::CheckBox2_Action()
{
    platform::ToolbarUtilities::HasToolbarButton(m_window, CheckBox2->isChecked());
}

void ToolbarSettingControls::CheckBox3_Action()
{
    m_toolbar->ToolItem2->setEnabled(CheckBox3->isChecked());
}

void ToolbarSettingControls::PopupMenu2_Open()
{
    fillTaggedRows(PopupMenu2, { tr("Default"), tr("Icon and Label"), tr("Icon Only"), tr("Label Only") });
}

void ToolbarSettingControls::PopupMenu2_Change()
{
    if (PopupMenu2->currentIndex() != -1)
        platform::ToolbarUtilities::DisplayMode(m_toolbar, PopupMenu2->currentData().toInt());
}

void ToolbarSettingControls::PopupMenu1_Open()
{
    fillTaggedRows(PopupMenu1, { tr("Default"), tr("Normal"), tr("Small") });
}

void ToolbarSettingControls::PopupMenu1_Change()
{
    if (PopupMenu1->currentIndex() != -1)
        platform::ToolbarUtilities::DisplaySize(m_toolbar, PopupMenu1->currentData().toInt());
}
