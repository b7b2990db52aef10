/*
 * Exercises TPrintParamFrm, the dialog that picks a report's title, printed columns and page
 * orientation for a shared QPrinter. Interaction uses real mouse and key events. run queues the
 * test body so that it executes inside the dialog's own exec loop, and the body must end the
 * dialog, by a button or by reject, for exec to return. Because the printer is shared, orientation
 * changes are checked on both the form and the printer.
 */
#include "printwindows/PrintParamFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Failed comparisons of texts print the texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class PrintParamFrmTest : public testing::Test
{
protected:
    // PDF output lets the form work on a printer without any printing hardware.
    PrintParamFrmTest() : printer(QPrinter::HighResolution), form(printer)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
    }
    // Check boxes and radio buttons take clicks on their mark and caption, at the left.
    void click(QAbstractButton *b)
    {
        // Clicking at x = 6 hits the indicator at the left edge of a check box or radio button; a
        // push button is clicked in its middle.
        const QPoint at =
            qobject_cast<QPushButton *>(b) ? b->rect().center() : QPoint(6, b->height() / 2);
        QTest::mouseClick(b, Qt::LeftButton, {}, at);
    }
    // Shows the dialog and runs `inside` once it is up; answers how the dialog ended.
    int run(const std::function<void()> &inside)
    {
        // A zero-delay single shot runs only once the event loop turns, which here is inside exec;
        // a body that never closes the dialog leaves exec waiting.
        QTimer::singleShot(0, &form, inside);
        return form.exec();
    }

    // Declared before form, which is constructed from it.
    QPrinter printer;
    TPrintParamFrm form;
};

TEST_F(PrintParamFrmTest, StartsWithTheFourColumnsPortraitAndStaysOnTop)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Set printing parameters"));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    const QList<std::pair<QCheckBox *, QString>> boxes = {
        {form.Cat, "Category"}, {form.Art, "Artist"},  {form.tit, "Title"},
        {form.Dur, "Duration"}, {form.Orig, "Origin"}, {form.Dat, "Date obtained"}};
    for (const auto &[box, caption] : boxes)
        EXPECT_EQ(box->text(), caption);
    // In the column list, 0 marks a printed column and -1 a column left out: by default the first
    // four are printed, and Origin and Date obtained are not.
    EXPECT_EQ(form.columns(), (PrintColumnList{0, 0, 0, 0, -1, -1}));
    EXPECT_EQ(form.BitBtn1->text(), QStringLiteral("&Print!"));
    EXPECT_EQ(form.BitBtn2->text(), QStringLiteral("&Setup..."));
    EXPECT_EQ(form.BitBtn3->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(form.Edit1->toolTip(), QStringLiteral("Report title"));
    EXPECT_TRUE(form.RadioButton1->isChecked());
    EXPECT_EQ(form.RadioButton2->text(), QStringLiteral("&Landscape"));
}

TEST_F(PrintParamFrmTest, PrintAnswersTheEditedTitleAndTheCheckedColumns)
{
    form.setReportTitle(QStringLiteral("Category: Jazz"));
    const int result = run([this] {
        EXPECT_EQ(form.Edit1->text(), QStringLiteral("Category: Jazz"));
        form.Edit1->selectAll();
        QTest::keyClicks(form.Edit1, QStringLiteral("Late night"));
        // Clicking Cat turns Category off and clicking Dat turns Date obtained on, giving {-1, 0,
        // 0, 0, -1, 0}.
        click(form.Cat);
        click(form.Dat);
        click(form.BitBtn1);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(form.reportTitle(), QStringLiteral("Late night"));
    EXPECT_EQ(form.columns(), (PrintColumnList{-1, 0, 0, 0, -1, 0}));
    // Cancelling answers Rejected but keeps the check boxes as they were.
    EXPECT_EQ(run([this] { click(form.BitBtn3); }), QDialog::Rejected);
    EXPECT_EQ(form.columns(), (PrintColumnList{-1, 0, 0, 0, -1, 0})) << "choices are kept";
}

TEST_F(PrintParamFrmTest, OriginRecommendsLandscapeInTheHighlightColour)
{
    run([this] {
        // The normal colour is read before any click, so the restored colour can be compared with
        // it.
        const QColor normal = form.RadioButton2->palette().color(QPalette::WindowText);
        click(form.Orig);
        EXPECT_EQ(form.RadioButton2->text(), QStringLiteral("Landscape (recommended)"));
        EXPECT_EQ(form.RadioButton2->palette().color(QPalette::WindowText),
                  form.palette().color(QPalette::Highlight));
        EXPECT_NE(form.palette().color(QPalette::Highlight), normal);
        click(form.Orig);
        EXPECT_EQ(form.RadioButton2->text(), QStringLiteral("&Landscape"));
        EXPECT_EQ(form.RadioButton2->palette().color(QPalette::WindowText), normal);
        form.reject();
    });
}

TEST_F(PrintParamFrmTest, OrientationButtonsSetThePrinterAtOnceAndFollowItOnShow)
{
    run([this] {
        // Each radio click changes the printer's orientation at once, before the dialog is
        // accepted.
        click(form.RadioButton2);
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        click(form.RadioButton1);
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
        form.reject();
    });
    // A change made to the printer while the dialog is closed shows in the radio buttons the next
    // time the dialog opens.
    printer.setPageOrientation(QPageLayout::Landscape);
    run([this] {
        EXPECT_TRUE(form.RadioButton2->isChecked());
        EXPECT_FALSE(form.RadioButton1->isChecked());
        form.reject();
    });
}

TEST_F(PrintParamFrmTest, SetupOpensThePrinterDialogAndTheButtonsFollowItsChoice)
{
    bool seen = false;
    run([this, &seen] {
        // The printer dialog is modal over this one; it is answered once it shows.
        QTimer::singleShot(0, &form, [this, &seen] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = true;
            EXPECT_EQ(dialog->printer(), &printer);
            printer.setPageOrientation(QPageLayout::Landscape);
            dialog->reject();
        });
        // The click blocks in the printer dialog's modal loop until the queued body rejects that
        // dialog. The orientation set there is in the radio buttons once the click returns.
        click(form.BitBtn2);
        EXPECT_TRUE(form.RadioButton2->isChecked());
        form.reject();
    });
    // `seen` proves the printer dialog really opened; a failed ASSERT inside the lambda returns
    // only from the lambda.
    EXPECT_TRUE(seen);
}

} // namespace
