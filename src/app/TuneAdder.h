#pragma once

#include "acquisition/AdderChoice.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCatList;
class TDMM2;

// " MIDI Selection Information": the modal window in which the user gives one title its title,
// artist and category, or several titles an artist and a category. It changes no title: OK
// resolves the choices to identifiers (creating a typed category or artist at that moment) and
// leaves them in choice(); a blank typed artist or category cancels. Created once and reused;
// the identifier lists parallel to the boxes exist only while the window shows.
class TTuneAdder : public QDialog
{
    Q_OBJECT

public:
    static const QString kNoCommonArtists;
    static const QString kNoCommonCategories;

    TTuneAdder(TDMM2 &dm, TCatList &categories, QWidget *parent = nullptr);

    QLabel *Label2 = nullptr;
    QLineEdit *TitleEdit = nullptr;
    QComboBox *Artists = nullptr;
    QComboBox *Categories = nullptr;
    QPushButton *OKBB = nullptr;
    QPushButton *CancelBB = nullptr;

    // Set-ups; each ends with the modal show and answers its result.
    int setUpOne(const QString &title, const QString &firstName, const QString &category,
                 const QString &lastName);
    int setUpSeveral(int count, const QString &firstName, const QString &category,
                     const QString &lastName);

    // PendingTitle, PendingCategoryId and PendingArtistId as the last OK left them.
    const AdderChoice &choice() const { return m_choice; }
    bool busy() const { return m_busy; }
    const QStringList &categoryIds() const { return m_categoryIds; }
    const QStringList &artistIds() const { return m_artistIds; }

    void OKBBClick();
    void CancelBBClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    enum class Mode { OneTitle, SeveralTitles };
    void fillLists();
    static void showText(QComboBox *box, const QString &text);

    TDMM2 &m_dm;
    TCatList &m_categories;
    Mode m_mode = Mode::OneTitle;
    QString m_firstName;
    QString m_lastName;
    QString m_category;
    QString m_artistShown;
    QString m_categoryShown;
    QStringList m_categoryIds;
    QStringList m_artistIds;
    AdderChoice m_choice;
    bool m_busy = false;
};
