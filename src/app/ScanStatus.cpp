/*
 * Lays out the scan window's controls, most of them members shared through TScanWindow, and
 * connects OK, Exit and the Stop buttons. Each show outside a running scan clears the drive list,
 * the total and rowIndex, then returns to the choosing phase. OK calls the Scan callback directly
 * with the duplicate choice. While it runs, the callback fills the rows through addDriveRow,
 * setRowText and showTotal, and the window is accepted when the callback returns.
 */
#include "ScanStatus.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the widget, so each control is created and named in one
// expression.
template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TScanStatus::TScanStatus(QWidget *parent) : TScanWindow(parent)
{
    setObjectName(QStringLiteral("TScanStatus"));
    setWindowTitle(tr("Scan system for MIDI files"));
    auto *column = new QVBoxLayout(this);

    ExtListView1 = named(new QTreeWidget(this), "ExtListView1");
    ExtListView1->setRootIsDecorated(false);
    ExtListView1->setHeaderLabels(
        {tr("Drive"), tr("Type"), tr("Action"), tr("Directories scanned"), tr("Files found")});
    ExtListView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Draws cell borders so the list reads as a grid.
    ExtListView1->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
    column->addWidget(ExtListView1, 1);

    auto *walkRow = new QHBoxLayout;
    Label3 = named(new QLabel(QStringLiteral("0"), this), "Label3");
    // The walk's Stop; BitBtn2 below is the import's.
    BitBtn1 = named(new QPushButton(tr("Stop"), this), "BitBtn1");
    walkRow->addWidget(new QLabel(tr("MIDI files found:"), this));
    walkRow->addWidget(Label3, 1);
    walkRow->addWidget(BitBtn1);
    column->addLayout(walkRow);

    auto *importRow = new QHBoxLayout;
    ExtProgressBar1 = named(new QProgressBar(this), "ExtProgressBar1");
    BitBtn2 = named(new QPushButton(tr("Stop"), this), "BitBtn2");
    importRow->addWidget(ExtProgressBar1, 1);
    importRow->addWidget(BitBtn2);
    column->addLayout(importRow);

    RadioGroup1 =
        named(new QGroupBox(tr(" If a MIDI file already exists in the database...  "), this),
              "RadioGroup1");
    auto *radios = new QVBoxLayout(RadioGroup1);
    RadioButton1 =
        named(new QRadioButton(tr("Ignore it (recommended)"), RadioGroup1), "RadioButton1");
    RadioButton2 =
        named(new QRadioButton(tr("Add it to the database anyway"), RadioGroup1), "RadioButton2");
    radios->addWidget(RadioButton1);
    radios->addWidget(RadioButton2);
    column->addWidget(RadioGroup1);

    auto *buttons = new QHBoxLayout;
    OKBtn = named(new QPushButton(tr("&Scan system"), this), "OKBtn");
    CancelBtn = named(new QPushButton(tr("&Exit"), this), "CancelBtn");
    // Not auto-default, so pressing Enter on a focused button does not start a scan or exit.
    OKBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    column->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &TScanStatus::OKBtnClick);
    // Exit goes through TScanWindow::reject, which also raises both stop flags.
    connect(CancelBtn, &QPushButton::clicked, this, &TScanStatus::reject);
    // Called only after both Stop buttons exist.
    connectStopButtons();
    resize(560, 360);
}

void TScanStatus::showEvent(QShowEvent *event)
{
    // Resets the window before it is shown.
    FormShow();
    QDialog::showEvent(event);
}

void TScanStatus::FormShow()
{
    // A show during a running scan leaves the rows and counters alone.
    if (m_running)
        return;
    ExtListView1->clear();
    Label3->setText(QStringLiteral("0"));
    rowIndex = 0;
    startChoosing();
}

void TScanStatus::addDriveRow(const QString &drive, const QString &type)
{
    // Passing the tree as parent appends the item as a new top-level row, owned by the tree.
    new QTreeWidgetItem(ExtListView1,
                        {drive, type, tr("Pending"), QStringLiteral("0"), QStringLiteral("0")});
}

void TScanStatus::setRowText(int row, Column column, const QString &text)
{
    // A row out of range is ignored here; rowText returns an empty string for one.
    if (QTreeWidgetItem *item = ExtListView1->topLevelItem(row))
        item->setText(column, text);
}

QString TScanStatus::rowText(int row, Column column) const
{
    const QTreeWidgetItem *item = ExtListView1->topLevelItem(row);
    return item ? item->text(column) : QString();
}

int TScanStatus::rowCount() const
{
    return ExtListView1->topLevelItemCount();
}

void TScanStatus::showTotal(int count)
{
    Label3->setText(QString::number(count));
}

void TScanStatus::OKBtnClick()
{
    // m_running spans the whole scan, so a show event during it clears nothing. RadioButton1
    // checked ("Ignore it") passes true. With no scan set, OK just closes the window.
    m_running = true;
    if (m_scan)
        m_scan(RadioButton1->isChecked());
    m_running = false;
    accept();
}
