#include "app/CommandRow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The row on a panel of its own, with a tool of 230 pixels at the right end as the scans add.
struct Row
{
    Row()
    {
        panel.setFixedHeight(CommandRow::kButtonHeight);
        new QHBoxLayout(&panel);
        row = new CommandRow(&panel);
        tool = new QWidget(&panel);
        tool->setFixedSize(230, CommandRow::kButtonHeight);
        panel.layout()->addWidget(tool);
    }
    QRect span() const
    {
        QRect r;
        for (QToolButton *b : row->centredButtons())
            r |= b->geometry();
        return r;
    }

    QWidget panel;
    CommandRow *row = nullptr;
    QWidget *tool = nullptr;
};

TEST(CommandRow, CentredButtonsKeepClearOfNewAndTheTools)
{
    Row r;
    r.panel.show();

    // Room enough: centred as always.
    r.panel.setFixedWidth(1400);
    QApplication::processEvents();
    const int sum = 6 * 64;
    EXPECT_EQ(r.span().left(), 1400 / 2 - (sum + 25) / 2);
    EXPECT_LT(r.span().right(), r.tool->geometry().left());

    // Narrower: moved left of the tools, still right of New.
    for (int width : {900, 760}) {
        SCOPED_TRACE(width);
        r.panel.setFixedWidth(width);
        QApplication::processEvents();
        EXPECT_LT(r.span().right(), r.tool->geometry().left());
        EXPECT_GT(r.span().left(), r.row->Panel4->geometry().right());
    }

    // The tools hidden: centred again where they stood.
    r.tool->hide();
    QApplication::processEvents();
    EXPECT_EQ(r.span().left(), 760 / 2 - (sum + 25) / 2);
}

} // namespace
