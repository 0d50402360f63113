#pragma once
// Turns SIGTERM and SIGHUP (and the session manager's logout) into the window's end
// without a question: the open note is saved as "Yes" would save it, then the close
// sequence runs. The signal handler only writes a byte to a pipe; the window thread
// reads it from the event loop.
#include <QObject>

class MainFrame;
class QSessionManager;
class QSocketNotifier;

class SignalBridge : public QObject
{
public:
    explicit SignalBridge(MainFrame& frame);
    ~SignalBridge() override;
    SignalBridge(const SignalBridge&) = delete;
    SignalBridge& operator=(const SignalBridge&) = delete;

private:
    void OnReadable();
    void OnCommitData(QSessionManager& manager);

    MainFrame& m_frame;
    QSocketNotifier* m_notifier = nullptr;
};
