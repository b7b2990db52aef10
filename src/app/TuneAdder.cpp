/*
 * Runs the modal window that takes a title, artist and category for one title, or a common artist
 * and category for several. The set-up methods record the texts to show and call exec. showEvent
 * fills both boxes from the category list and the performer list, keeping parallel lists of their
 * keys, then selects or types the shown text. OK passes each box's state and key list to
 * resolveAdderChoice and keeps an accepted result in m_choice. Hiding drops the key lists. Enter
 * steps from title to artist to category and then acts as OK.
 */
#include "TuneAdder.h"

#include "lists/CatList.h"
#include "lists/DMM2.h"
#include "ui/Hint.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Appended as the last item of each box only in the several-titles mode, and selected there when
// no common artist or category was given.
const QString TTuneAdder::kNoCommonArtists = QStringLiteral("<No common artists>");
const QString TTuneAdder::kNoCommonCategories = QStringLiteral("<No common categories>");

namespace {

// NoInsert keeps typed text out of the list, so item indexes stay aligned with the key lists
// filled beside the box.
QComboBox *nameBox(QWidget *parent, const char *name, const QString &hint)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(260);
    setHint(box, hint);
    return box;
}

// The entry OK takes: the one selected, unless the text was changed since.
AdderBox boxState(const QComboBox *box)
{
    // Editing the text does not move currentIndex. If "Jazz" at index 3 is selected and then
    // changed to "Jazz Rock", the texts differ, so the state is index −1 with text "Jazz Rock".
    const int index = box->currentIndex();
    const bool selected = index >= 0 && box->currentText() == box->itemText(index);
    return {selected ? index : -1, box->currentText()};
}

} // namespace

