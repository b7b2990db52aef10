#pragma once

#include <QString>

// Member names in this program's archives are bare file names: whatever drive, folders, "."
// and ".." a stored or given name carries, only its last element is kept. Both '/' and '\' count
// as separators, since archives made on Windows use either. The answer is empty when nothing
// usable is left ("dir/", "..", "C:"), so such a name can never address a file outside the
// folder it is joined to.
QString zipBareName(const QString &name);
