// Message bus costs: a send or post round trip to a window served by another thread (over its
// socket, as between processes), finding a window among many, publishing one.

#include "platform/MessageBus.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// Windows living on a thread of their own, so that sends from the benchmark thread go over
// the sockets rather than straight to the handler.
class Receivers
{
public:
    // The thread starts first. Each window is created on this thread and moved to the receiver
    // thread, and publish then runs there through a blocking queued call, so every window is
    // published before the constructor returns. Window 0 gets the class name TMasterFrm. Each
    // handler answers with the message's wParam.
    explicit Receivers(int count)
    {
        m_thread.start();
        for (int i = 0; i < count; ++i) {
            auto *w = new BusWindow(i == 0 ? QStringLiteral("TMasterFrm")
                                           : QStringLiteral("Other%1").arg(i),
                                    QStringLiteral("Window %1").arg(i));
            w->setHandler([](const BusMessage &m) { return m.wParam; });
            w->moveToThread(&m_thread);
            QMetaObject::invokeMethod(
                w, [w] { w->publish(); }, Qt::BlockingQueuedConnection);
            m_windows.push_back(w);
        }
    }
    // The deletes must be queued while the thread's event loop still runs. After quit, a blocking
    // queued call would never be served and would wait forever.
    ~Receivers()
    {
        for (BusWindow *w : m_windows)
            QMetaObject::invokeMethod(
                w, [w] { delete w; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

private:
    QThread m_thread;
    std::vector<BusWindow *> m_windows;
};

void BM_SendRoundTrip(benchmark::State &state)
{
    Receivers receivers(1);
    // Dereferenced below without a check, so the TMasterFrm window published by Receivers must be
    // found.
    const auto to = MessageBus::findWindow(QStringLiteral("TMasterFrm"));
    BusMessage msg;
    msg.number = WM_USER + 431;
    msg.hasAtom = true;
    // The atom text holds two lines separated by CR LF, so each send carries a payload of some
    // length.
    msg.atomText = QStringLiteral("P/home/user/music/a tune.mid\r\nZ/home/user/b.mid");
    for (auto _ : state)
        benchmark::DoNotOptimize(MessageBus::send(*to, msg));
}
BENCHMARK(BM_SendRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_PostDelivered(benchmark::State &state)
{
    Receivers receivers(1);
    const auto to = MessageBus::findWindow(QStringLiteral("TMasterFrm"));
    BusMessage msg;
    msg.name = QStringLiteral("TV_TrackBar_Perc");
    for (auto _ : state)
        benchmark::DoNotOptimize(MessageBus::post(*to, msg));
}
BENCHMARK(BM_PostDelivered)->Unit(benchmark::kMicrosecond);

void BM_FindWindow(benchmark::State &state)
{
    // state.range(0) windows, of which only the first is TMasterFrm. This measures a lookup among
    // 1, 10 or 50 published windows.
    Receivers receivers(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MessageBus::findWindow(QStringLiteral("TMasterFrm")));
}
BENCHMARK(BM_FindWindow)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_EnumWindows(benchmark::State &state)
{
    Receivers receivers(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MessageBus::windows());
}
BENCHMARK(BM_EnumWindows)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_PublishUnpublish(benchmark::State &state)
{
    // Lives on the benchmark thread itself, with no receiver thread.
    BusWindow w(QStringLiteral("TMasterFrm"), QStringLiteral("Tunevarium"));
    for (auto _ : state) {
        w.publish();
        w.unpublish();
    }
}
BENCHMARK(BM_PublishUnpublish)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // XDG_RUNTIME_DIR points at a temporary directory that is removed when main returns. It is set
    // before any benchmark publishes a window.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
