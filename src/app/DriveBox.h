#pragma once

#include "acquisition/MountTable.h"

#include <QComboBox>
#include <functional>

class QFileSystemModel;
class QTreeView;

// The drive box of the scan and load windows: the mounted file systems by mount point. A change
// to a drive that does not answer asks (through `askNotReady`) and puts the previous drive back
// unless the user's OK finds it ready. The directory tree given to it follows it.
class TDriveBox : public QComboBox
{
    Q_OBJECT
public:
    // Answers true for OK. Shown with the drive + ": is not ready.  Insert disk!".
    using AskNotReady = std::function<bool(const QString &text)>;

    explicit TDriveBox(QWidget *parent = nullptr);

    void setAskNotReady(AskNotReady ask) { m_ask = std::move(ask); }
    // Refills from the mount table: fixed and removable mounts, and the root.
    void refill();
    const QList<MountPoint> &mounts() const { return m_mounts; }
    QString drive() const { return currentText(); }
    // Selects the mount that holds `path` (added when the box did not list it).
    void selectDriveOf(const QString &path);
    bool showsFixedDrive() const;

signals:
    void driveChanged(const QString &mountPoint);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    void onActivated(int index);

    QList<MountPoint> m_mounts;
    QString m_remembered;
    AskNotReady m_ask;
};

// A directory tree of one drive: folders only, hidden ones left out.
class TDirectoryList : public QObject
{
    Q_OBJECT
public:
    TDirectoryList(QTreeView *view, QObject *parent = nullptr);

    void setDrive(const QString &mountPoint);
    // Selects `path` (its drive must be the tree's root or above it).
    void setDirectory(const QString &path);
    QString directory() const { return m_directory; }

signals:
    void directoryChanged(const QString &path);

private:
    QTreeView *m_view;
    QFileSystemModel *m_model;
    QString m_directory;
};
