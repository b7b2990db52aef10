#pragma once

#include <QString>

// One command text handed to the program, taken apart: a verb letter and a path ("P/x.mid"),
// a plain absolute path ("/x.mid", played), or a browser plug-in command
// ("NV" + local path + "[" + web address).
struct VerbCommand
{
    enum class Action { Play, Mail, AddOnly };

    Action action = Action::AddOnly;
    bool plugIn = false;
    // False for a plug-in command without a usable "[": no file, nothing happens.
    bool wellFormed = false;
    QString filePath;
    QString titleName;
    QString sourceText;   // the origin the title is found or stored under
    QString categoryName; // the category a new title goes to

    static VerbCommand parse(const QString &text);
};

namespace Categories {
inline const QString kWindowsDefault = QStringLiteral("Windows default");
inline const QString kEmailDefault = QStringLiteral("Email default");
inline const QString kNetscapeDefault = QStringLiteral("Netscape default");
} // namespace Categories

inline const QString kUnknownArtist = QStringLiteral("Unknown");
