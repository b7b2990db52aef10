/*
 * Tests how SeamHooks sets function members of a MasterSeams through pointers to those members
 * and, on destruction, clears only the ones it set. A member assigned directly or by another owner
 * survives. A freed member can be taken by a new owner. Setting a member that another owner
 * already holds ends the program with a message naming the calling file and line.
 */
#include "app/SeamHooks.h"

#include <gtest/gtest.h>
#include <memory>

TEST(SeamHooksTest, HooksSetThroughOneOwnerAreClearedWhenItGoesAndNoOthers)
{
    MasterSeams seams;
    int saved = 0;
    // Assigned directly rather than through a SeamHooks, so no owner's destruction clears it.
    seams.saveAlbums = [&] { ++saved; };
    {
        SeamHooks hooks(seams);
        hooks.set(&MasterSeams::openDatabase, [] {});
        hooks.set(&MasterSeams::activeCategoryCaption, [] { return QString("Jazz"); });
        ASSERT_TRUE(seams.openDatabase);
        EXPECT_EQ(seams.activeCategoryCaption(), "Jazz");
    }
    // Leaving the block destroyed hooks, which cleared both members it had set.
    EXPECT_FALSE(seams.openDatabase);
    EXPECT_FALSE(seams.activeCategoryCaption);
    ASSERT_TRUE(seams.saveAlbums);
    seams.saveAlbums();
    EXPECT_EQ(saved, 1);
}

TEST(SeamHooksTest, AHookFreedByItsOwnerCanBeTakenByAnother)
{
    MasterSeams seams;
    auto first = std::make_unique<SeamHooks>(seams);
    first->set(&MasterSeams::stopSequencer, [] {});
    // Destroying the first owner frees the member, so the second owner's set is not a conflict.
    first.reset();
    SeamHooks second(seams);
    second.set(&MasterSeams::stopSequencer, [] {});
    EXPECT_TRUE(seams.stopSequencer);
}

TEST(SeamHooksDeathTest, SettingAHookThatIsSetStopsTheProgramNamingThePlace)
{
    // The second pattern is a regular expression that must match the output of the dying child; it
    // needs this test file's name and the line of the conflicting set call.
    EXPECT_DEATH(
        {
            MasterSeams seams;
            SeamHooks library(seams);
            SeamHooks window(seams);
            library.set(&MasterSeams::loadCategories, [] {});
            window.set(&MasterSeams::loadCategories, [] {});
        },
        "SeamHooksTest.cpp:[0-9]+ sets a main-window hook that another subsystem has set");
}
