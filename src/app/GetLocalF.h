#pragma once

#include <QDialog>
#include <QList>
#include <QListWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTreeView;
class TDirectoryList;
class TDriveBox;

// The file list of the load window: the files of one folder that match the filter. What it
// drags carries the full paths in a format of its own, so that only it can fill the chosen list.
class TFileListBox : public QListWidget
{
    Q_OBJECT
public:
    static inline const QString kMimeType = QStringLiteral("application/x-tunevarium-file-list");

    explicit TFileListBox(QWidget *parent = nullptr);

    // Lists the files of `directory` whose names match one of the masks ("*.mid;*.rmi").
    void setDirectoryAndMask(const QString &directory, const QString &masks);
    QString directory() const { return m_directory; }
    // The directory with a trailing "/", then each selected name.
    QStringList selectedPaths() const;

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;

private:
    QString m_directory;
};

// " Select MIDI files to add": a drive, directory and file type, files dragged (or double
// clicked) into the chosen list, and the artist and category for them. OK (or Enter in the
// category box) resolves the artist and category through `setResolve`; the caller imports the
// chosen files once the window has closed with OK.
class TGetLocalF : public QDialog
{
    Q_OBJECT
public:
    // Resolves names to identifiers and leaves them where the import takes them.
    struct Choice
    {
        int categoryIndex = -1; // index in the category box, -1 for a typed text
        QString categoryText;
        int artistIndex = -1;
        QString artistText;
    };
    using Resolve = std::function<void(const Choice &)>;

    static inline const QString kFilter =
        QStringLiteral("MIDI files (*.mid; *.rmi)|*.mid;*.rmi|Zip files (*.zip)|*.zip|MIDI and "
                       "Zip files|*.mid;*.rmi;*.zip|All files (*.*)|*.*");

    explicit TGetLocalF(QWidget *parent = nullptr);

    void setResolve(Resolve resolve) { m_resolve = std::move(resolve); }
    void setAskNotReady(std::function<bool(const QString &)> ask);
    // Fills the two boxes (on every show, before it).
    void setChoices(const QStringList &artists, const QStringList &categories);
    // The folder whose drive the box returns to when it was left on one that is not fixed.
    void setHomeFolder(const QString &folder) { m_homeFolder = folder; }
    void setDirectory(const QString &path);

    // The chosen files, in list order (sorted).
    QStringList chosenFiles() const;
    void clearChosen();
    // Adds the selected files of the file list that are not chosen yet.
    void addSelectedFiles();

    TDriveBox *DriveComboBox1 = nullptr;
    QTreeView *DirectoryListBox1 = nullptr;
    QComboBox *FilterComboBox1 = nullptr;
    TFileListBox *FileListBox1 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QComboBox *Artists = nullptr;
    QComboBox *Categories = nullptr;
    QCheckBox *DupCheck = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void OKBtnClick();
    void resolveChoice();
    void applyFilter();
    void updateOk();

    TDirectoryList *m_directories = nullptr;
    Resolve m_resolve;
    QString m_homeFolder;
};
