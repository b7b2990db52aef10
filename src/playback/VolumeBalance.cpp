/*
 * Converts between the mixer's left and right levels and the volume and balance sliders, in both
 * directions over a TBalanceRange.
 */
#include "playback/VolumeBalance.h"

#include <algorithm>

TVolumeBalance volumeBalanceFrom(std::int64_t left, std::int64_t right, TBalanceRange range)
{
    TVolumeBalance result;
    result.volume = std::max(left, right);
    if (left > 0 && right > 0) {
        // Integer division truncates toward zero. With left 100, right 50 and half 50, the result
        // is (50-100)*50/100 = -25. A result at either end leaves balance unset.
        const std::int64_t balance = (right - left) * range.half() / result.volume;
        if (balance > range.minimum && balance < range.maximum)
            result.balance = int(balance);
    } else if (left > 0) {
        result.balance = range.minimum;
    } else if (right > 0) {
        result.balance = range.maximum;
    } else {
        result.balance = (range.minimum + range.maximum) / 2;
    }
    return result;
}

TLeftRight leftRightFrom(std::int64_t volume, int balance, TBalanceRange range)
{
    // With balance 50 pulled to 49, half 50 and volume 100, left = 100*(50-49)/50 = 2.
    if (balance <= range.minimum)
        balance = range.minimum + 1;
    else if (balance >= range.maximum)
        balance = range.maximum - 1;
    const int half = range.half();
    TLeftRight result;
    if (balance >= 0) {
        result.right = volume;
        result.left = volume * (half - balance) / half;
    } else {
        result.left = volume;
        result.right = volume * (half + balance) / half;
    }
    return result;
}
