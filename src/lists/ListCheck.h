#pragma once

#include <QString>
#include <QStringList>

// Read-only checks of the list files in `folder`; they change nothing. One readable sentence
// per fault.

// Categories.des, Artists.des, Albums_A.des and Albums_AT.des: torn files (not a whole number
// of records), duplicate or non-positive keys, album members of albums that do not exist.
QStringList checkListFiles(const QString &folder);

// Every live title of the store names a category of Categories.des and a performer of
// Artists.des.
QStringList checkTitleReferences(const QString &folder, const QString &baseName);
