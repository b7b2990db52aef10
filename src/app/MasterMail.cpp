#include "MasterMail.h"

#include "LibraryWindow.h"
#include "MailForm.h"
#include "MasterFrm.h"
#include "MasterLibrary.h"
#include "ui/ExtListView.h"
#include "ui/ExtPageControl.h"
#include "ui/Hint.h"
#include "ui/MyStringGridView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QToolButton>
#include <QWhatsThis>

namespace {

const QString kMailHint = QStringLiteral("Mail|Drop titles here to mail them");

// The command row's buttons from left to right; MailTitle goes before the first of them that
// stands right of it.
const char *const kCommandRow[] = {"EditCat",     "MailTitle", "Archive",
                                   "ExportTitle", "PrintCat",  "TrashCat"};

int rowPosition(const QString &name)
{
    for (int i = 0; i < int(std::size(kCommandRow)); ++i) {
        if (name == QLatin1String(kCommandRow[i]))
            return i;
    }
    return -1;
}

void insertCommandButton(QWidget *panel, QToolButton *button)
{
    auto *layout = qobject_cast<QBoxLayout *>(panel->layout());
    if (!layout)
        return;
    const int own = rowPosition(button->objectName());
    int at = layout->count();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget *w = layout->itemAt(i)->widget();
        if (w && rowPosition(w->objectName()) > own) {
            at = i;
            break;
        }
    }
    layout->insertWidget(at, button);
}

QStringList keysOf(TMyStringGrid *grid)
{
    QStringList keys;
    if (grid)
        grid->AllKeys(keys);
    return keys;
}

} // namespace

MasterMail::MasterMail(TMasterFrm &master, MasterLibrary &library, LibraryWindow &libraryWindow)
    : m_master(master), m_library(library), m_libraryWindow(libraryWindow), m_password(&master)
{
    MailTitle = new QToolButton(master.CommandPanel);
    MailTitle->setObjectName(QStringLiteral("MailTitle"));
    MailTitle->setText(tr("Mail"));
    MailTitle->setAcceptDrops(true);
    setHint(MailTitle, kMailHint);
    insertCommandButton(master.CommandPanel, MailTitle);
    MailTitle->installEventFilter(this);
    // The button is meant to be dropped on: a click shows its help.
    connect(MailTitle, &QToolButton::clicked, this, [this] {
        QWhatsThis::showText(MailTitle->mapToGlobal(MailTitle->rect().center()),
                             MailTitle->whatsThis(), MailTitle);
    });

    LibraryMenus &m = libraryWindow.menus();
    const std::pair<QAction *, void (MasterMail::*)()> commands[] = {
        {m.Titlesselected4, &MasterMail::Titlesselected4Click},
        {m.Category2, &MasterMail::Category2Click},
        {m.Allcategories1, &MasterMail::Allcategories1Click},
        {m.Titlesselected1, &MasterMail::Titlesselected1Click},
        {m.Albumselected1, &MasterMail::Albumselected1Click},
        {m.Allalbums2, &MasterMail::Allalbums2Click},
        {m.Mail3, &MasterMail::Mail3Click}};
    for (const auto &[item, handler] : commands)
        connect(item, &QAction::triggered, this, handler);

    MasterSeams &seams = master.seams();
    seams.mailTitle = [this](qint32 key) { MailTitles({QString::number(key)}); };
    seams.closeMail = [this] {
        if (!m_form)
            return false;
        m_form->msSMTP1.Cancel();
        m_form->hide();
        return true;
    };
}

MasterMail::~MasterMail()
{
    m_master.seams().mailTitle = nullptr;
    m_master.seams().closeMail = nullptr;
}

TMailForm &MasterMail::mailForm()
{
    if (!m_form) {
        m_form = std::make_unique<TMailForm>(m_master.settingsPath(),
                                             m_master.workFolders().tempMail, m_library.zip());
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form->setPasswordSource(
            [this](const MailSettings &s) { return m_password.passwordFor(s); },
            [this](const MailSettings &s) { m_password.forget(s); });
    }
    return *m_form;
}

