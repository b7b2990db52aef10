#pragma once

#include "platform/MessageBus.h"

#include <QString>

namespace App {

inline const QString kTitle = QStringLiteral("Tunevarium");
inline const QString kVersion = QStringLiteral("2.2.2");
inline const QString kHelpFile = QStringLiteral("TUNEVARIUM.HLP");
inline const QString kDocumentClass = kTitle + QStringLiteral(".Document");
inline const QString kMainWindowClass = QStringLiteral("TMasterFrm");
inline const QString kPlugInReceiverClass = QStringLiteral("TMsgRcvFrm");

// Window messages shared with other processes; their numbers are part of the contract.
constexpr quint32 kCommandHandOver = WM_USER + 431;
constexpr quint32 kPlugInHandOver = WM_USER + 687;
inline const QString kBringToFront = QStringLiteral("TV_BringToFront");
inline const QString kTrackBarPerc = QStringLiteral("TV_TrackBar_Perc");
inline const QString kTrackBarSetPos = QStringLiteral("TV_TrackBar_SetPos");
inline const QString kShowMixerWindow = QStringLiteral("TV_ShowMixerWindow");
inline const QString kShowBadFileBitmap = QStringLiteral("TV_ShowBadFileBitmap");

// The reply to a command hand-over from an instance that is shutting down: the sender waits
// for it to go and then starts as the instance itself.
constexpr qint64 kHandOverRefusedClosing = -1;

} // namespace App
