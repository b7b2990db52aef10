/*
 * Provides a drive chooser over the mount table and a folders-only tree that follows it. TDriveBox
 * keeps the list that refill reads. When the user picks an entry, it checks the drive with
 * DriveReady, asks through m_ask while the drive does not answer, and puts back m_remembered if it
 * still fails. A ready drive emits driveChanged. TDirectoryList shows a QFileSystemModel tree
 * around a mount point and reports the current folder through directoryChanged, whether it was
 * clicked or set in code.
 */
#include "DriveBox.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

TDriveBox::TDriveBox(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, &TDriveBox::onActivated);
}

void TDriveBox::refill()
{
    const QString current = currentText();
    m_mounts = MountTable::read();
    clear();
    for (const MountPoint &m : m_mounts) {
        // Mounts of kind Other are left out, except the root.
        if (m.kind != MountPoint::Kind::Other || m.path == QLatin1String("/"))
            addItem(m.path);
    }
    // Keeps the drive the box showed before the refill, chosen again by the mount that holds that
    // text.
    if (!current.isEmpty())
        selectDriveOf(current);
}

void TDriveBox::selectDriveOf(const QString &path)
{
    const MountPoint m = MountTable::mountOf(m_mounts, path);
    // When no mount holds the path, its path is empty and the root is used.
    const QString drive = m.path.isEmpty() ? QStringLiteral("/") : m.path;
    int index = findText(drive);
    if (index < 0) {
        addItem(drive);
        index = count() - 1;
    }
    setCurrentIndex(index);
    m_remembered = drive;
}

bool TDriveBox::showsFixedDrive() const
{
    for (const MountPoint &m : m_mounts) {
        if (m.path == currentText())
            return m.kind == MountPoint::Kind::Fixed;
    }
    return false;
}

void TDriveBox::focusInEvent(QFocusEvent *event)
{
    // Taken on focus, so a failed pick returns to the drive shown before the user opened the list.
    m_remembered = currentText();
    QComboBox::focusInEvent(event);
}

void TDriveBox::onActivated(int index)
{
    const QString drive = itemText(index);
    bool ready = false;
    try {
        ready = DriveReady(drive, m_mounts);
    } catch (const EInvalidDrive &) {
        ready = false;
    }
    if (!ready) {
        QApplication::beep();
        // With no asker, ok is false and the drive counts as still not ready.
        const bool ok = m_ask && m_ask(drive + QStringLiteral(": is not ready.  Insert disk!"));
        bool nowReady = false;
        try {
            nowReady = ok && DriveReady(drive, m_mounts);
        } catch (const EInvalidDrive &) {
        }
        if (!nowReady) {
            // If m_remembered is not listed, findText gives -1 and the box shows no entry.
            setCurrentIndex(findText(m_remembered));
            return;
        }
    }
    m_remembered = drive;
    emit driveChanged(drive);
}

TDirectoryList::TDirectoryList(QTreeView *view, QObject *parent)
    : QObject(parent), m_view(view), m_model(new QFileSystemModel(this))
{
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setReadOnly(true);
    m_view->setModel(m_model);
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_view->hideColumn(column);
    m_view->header()->hide();
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (!current.isValid())
                    return;
                m_directory = m_model->filePath(current);
                emit directoryChanged(m_directory);
            });
}

void TDirectoryList::setDrive(const QString &mountPoint)
{
    m_model->setRootPath(mountPoint);
    // The root index is the mount's parent, so the mount point itself appears as an item in the
    // tree.
    m_view->setRootIndex(m_model->index(mountPoint).parent());
    setDirectory(mountPoint);
}

void TDirectoryList::setDirectory(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    const QModelIndex index = m_model->index(clean);
    if (index.isValid()) {
        m_view->setCurrentIndex(index);
        m_view->scrollTo(index);
    }
    // Emits only on a real change, so selecting the current folder again emits nothing.
    if (m_directory != clean) {
        m_directory = clean;
        emit directoryChanged(m_directory);
    }
}
