#pragma once

// The exit status of a command over one or more devices: any device failure
// makes it 1, else any device missing or refused to this user makes it 3.
class DeviceTally
{
public:
    // One device's own exit status (CliExit_Ok when it went well).
    void add(int status);

    int status() const { return m_status; }
    int total() const { return m_total; }
    int succeeded() const { return m_succeeded; }

private:
    int m_status = 0;
    int m_total = 0;
    int m_succeeded = 0;
};
