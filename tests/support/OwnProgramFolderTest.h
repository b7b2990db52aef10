#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A test with a program folder and a message bus of its own: the windows it publishes are seen
// by no other test, and nothing touches the user's real folders. Fixtures that override SetUp
// or TearDown call these first and last.
class OwnProgramFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid() && m_runtime.isValid());
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_savedRuntime); }

    QTemporaryDir m_program;
    QTemporaryDir m_runtime;

private:
    QByteArray m_savedRuntime;
};
