#pragma once

#include "VerbCommand.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>

// Where the subsystems plug into the main window's life cycle. Every hook is optional: an
// unset hook means its subsystem does not exist in this build, and the step is skipped
// without any message claiming it was done. Each hook has one owner: a subsystem sets its hooks
// through a SeamHooks, which clears them when the subsystem goes. Hooks are set before the main
// window is shown; registerDocumentType, which runs while the window is created, comes with its
// options.
class QMimeData;
struct Settings;

// How titles handed to play are played: at once, or through the play menu at the cursor.
// PlayFromKey is Play for a key pressed in a grid: the menu, when one shows, opens at the
// grid's current row rather than at the mouse pointer.
enum class PlayRequest { Play, PlayFromKey, OfferMenu };
// Where titles dropped on the transport's Add buttons join the program: Add puts them last,
// Add + Play first.
enum class ProgramEnd { Last, First };

struct MasterSeams
{
    // Window creation: re-register the document type and its shell verbs.
    std::function<void()> registerDocumentType;

    // Window shown.
    std::function<bool()> isDefaultMidiPlayer;
    std::function<bool()> findPlugInFolders;

    // Deferred start-up, in this order. applyWindowSettings lays the settings over the windows
    // other than the main window before the lists fill them (which tabs show, their layout).
    std::function<void()> applyWindowSettings;
    std::function<void()> loadCategories;
    std::function<void()> openDatabase;
    std::function<void()> loadAlbums;
    std::function<void()> disableConflictingPlugIns;
    std::function<void()> openPlugInManagement;
    std::function<void()> startSystemScan;

    // Verbs. titleForCommand finds the live title whose origin is the command's source text,
    // or imports the file silently without the duplicate check; nullopt when the import
    // failed.
    std::function<std::optional<qint32>(const VerbCommand &)> titleForCommand;
    // A folder handed over (a plain path or the verb Z): its MIDI files and archives imported.
    std::function<void(const VerbCommand &)> importFolder;
    // Adds the title to the play program and plays it; a plug-in command first switches
    // looping on and clears the program.
    std::function<void(qint32 key, bool plugIn)> playTitle;
    std::function<void(qint32 key)> mailTitle;
    // Prints a listing of the titles (decimal keys, display order). Until printing is set, the
    // print items of the library menus stay disabled, as the mail items do until mailTitle is.
    std::function<void(const QStringList &keys)> printTitles;
    std::function<void()> refreshListings;
    // The caption of the active category tab; files dropped on the window go to that category.
    std::function<QString()> activeCategoryCaption;
    // Title keys in decimal, in display order, from the library window.
    std::function<void(const QStringList &keys, PlayRequest request)> playKeys;
    // The marked titles of the active grid of the library window, in display order.
    std::function<QStringList()> markedTitles;
    // Files dragged onto the window: droppedFiles answers the local files the drag carries,
    // or none while the window cannot import them; importDroppedFiles imports them into the
    // category of the active tab and answers the keys of the titles it added, in order.
    std::function<QStringList(const QMimeData *mime)> droppedFiles;
    std::function<QStringList(const QStringList &paths)> importDroppedFiles;

    // Editing the library: a title is about to leave the library (it leaves the play program
    // first); the program changed (its viewer follows); a title's texts changed (the play
    // display follows when it is the current title).
    std::function<void(qint32 key)> titleDeleted;
    std::function<void()> programChanged;
    std::function<void(qint32 key)> titleChanged;
    // Titles (decimal keys, display order) dropped on Add or Add + Play.
    std::function<void(const QStringList &keys, ProgramEnd end)> addDroppedTitles;

    // The state of windows other than the main window, laid over the settings written at exit.
    std::function<void(Settings &)> windowSettings;
    // The mixer's values, laid over the settings written at exit.
    std::function<void(Settings &)> mixerSettings;

    // Messages from other processes.
    std::function<void(int permille)> setPlayPosition; // only acts while playing
    std::function<void()> showMixerWindow;

    // Close, in this order.
    std::function<void()> hideProgramViewer;
    std::function<void()> stopSequencer;
    std::function<void()> clearPendingLoop;
    std::function<void()> saveAlbums;
    std::function<void()> saveCategories;
    std::function<void()> closeDatabase;
    // Hides the mail window and shuts its connection; answers whether the window existed.
    std::function<bool()> closeMail;

    // FinishAll.
    std::function<void()> freePlayProgram;
    std::function<void()> reenablePlugIns;
};
