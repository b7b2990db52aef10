/*
 * Builds the parameters dialog and links its widgets to the printer. The six column boxes produce
 * the column list, the title edit holds the report title, and the orientation buttons write to the
 * printer as soon as they are clicked. FormShow reads the orientation back from the printer each
 * time the dialog shows and after the printer dialog closes. Ticking Origin relabels and recolours
 * the Landscape button.
 */
#include "printwindows/PrintParamFrm.h"

#include "ui/Hint.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The group must already have a layout, since the box is added to group->layout().
QCheckBox *columnBox(QGroupBox *group, const char *name, PrintColumn column, bool checked)
{
    auto *box = new QCheckBox(printColumnCaption(column), group);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    group->layout()->addWidget(box);
    return box;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TPrintParamFrm::TPrintParamFrm(QPrinter &printer, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), m_printer(printer)
{
    setObjectName(QStringLiteral("PrintParamFrm"));
    setWindowTitle(QStringLiteral("Set printing parameters"));

    GroupBox1 = new QGroupBox(QStringLiteral(" Information "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // This creates the layout that columnBox adds to; without it group->layout() would be null.
    new QVBoxLayout(GroupBox1);
    Cat = columnBox(GroupBox1, "Cat", PrintColumn::Category, true);
    Art = columnBox(GroupBox1, "Art", PrintColumn::Artist, true);
    tit = columnBox(GroupBox1, "tit", PrintColumn::Title, true);
    Dur = columnBox(GroupBox1, "Dur", PrintColumn::Duration, true);
    Orig = columnBox(GroupBox1, "Orig", PrintColumn::Origin, false);
    Dat = columnBox(GroupBox1, "Dat", PrintColumn::DateObtained, false);

    GroupBox2 = new QGroupBox(QStringLiteral("Title "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    Edit1 = new QLineEdit(GroupBox2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    setHint(Edit1, QStringLiteral("Report title"));
    (new QVBoxLayout(GroupBox2))->addWidget(Edit1);

    GroupBox3 = new QGroupBox(QStringLiteral(" Page orientation "), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    RadioButton1 = new QRadioButton(QStringLiteral("&Portrait"), GroupBox3);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    // This is only the initial state; FormShow replaces it from the printer whenever the dialog
    // shows.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("&Landscape"), GroupBox3);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    auto *orientation = new QVBoxLayout(GroupBox3);
    orientation->addWidget(RadioButton1);
    orientation->addWidget(RadioButton2);

    BitBtn1 = button(this, "BitBtn1", QStringLiteral("&Print!"));
    // As the default button, Print is pressed by Enter, which accepts the dialog.
    BitBtn1->setDefault(true);
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("&Setup..."));
    BitBtn3 = button(this, "BitBtn3", QStringLiteral("&Cancel"));

    auto *right = new QVBoxLayout;
    right->addWidget(GroupBox2);
    right->addWidget(GroupBox3);
    right->addStretch(1);
    auto *groups = new QHBoxLayout;
    groups->addWidget(GroupBox1);
    groups->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3})
        buttons->addWidget(b);
    auto *all = new QVBoxLayout(this);
    all->addLayout(groups);
    all->addLayout(buttons);
    setMinimumWidth(420);

    // Accepting only closes the dialog; the caller then reads reportTitle() and columns().
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &TPrintParamFrm::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(Orig, &QCheckBox::toggled, this, &TPrintParamFrm::OrigClick);
    connect(RadioButton1, &QRadioButton::clicked, this, &TPrintParamFrm::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TPrintParamFrm::RadioButton2Click);
    // Called once by hand because toggled fires only on a change, and Orig starts unchecked, so
    // this sets the plain label and palette.
    OrigClick();
}

QString TPrintParamFrm::reportTitle() const
{
    return Edit1->text();
}

void TPrintParamFrm::setReportTitle(const QString &title)
{
    Edit1->setText(title);
}

PrintColumnList TPrintParamFrm::columns() const
{
    PrintColumnList list{};
    // Entry i of the list comes from the i-th box, so this order sets which column each box
    // controls.
    const QCheckBox *const boxes[kPrintColumnCount] = {Cat, Art, tit, Dur, Orig, Dat};
    for (int i = 0; i < kPrintColumnCount; ++i)
        list[size_t(i)] = boxes[i]->isChecked() ? 0 : kColumnNotPrinted;
    return list;
}

void TPrintParamFrm::showEvent(QShowEvent *event)
{
    // This runs before the base event, so the buttons show the printer's current orientation once
    // the dialog is visible.
    FormShow();
    QDialog::showEvent(event);
}

void TPrintParamFrm::FormShow()
{
    const bool landscape = m_printer.pageLayout().orientation() == QPageLayout::Landscape;
    RadioButton2->setChecked(landscape);
    RadioButton1->setChecked(!landscape);
}

bool TPrintParamFrm::setUpPrinter()
{
    // The printer dialog edits m_printer directly.
    QPrintDialog dialog(&m_printer, this);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog"));
    // A report always prints whole: no page ranges, selections or current page.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The buttons are synced even on reject, because the orientation can be changed in the printer
    // dialog.
    FormShow();
    return accepted;
}

void TPrintParamFrm::BitBtn2Click()
{
    // The result is ignored; the parameters dialog stays open either way.
    setUpPrinter();
}

void TPrintParamFrm::OrigClick()
{
    // Origins are long: they fit far better across a landscape page.
    const bool recommend = Orig->isChecked();
    RadioButton2->setText(recommend ? QStringLiteral("Landscape (recommended)")
                                    : QStringLiteral("&Landscape"));
    // When not recommended, the dialog's own palette is applied, which undoes any earlier
    // highlight.
    QPalette p = palette();
    if (recommend)
        p.setColor(QPalette::WindowText, p.color(QPalette::Highlight));
    RadioButton2->setPalette(p);
}

void TPrintParamFrm::RadioButton1Click()
{
    // clicked fires only on user action, not on setChecked, so FormShow never writes the
    // orientation back to the printer.
    m_printer.setPageOrientation(QPageLayout::Portrait);
}

void TPrintParamFrm::RadioButton2Click()
{
    m_printer.setPageOrientation(QPageLayout::Landscape);
}
