#pragma once

#include <atomic>

typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

// Answers the modem-control ioctls (DTR, RTS and the line states) that a pty
// refuses, as a CDC-ACM port accepts them; everything else is left to the pty.
// umockdev calls it on its own thread, so the line state is atomic.
class ModemControlIoctl
{
public:
    ModemControlIoctl();
    ~ModemControlIoctl();
    ModemControlIoctl(const ModemControlIoctl &) = delete;
    ModemControlIoctl &operator=(const ModemControlIoctl &) = delete;

    UMockdevIoctlBase *handler() const { return m_handler; }
    int lines() const { return m_lines.load(); }

private:
    static int onIoctl(UMockdevIoctlBase *base, UMockdevIoctlClient *client, void *self);
    bool handle(UMockdevIoctlClient *client);

    UMockdevIoctlBase *m_handler = nullptr;
    std::atomic<int> m_lines;
};
