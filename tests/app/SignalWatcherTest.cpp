/*
 * Checks that SignalWatcher turns SIGTERM and SIGINT, raised in this process, into
 * terminationRequested signals carrying the signal number, delivered through the Qt event loop in
 * the order they were raised.
 */
#include "app/SignalWatcher.h"

#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

TEST(SignalWatcher, TerminationSignalsArriveOnTheEventLoopInOrder)
{
    SignalWatcher watcher;
    QSignalSpy spy(&watcher, &SignalWatcher::terminationRequested);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    // The first wait may return false if both signals were already counted before it started, so a
    // non-zero count also passes. A further short wait catches a second delivery that lags.
    EXPECT_TRUE(spy.wait(2000) || spy.count() > 0);
    if (spy.count() < 2)
        spy.wait(500);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), SIGTERM);
    EXPECT_EQ(spy.at(1).at(0).toInt(), SIGINT);
}
