/*
 * Holds the ordered list of title keys and moves play through it. Additions, removals and shuffles
 * keep the current index where a forward step lands on the expected entry. PlayStep asks the host
 * to start titles, skipping failures until one starts or a whole round has failed. The shuffle
 * draws from its own generator, so one seed always gives one order.
 */
#include "playback/PlayProgram.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

std::uint32_t TProgramRandom::clockSeed()
{
    const QTime now = QDateTime::currentDateTimeUtc().time();
    // Example: 01:02:03.004 gives ((1*60+2)*60+3)*1000+4 = 3723004.
    return std::uint32_t(((now.hour() * 60 + now.minute()) * 60 + now.second()) * 1000 +
                         now.msec());
}

std::uint32_t TProgramRandom::next(std::uint32_t n)
{
    m_seed = m_seed * 134775813u + 1u;
    // The high half of seed*n maps the full 32-bit seed onto 0..n-1; with n = 4, a seed at half
    // the range gives 2.
    return std::uint32_t((std::uint64_t(m_seed) * n) >> 32);
}

int TPlayProgram::AddToProgramLast(const QStringList &keys)
{
    m_program.append(keys);
    return int(m_program.size());
}

int TPlayProgram::AddToProgramFirst(const QStringList &keys)
{
    for (int i = 0; i < keys.size(); ++i)
        m_program.insert(i, keys[i]);
    return int(m_program.size());
}

void TPlayProgram::RemoveFromProgram(std::int32_t key)
{
    for (int i = int(m_program.size()) - 1; i >= 0; --i) {
        if (m_program[i].trimmed().toInt() != key)
            continue;
        m_program.removeAt(i);
        if (i <= m_currentIndex)
            --m_currentIndex;
    }
}

void TPlayProgram::dropKey(std::int32_t key)
{
    RemoveFromProgram(key);
    m_active = !m_program.isEmpty();
}

void TPlayProgram::removeAt(int index)
{
    if (index < 0 || index >= m_program.size())
        return;
    const bool wasLast = index == m_program.size() - 1;
    m_program.removeAt(index);
    if (index == m_currentIndex)
        m_currentIndex = wasLast ? int(m_program.size()) : m_currentIndex - 1;
    else if (index < m_currentIndex)
        --m_currentIndex;
}

void TPlayProgram::clear()
{
    m_program.clear();
}

QStringList TPlayProgram::shuffled(const QStringList &program, std::uint32_t seed)
{
    if (program.isEmpty())
        return program;
    const int firstKey = program.first().trimmed().toInt();
    // Draws run over a reversed copy, and each takes its pick out; the final entry needs no draw,
    // so the seed fixes the whole order.
    QStringList work(program.crbegin(), program.crend());
    QStringList result;
    TProgramRandom random(seed);
    while (work.size() > 1)
        result.append(work.takeAt(int(random.next(std::uint32_t(work.size())))));
    result.append(work.takeLast());
    // Keys are compared, so a duplicate of the first key that lands first is also swapped.
    if (result.size() >= 2 && result.first().trimmed().toInt() == firstKey)
        result.swapItemsAt(0, 1);
    return result;
}

void TPlayProgram::ShuffleProgram(std::uint32_t seed)
{
    if (!m_active)
        return;
    m_program = shuffled(m_program, seed);
    // -1 makes the step below start with the new first title.
    m_currentIndex = -1;
    PlayStep(Direction::Forward);
}

QString TPlayProgram::placeText(int index, int count)
{
    return QStringLiteral("Title ") + QString::number(index + 1) + QStringLiteral(" of ") +
           QString::number(count) + QStringLiteral(" in program");
}

void TPlayProgram::PlayStep(Direction direction)
{
    bool haltPaused = false;
    bool attempted = false;
    // Titles that failed and stayed in the program: once they are all that is left, a full
    // round has failed and stepping on would never end.
    QSet<std::int32_t> failedKeys;
    for (;;) {
        // Events are pumped before each attempt. A closing application empties the program, and
        // the emptiness check below then ends the loop.
        m_host.pumpMessages();
        if (m_host.applicationClosing()) {
            m_program.clear();
            m_active = false;
            m_host.setTimer(false);
        }
        if (m_program.isEmpty())
            break;
        m_host.setTimer(false);
        const int count = int(m_program.size());
        if (direction == Direction::Forward) {
            ++m_currentIndex;
            // Stepping past the end without looping still starts the first title, but settle then
            // halts it paused.
            if (m_currentIndex == count && !m_host.autoLooping())
                haltPaused = true;
            if (m_currentIndex >= count || m_currentIndex < 0)
                m_currentIndex = 0;
        } else {
            --m_currentIndex;
            if (m_currentIndex < 0 || m_currentIndex >= count)
                m_currentIndex = count - 1;
        }
        m_currentKey = m_program[m_currentIndex].trimmed().toInt();
        m_active = true;
        m_statusText = placeText(m_currentIndex, count);

        attempted = true;
        if (m_host.startTitle(m_currentKey)) {
            m_host.setTimer(true);
            m_host.settle(haltPaused);
            break;
        }
        // Only a failure that left the program the same size counts here; a title the host dropped
        // shrank the program and cannot come round again.
        if (int(m_program.size()) == count)
            failedKeys.insert(m_currentKey);
        const bool roundFailed =
            std::all_of(m_program.cbegin(), m_program.cend(), [&](const QString &entry) {
                return failedKeys.contains(entry.trimmed().toInt());
            });
        if (roundFailed) {
            m_program.clear();
            break;
        }
    }
    // attempted keeps a program that was empty on entry from being marked as failed play.
    if (attempted && m_program.isEmpty()) {
        // Every title failed: the timer shows the end of play.
        m_active = false;
        m_statusText = QStringLiteral("No program");
        if (!m_host.applicationClosing())
            m_host.setTimer(true);
    }
    m_host.refreshViewer();
}