TTuneAdder::TTuneAdder(TDMM2 &dm, TCatList &categories, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_categories(categories)
{
    setObjectName(QStringLiteral("TuneAdder"));
    setWindowTitle(QStringLiteral(" MIDI Selection Information"));
    setModal(true);
    auto *column = new QVBoxLayout(this);
    auto *selection = new QLabel(QStringLiteral("MIDI Selection:"), this);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    auto *heading = new QLabel(QStringLiteral("Edit Selection Information"), this);
    heading->setAlignment(Qt::AlignCenter);
    selection->setAlignment(Qt::AlignCenter);
    column->addWidget(selection);
    column->addWidget(Label2);
    column->addWidget(heading);

    auto *form = new QFormLayout;
    TitleEdit = new QLineEdit(this);
    TitleEdit->setObjectName(QStringLiteral("TitleEdit"));
    TitleEdit->setPlaceholderText(QStringLiteral("<up to 35 characters incl. spaces>"));
    setHint(TitleEdit, QStringLiteral("Edit title"));
    Artists = nameBox(this, "Artists",
                      QStringLiteral("e.g. Bach, Johann S.  OR  Beatles, The  OR  Mozart"));
    Categories = nameBox(this, "Categories",
                         QStringLiteral("e.g. Big Band  OR  Jazz  OR  Classical  OR  Heavy Metal"));
    form->addRow(QStringLiteral("TITLE"), TitleEdit);
    form->addRow(QStringLiteral("ARTIST"), Artists);
    form->addRow(QStringLiteral("CATEGORY"), Categories);
    column->addLayout(form);

    auto *buttons = new QHBoxLayout;
    OKBB = new QPushButton(QStringLiteral("&OK"), this);
    OKBB->setObjectName(QStringLiteral("OKBB"));
    CancelBB = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBB->setObjectName(QStringLiteral("CancelBB"));
    // With no default button, QDialog does not take Return itself; the event filter decides what
    // Enter does.
    for (QPushButton *b : {OKBB, CancelBB}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    buttons->addStretch(1);
    buttons->addWidget(OKBB);
    buttons->addWidget(CancelBB);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(OKBB, &QPushButton::clicked, this, &TTuneAdder::OKBBClick);
    connect(CancelBB, &QPushButton::clicked, this, &TTuneAdder::CancelBBClick);

    // An editable combo box sends key presses to its inner line edit, so both the box and its line
    // edit are watched.
    for (QWidget *w :
         {static_cast<QWidget *>(TitleEdit), static_cast<QWidget *>(Artists),
          static_cast<QWidget *>(Artists->lineEdit()), static_cast<QWidget *>(Categories),
          static_cast<QWidget *>(Categories->lineEdit())})
        w->installEventFilter(this);
}

void TTuneAdder::showText(QComboBox *box, const QString &text)
{
    // An exact match selects the item; otherwise index −1 clears the selection and the text goes
    // into the edit field, where boxState reports it as typed.
    const int index = box->findText(text, Qt::MatchExactly);
    box->setCurrentIndex(index);
    if (index < 0)
        box->setEditText(text);
}

int TTuneAdder::setUpOne(const QString &title, const QString &firstName, const QString &category,
                         const QString &lastName)
{
    m_mode = Mode::OneTitle;
    Label2->setText(title);
    TitleEdit->setText(title);
    TitleEdit->setEnabled(true);
    // The names themselves are not kept in this mode; showEvent only reads them in the
    // several-titles branch.
    m_artistShown = artistDisplayName(firstName, lastName);
    m_categoryShown = category.trimmed();
    return exec();
}

int TTuneAdder::setUpSeveral(int count, const QString &firstName, const QString &category,
                             const QString &lastName)
{
    m_mode = Mode::SeveralTitles;
    Label2->setText(QString::number(count) +
                    QStringLiteral(" titles to be assigned an artist and a category"));
    TitleEdit->setText(QStringLiteral("Not applicable"));
    TitleEdit->setEnabled(false);
    // Kept so showEvent can tell whether a common artist or category was given.
    m_firstName = firstName;
    m_lastName = lastName;
    m_category = category;
    // A name made only of spaces counts as no artist.
    const bool noArtist = firstName.trimmed().isEmpty() && lastName.trimmed().isEmpty();
    m_artistShown = noArtist ? QStringLiteral("<no common artist selected>")
                             : artistDisplayName(firstName, lastName);
    m_categoryShown = category.trimmed().isEmpty() ? QStringLiteral("<no common category selected>")
                                                   : category.trimmed();
    return exec();
}

void TTuneAdder::fillLists()
{
    // Everything is cleared on each show, so reusing the window never duplicates items or keys.
    Categories->clear();
    Artists->clear();
    m_categoryIds.clear();
    m_artistIds.clear();
    QStringList names;
    QList<int> keys;
    m_categories.fillNameLists(names, keys);
    Categories->addItems(names);
    for (int key : keys)
        m_categoryIds << QString::number(key);
    // Without a performer list the artist box stays empty, and only typed text is possible.
    if (const TPerfList *performers = m_dm.performerList()) {
        QStringList first;
        QStringList last;
        performers->fillNameLists(first, last, keys);
        // first, last and keys are read as parallel lists, with index i used in all three.
        for (int i = 0; i < keys.size(); ++i) {
            Artists->addItem(artistDisplayName(first[i], last[i]));
            m_artistIds << QString::number(keys[i]);
        }
    }
}

void TTuneAdder::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The lists are filled at show time, after the set-up call, so each show reflects the current
    // categories and performers.
    m_busy = false;
    fillLists();
    showText(Artists, m_artistShown);
    showText(Categories, m_categoryShown);
    if (m_mode == Mode::OneTitle) {
        TitleEdit->setFocus();
        return;
    }
    // Added after fillLists, so a sentinel has no key. With 12 artists it sits at index 12, one
    // past the last entry of m_artistIds.
    Artists->addItem(kNoCommonArtists);
    // When an artist was given, showText above has already selected it or typed it.
    if (m_firstName.trimmed().isEmpty() && m_lastName.trimmed().isEmpty())
        Artists->setCurrentIndex(Artists->count() - 1);
    Categories->addItem(kNoCommonCategories);
    if (m_category.trimmed().isEmpty())
        Categories->setCurrentIndex(Categories->count() - 1);
    Artists->setFocus();
}

void TTuneAdder::hideEvent(QHideEvent *event)
{
    // The key lists exist only while the window shows.
    m_categoryIds.clear();
    m_artistIds.clear();
    QDialog::hideEvent(event);
}

bool TTuneAdder::eventFilter(QObject *watched, QEvent *event)
{
    // Only Return and Enter key presses are handled here; everything else goes on to QDialog.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    // From the category box or its line edit, Enter runs OK. Returning true keeps the key from
    // reaching anything else.
    if (watched == TitleEdit)
        Artists->setFocus();
    else if (watched == Artists || watched == Artists->lineEdit())
        Categories->setFocus();
    else
        OKBBClick();
    return true;
}

void TTuneAdder::OKBBClick()
{
    // m_busy stays true from OK until the next show or cancel. The wait cursor covers
    // resolveAdderChoice, which may create a category or artist.
    m_busy = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    AdderChoice choice;
    // Without a performer list nothing is resolved, and choice stays default-constructed.
    if (TPerfList *performers = m_dm.performerList())
        choice = resolveAdderChoice(TitleEdit->text(), boxState(Categories), m_categoryIds,
                                    boxState(Artists), m_artistIds, m_categories, *performers);
    QApplication::restoreOverrideCursor();
    // A refused choice takes the cancel path, so exec answers Rejected and m_choice keeps what the
    // previous OK left.
    if (!choice.accepted) {
        CancelBBClick();
        return;
    }
    m_choice = choice;
    accept();
}

void TTuneAdder::CancelBBClick()
{
    m_busy = false;
    QDialog::reject();
}

// Escape and closing the window come through reject, so they clear m_busy exactly as Cancel does.
void TTuneAdder::reject()
{
    CancelBBClick();
}
