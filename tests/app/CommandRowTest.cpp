#include "app/CommandRow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The row on a panel of its own, with tools at the right end as the scans add them: three
// buttons with a picture and a text.
struct Row
{
    Row()
    {
        panel.setFixedHeight(CommandRow::kButtonHeight);
        new QHBoxLayout(&panel);
        row = new CommandRow(&panel);
        tool = new QWidget(&panel);
        auto *tools = new QHBoxLayout(tool);
        tools->setContentsMargins(0, 0, 0, 0);
        for (const char *text : {"Load", "Scan drive", "Scan system"}) {
            auto *b = new QToolButton(tool);
            b->setIcon(panel.style()->standardIcon(QStyle::SP_DriveHDIcon));
            b->setText(QString::fromLatin1(text));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            tools->addWidget(b);
            toolButtons << b;
        }
        panel.layout()->addWidget(tool);
    }
    QRect span() const
    {
        QRect r;
        for (QToolButton *b : row->centredButtons())
            r |= b->geometry();
        return r;
    }

    bool toolsShowText() const
    {
        return std::all_of(toolButtons.begin(), toolButtons.end(), [](QToolButton *b) {
            return b->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
        });
    }

    QWidget panel;
    CommandRow *row = nullptr;
    QWidget *tool = nullptr;
    QList<QToolButton *> toolButtons;
};

TEST(CommandRow, CentredButtonsKeepClearOfNewAndTheTools)
{
    Row r;
    r.panel.show();
    const auto clear = [&] {
        EXPECT_LT(r.span().right(), r.tool->geometry().left());
        EXPECT_GT(r.span().left(), r.row->Panel4->geometry().right());
    };

    // Room enough: centred as always.
    r.panel.setFixedWidth(1400);
    QApplication::processEvents();
    const int sum = 6 * CommandRow::kButtonWidth;
    EXPECT_EQ(r.span().left(), 1400 / 2 - (sum + 25) / 2);
    EXPECT_TRUE(r.toolsShowText());
    clear();

    // Narrower: moved left, then the tools lose their texts, then the buttons narrow; the
    // window's default width of 585 pixels holds them all.
    for (int width : {900, 760, 585}) {
        SCOPED_TRACE(width);
        r.panel.setFixedWidth(width);
        QApplication::processEvents();
        clear();
        EXPECT_GE(r.row->EditCat->width(), CommandRow::kNarrowestButton);
    }
    EXPECT_FALSE(r.toolsShowText());

    // Wide again: texts and full widths are back.
    r.panel.setFixedWidth(1400);
    QApplication::processEvents();
    EXPECT_TRUE(r.toolsShowText());
    EXPECT_EQ(r.span().left(), 1400 / 2 - (sum + 25) / 2);

    // The tools hidden: centred again where they stood.
    r.tool->hide();
    r.panel.setFixedWidth(760);
    QApplication::processEvents();
    EXPECT_EQ(r.span().left(), 760 / 2 - (sum + 25) / 2);
}

} // namespace