void MasterMail::MailTitles(const QStringList &keys)
{
    if (keys.isEmpty() || m_loading)
        return;
    TMailForm &form = mailForm();
    if (form.transferring())
        return;
    m_loading = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool menus = m_master.menuBar()->isEnabled();
    const bool commands = m_master.CommandPanel->isEnabled();
    m_master.menuBar()->setEnabled(false);
    m_master.CommandPanel->setEnabled(false);
    form.setWindowTitle(QStringLiteral(" Mail the attached ") + QString::number(keys.size()) +
                        QStringLiteral(" title(s)"));
    form.show();
    form.raise();
    form.setStatus(0, tr("Attaching files..."));
    form.setStatus(1, QString());
    form.clearAttachments();
    form.ProgressBar1->setRange(0, int(keys.size()) - 1);
    form.ProgressBar1->setVisible(true);
    const MailLoadReport report = loadMailAttachments(
        m_library.DMM2().store(), m_library.zip(), m_master.workFolders().tempTrash,
        m_master.workFolders().tempMail, keys,
        [&form](int position) {
            form.ProgressBar1->setValue(position);
            QApplication::processEvents();
        },
        [&form] { return form.loadingCancelled() || !form.isVisible(); });
    for (const MailAttachmentLine &line : report.lines)
        form.addAttachment(line);
    form.ProgressBar1->setRange(0, 100);
    form.ProgressBar1->setValue(0);
    form.ProgressBar1->setVisible(false);
    form.setStatus(0, report.failures.isEmpty()
                          ? QString()
                          : tr("Not attached: ") + report.failures.join(QStringLiteral("; ")));
    m_master.menuBar()->setEnabled(menus);
    m_master.CommandPanel->setEnabled(commands);
    QApplication::restoreOverrideCursor();
    m_loading = false;
}

QStringList MasterMail::albumKeys(int albumKey) const
{
    return keysOf(m_library.albums().gridOfKey(albumKey));
}

void MasterMail::Titlesselected4Click()
{
    m_libraryWindow.collectWorkList();
    MailTitles(m_libraryWindow.categorySelection());
}

void MasterMail::Category2Click()
{
    // The summary page ("ALL CATEGORIES") is no category of its own.
    MailTitles(
        keysOf(m_library.categories().gridOfKey(m_libraryWindow.tabs().activeCategoryKey())));
}

void MasterMail::Allcategories1Click()
{
    MailTitles(keysOf(&m_library.categories().summaryGrid()));
}

void MasterMail::Titlesselected1Click()
{
    m_libraryWindow.collectWorkList();
    MailTitles(m_libraryWindow.albumSelection());
}

void MasterMail::Albumselected1Click()
{
    TAlbList &albums = m_library.albums();
    const int index = albums.activeAlbum();
    if (index >= 0)
        MailTitles(keysOf(albums.at(index).grid.get()));
}

void MasterMail::Allalbums2Click()
{
    const TExtListView &list = *m_libraryWindow.tabs().AllAlbLV;
    QStringList keys;
    for (int row = 0; row < list.count(); ++row)
        keys += albumKeys(list.tagAt(row));
    if (keys.isEmpty())
        return;
    QApplication::beep();
    if (m_master.showMessage(QStringLiteral("Are you sure you want to mail ") +
                                 QString::number(keys.size()) + QStringLiteral(" title(s)?"),
                             TMessageDialog::Type::Warning,
                             TMessageDialog::Ok | TMessageDialog::Cancel) == TMessageDialog::Ok)
        MailTitles(keys);
}

void MasterMail::Mail3Click()
{
    m_libraryWindow.collectWorkList();
    MailTitles(m_libraryWindow.albumsActive() ? m_libraryWindow.albumSelection()
                                              : m_libraryWindow.categorySelection());
}

// The drags of the title grids and of the album list, as the Archive button takes them.
QStringList MasterMail::droppedKeys(const QDropEvent *event) const
{
    const QMimeData *mime = event->mimeData();
    if (!mime)
        return {};
    const auto lines = [&](const char *type) {
        return QString::fromUtf8(mime->data(QString::fromLatin1(type)))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    if (mime->hasFormat(QString::fromLatin1(TMyStringGridView::kTitleKeysMime)) &&
        mime->hasFormat(QString::fromLatin1(TMyStringGridView::kSourceGridMime)))
        return lines(TMyStringGridView::kTitleKeysMime);
    TExtListView *list = m_libraryWindow.tabs().AllAlbLV;
    auto *source = qobject_cast<QWidget *>(event->source());
    if (source && (source == list || list->isAncestorOf(source)) &&
        mime->hasFormat(QString::fromLatin1(TExtListView::kItemTagsMime))) {
        QStringList keys;
        for (const QString &tag : lines(TExtListView::kItemTagsMime))
            keys += albumKeys(tag.toInt());
        return keys;
    }
    return {};
}

bool MasterMail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != MailTitle)
        return QObject::eventFilter(watched, event);
    const bool busy = m_loading || (m_form && m_form->transferring());
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!busy && !droppedKeys(drag).isEmpty()) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList keys = droppedKeys(drop);
        if (busy || keys.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The drag finishes first; the mail window opens once it has.
        QMetaObject::invokeMethod(
            this, [this, keys] { MailTitles(keys); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
