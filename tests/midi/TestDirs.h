#pragma once

#include <QString>
#include <QtGlobal>

// The source and build folders: from the environment the test runner sets, else the folders
// this test program was configured with.
inline QString sourceDir()
{
    return qEnvironmentVariable("TV_SOURCE_DIR", TV_TEST_SOURCE_DIR);
}

inline QString buildDir()
{
    return qEnvironmentVariable("TV_BUILD_DIR", TV_TEST_BUILD_DIR);
}
