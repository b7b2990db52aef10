#pragma once

#include <QString>

// The category names the data module copies into title records; the main window's category
// list answers them.
class CategoryNames
{
public:
    virtual ~CategoryNames() = default;
    // Empty when no category has that key.
    virtual QString categoryName(int categoryKey) const = 0;
};

// The performer list the data module owns: the names it copies into title records, and the
// save (with purge of unused performers) at close.
class PerformerNames
{
public:
    virtual ~PerformerNames() = default;
    // Empty texts when no performer has that key.
    virtual void performerNames(int performerKey, QString &first, QString &last) const = 0;
    virtual void savePerformers() = 0;
};
