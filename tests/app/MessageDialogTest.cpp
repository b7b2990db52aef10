/*
 * Checks TMessageDialog and the hint helpers. execute() is answered from a zero-delay timer that
 * fires inside the modal loop, inspects the shown buttons and clicks one. Help clicks, closing
 * without a button, and the splitting of "short|long" hint strings into tool, status and
 * what's-this texts are covered. HintDisplay switching tool tips off and on is checked as well.
 */
#include "DialogAnswer.h"
#include "ui/Hint.h"

#include <QHelpEvent>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QWhatsThis>
#include <gtest/gtest.h>

using Button = TMessageDialog::Button;
using Type = TMessageDialog::Type;

TEST(MessageDialog, AnswersTheButtonPressedAndShowsOnlyTheAskedButtons)
{
    struct Case
    {
        Type type;
        TMessageDialog::Buttons buttons;
        Button press;
        const char *caption;
    };
    // Each case asks for a set of buttons and names the one to press and the expected window
    // title.
    const Case cases[] = {
        {Type::Confirmation, Button::Yes | Button::No, Button::No, "Confirm"},
        {Type::Confirmation, Button::Yes | Button::No | Button::Help, Button::Yes, "Confirm"},
        {Type::Error, Button::Ok, Button::Ok, "Error"},
        {Type::Warning, Button::Ok | Button::Cancel, Button::Cancel, "Warning"},
        {Type::Information, Button::Abort | Button::Retry | Button::Ignore, Button::Retry,
         "Information"},
        {Type::Confirmation, Button::Yes | Button::No | Button::All, Button::All, "Confirm"},
    };
    for (const Case &c : cases) {
        TMessageDialog dialog;
        QStringList shown;
        // The single shot fires once execute() is running its loop. Clicking c.press ends the
        // loop, and execute() returns that button.
        QTimer::singleShot(0, [&] {
            for (Button b : {Button::Yes, Button::No, Button::Ok, Button::Cancel, Button::Abort,
                             Button::Retry, Button::Ignore, Button::All, Button::Help}) {
                QPushButton *pb = dialog.button(b);
                // Each of the nine buttons exists exactly when its flag was asked for.
                EXPECT_EQ(pb != nullptr, c.buttons.testFlag(b));
                if (pb) {
                    EXPECT_TRUE(pb->isVisible());
                }
            }
            EXPECT_EQ(dialog.windowTitle(), c.caption);
            dialog.button(c.press)->click();
        });
        EXPECT_EQ(dialog.execute("Some text", c.type, c.buttons, 0, TMessageDialog::Sound::Silent),
                  c.press);
        EXPECT_EQ(dialog.text(), "Some text");
    }
}

TEST(MessageDialog, HelpShowsTheTopicAndKeepsTheDialogOpen)
{
    TMessageDialog dialog;
    bool stillOpen = false;
    QString helpText;
    // Help is clicked while modal, and the dialog must still be visible after it. The help popup
    // is then hidden before No ends the dialog.
    QTimer::singleShot(0, [&] {
        dialog.button(Button::Help)->click();
        stillOpen = dialog.isVisible();
        QWhatsThis::hideText();
        dialog.button(Button::No)->click();
    });
    EXPECT_EQ(dialog.execute("Scan?", Type::Confirmation, Button::Yes | Button::No | Button::Help,
                             201, TMessageDialog::Sound::Silent),
              Button::No);
    EXPECT_TRUE(stillOpen);
    // Context 201 with an empty file name yields the plain topic text.
    EXPECT_EQ(helpTopicText(QString(), 201), "Help topic 201");
}

TEST(MessageDialog, ClosingWithoutAButtonAnswersCancel)
{
    // The answer closes the dialog without pressing a button, and static show() then returns
    // Cancel.
    DialogAnswer escape(Button::NoButton);
    EXPECT_EQ(TMessageDialog::show(nullptr, "Bye", Type::Information, Button::Ok), Button::Cancel);
    EXPECT_TRUE(escape.seen());
    EXPECT_EQ(escape.text(), "Bye");
}

TEST(Hints, ShortPartIsTheToolTipLongPartTheStatusAndHelpText)
{
    struct Case
    {
        const char *hint;
        const char *shortPart;
        const char *longPart;
    };
    // Text before the first bar is the tool tip, and everything after it is the status text.
    // "a|b|c" gives "a" and "b|c", a leading bar gives an empty tool tip, and no bar uses the
    // whole text for both.
    const Case cases[] = {
        {"Edit|Rename a category or edit a title", "Edit", "Rename a category or edit a title"},
        {"|Right mouse click for pop-up menu", "", "Right mouse click for pop-up menu"},
        {"Pause", "Pause", "Pause"},
        {"a|b|c", "a", "b|c"},
    };
    for (const Case &c : cases) {
        QPushButton b;
        setHint(&b, c.hint, 12);
        EXPECT_EQ(b.toolTip(), c.shortPart);
        EXPECT_EQ(b.statusTip(), c.longPart);
        // What's-this text is the long part followed by the help topic text for context 12.
        EXPECT_TRUE(b.whatsThis().endsWith("Help topic 12")) << b.whatsThis().toStdString();
        EXPECT_TRUE(b.whatsThis().startsWith(c.longPart));
    }
}

TEST(Hints, SwitchingHintsOffSuppressesToolTipsOnly)
{
    // Counts the tool-tip requests that reach the control past the application's filters.
    struct Counter : QObject
    {
        int toolTips = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            toolTips += e->type() == QEvent::ToolTip;
            // Returning false lets the event go on to the button.
            return false;
        }
    } counter;
    HintDisplay display;
    QPushButton b("x");
    setHint(&b, "Short|Long");
    b.installEventFilter(&counter);
    auto askForToolTip = [&] {
        QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), b.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&b, &e);
    };
    askForToolTip();
    EXPECT_EQ(counter.toolTips, 1);
    // With hints off the second request never reaches the filter, so the count stays 1. Switching
    // them on again lets the third through.
    display.setShowHints(false);
    askForToolTip();
    EXPECT_EQ(counter.toolTips, 1);
    display.setShowHints(true);
    askForToolTip();
    EXPECT_EQ(counter.toolTips, 2);
}
