#pragma once

#include <QString>
#include <functional>

class TmsSMTP;

// The status texts a send shows, event by event, and whether the message went out (the sent
// flag: set once the progress passes 95 percent). After a failure the error text stays the
// status; "Connection closed" (with a beep) goes to `showDetail` instead of hiding it.
class TMailStatus
{
public:
    std::function<void(const QString &)> show;
    std::function<void(const QString &)> showDetail;
    std::function<void(int)> progress;
    std::function<void()> beep;

    // Sets the client's events; the client must not outlive this object's use.
    void attach(TmsSMTP &client);
    void reset();
    bool sent() const { return m_sent; }
    const QString &text() const { return m_text; }

private:
    void set(const QString &text);

    bool m_sent = false;
    bool m_failed = false;
    QString m_text;
};
