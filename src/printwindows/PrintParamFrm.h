#pragma once

#include "print/PrintColumns.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

// "Set printing parameters": the columns, the report title and the page orientation of a
// report. The orientation buttons act on the printer at once and show its orientation whenever
// the dialog shows; "&Setup..." opens the printer dialog, where a printer or a PDF file is
// chosen. The dialog is made once and keeps its choices between reports; the printer must
// outlive it.
class TPrintParamFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TPrintParamFrm(QPrinter &printer, QWidget *parent = nullptr);

    QString reportTitle() const;
    void setReportTitle(const QString &title);
    // 0 for every checked column, -1 for the others.
    PrintColumnList columns() const;
    // The printer dialog of "&Setup..."; answers whether it was accepted.
    bool setUpPrinter();

    QPushButton *BitBtn1 = nullptr; // "&Print!"
    QPushButton *BitBtn2 = nullptr; // "&Setup..."
    QPushButton *BitBtn3 = nullptr; // "&Cancel"
    QGroupBox *GroupBox1 = nullptr;
    QCheckBox *Cat = nullptr;
    QCheckBox *Art = nullptr;
    QCheckBox *tit = nullptr;
    QCheckBox *Dur = nullptr;
    QCheckBox *Orig = nullptr;
    QCheckBox *Dat = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QRadioButton *RadioButton1 = nullptr; // "&Portrait"
    QRadioButton *RadioButton2 = nullptr; // "&Landscape"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void BitBtn2Click();
    void OrigClick();
    void RadioButton1Click();
    void RadioButton2Click();

    QPrinter &m_printer;
};
