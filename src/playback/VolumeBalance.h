#pragma once

#include <cstdint>
#include <optional>

// The arithmetic of the sound control window's volume and balance sliders over a left and a
// right level. Balance runs from minimum to maximum (-50..50 on the window), centred on 0.
struct TBalanceRange
{
    int minimum = -50;
    int maximum = 50;
    int half() const { return (maximum - minimum) / 2; }
};

struct TVolumeBalance
{
    std::int64_t volume = 0;
    // Unset when the slider keeps its position.
    std::optional<int> balance;
};

struct TLeftRight
{
    std::int64_t left = 0;
    std::int64_t right = 0;
};

// Volume is the louder channel and balance (R - L) x half div volume, taken only strictly
// inside the range. A silent channel gives the other channel's volume and the balance at that
// side's end; both silent give volume 0, centred.
TVolumeBalance volumeBalanceFrom(std::int64_t left, std::int64_t right, TBalanceRange range);

// The louder channel gets the volume, the other volume x (half - |balance|) div half; a balance
// at an end of the range counts as one step inside it.
TLeftRight leftRightFrom(std::int64_t volume, int balance, TBalanceRange range);
