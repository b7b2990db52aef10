// A second start handing its command line to the running program: 10,000 paths of about
// 130 bytes (1.3 MB, more than one bus message) from the sender's call until the receiving
// window has read every argument, over the socket as between processes.

#include "app/AppConstants.h"
#include "app/HandOver.h"
#include "app/SingleInstance.h"
#include "platform/MessageBus.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>

namespace {

// The running program's main window on a thread of its own; it only reads the arguments.
class RunningProgram
{
public:
    RunningProgram()
    {
        m_thread.start();
        m_window = new BusWindow(App::kMainWindowClass, App::kTitle);
        m_window->setHandler([this](const BusMessage &m) {
            if (const auto handed = readHandOver(m))
                m_received += handed->arguments.size();
            return 0;
        });
        m_window->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_window, [w = m_window] { w->publish(); }, Qt::BlockingQueuedConnection);
    }
    ~RunningProgram()
    {
        QMetaObject::invokeMethod(
            m_window, [w = m_window] { delete w; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    qsizetype received() const { return m_received; }

private:
    QThread m_thread;
    BusWindow *m_window = nullptr;
    std::atomic<qsizetype> m_received = 0;
};

void BM_HandOverOfPaths(benchmark::State &state)
{
    const int count = int(state.range(0));
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral("Z/home/user/music/collection/%1/%2.mid")
                     .arg(QString(80, QLatin1Char('x')))
                     .arg(i, 5, 10, QLatin1Char('0'));
    RunningProgram program;
    for (auto _ : state) {
        QString error;
        if (handOverToPreviousInstance(paths, &error) != HandOverResult::HandedOver)
            state.SkipWithError(qPrintable(error));
    }
    if (program.received() != qsizetype(count) * state.iterations())
        state.SkipWithError("arguments went missing");
    state.counters["messages"] = double(handOverMessages(paths).size());
    state.counters["paths/s"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HandOverOfPaths)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir runtime; // a bus of its own
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
