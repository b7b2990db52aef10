#pragma once

#include <QString>
#include <QStringList>

// A read-only check that every live title of the store in `folder` names a category of
// Categories.des and a performer of Artists.des. One readable sentence per fault.
QStringList checkTitleReferences(const QString &folder, const QString &baseName);
