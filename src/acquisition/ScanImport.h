#pragma once

#include "acquisition/ImportPipeline.h"

#include <QStringList>
#include <functional>

// What a batch of found files is imported as.
struct ScanImportJob
{
    enum class Names {
        Pending,   // the category and artist are set once into the pending fields (scans)
        EveryFile, // given with every file, as a drop or a command would give them
    };
    enum class Title {
        FileName,       // the file name, extension and all (the import makes the title)
        BeforeFirstDot, // the file name up to its first "." (files dropped on the window)
    };

    QStringList files;
    QString categoryName;
    QString lastName;
    QString firstName;
    DuplicateCheck duplicates = DuplicateCheck::On;
    Names names = Names::Pending;
    Title title = Title::FileName;
};

// The import half of the scans: found files go through the import pipeline in plain ascending
// order of their full paths, silently. The category and artist are found or created first.
// Runs on the calling thread; `pump` is called before every file and the loop skips every
// remaining file once the stop flag is set. The pipeline and lists are borrowed.
class TDMM2;

class TScanImport
{
public:
    struct Callbacks
    {
        std::function<void(int count)> started;
        std::function<void(int index, const QString &path, const QString &status)> fileDone;
        // An exception while importing one file, as text; the loop goes on.
        std::function<void(const QString &text)> error;
        std::function<void()> pump;
    };

    TScanImport(TImportPipeline &pipeline, TCatList &categories, TDMM2 &dmm2);

    // Answers how many titles were added.
    int run(ScanImportJob job, const bool &stop, const Callbacks &callbacks);

private:
    TImportPipeline &m_pipeline;
    TCatList &m_categories;
    TDMM2 &m_dmm2;
};
