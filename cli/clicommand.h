#pragma once

#include <QObject>
#include <QString>
#include <functional>

class CliOutput;
class DeviceArrival;
class QCommandLineParser;
class Rs485Line;
class UartBusScan;

// One command of the tool. The application adds the command's options to a
// parser, lets the command take its values (a refusal there is a usage
// error), starts it in the event loop and ends when it reports its exit
// status. An interrupt asks the command to stop at its next safe point.
class CliCommand : public QObject
{
    Q_OBJECT

public:
    explicit CliCommand(CliOutput &output, QObject *parent = nullptr);

    // The command's options and positional arguments.
    virtual void addOptions(QCommandLineParser &parser) = 0;
    // Takes the parsed values; false with a message for the usage line.
    virtual bool configure(const QCommandLineParser &parser, QString *error) = 0;
    // The JSON code of configure()'s refusal: "usage" unless the command
    // tells a finer one (a package file it cannot use, say).
    virtual QString refusalCode() const;
    virtual void start() = 0;
    // Ctrl+C: stop safely; the default ends the command at once.
    virtual void interrupt();

signals:
    void finished(int status);

protected:
    // Progress of one of `devices` devices: named only when there are several.
    void relayProgress(int devices, const QString &label, const QString &phase, int percent);

    // Ends the command before any device was touched (the reason already
    // told): the result with its code, then finished(status).
    void endEarly(const QString &command, int status, const QString &code);
    // The port checked, then a scan of the bus there on that line, shown as
    // "scanning the bus... n/255"; scanned() once it is over. CliExit_Ok
    // while it runs, else the exit status after telling why.
    int scanBus(UartBusScan &scan, const QString &port, const Rs485Line &line,
                const std::function<void()> &scanned);

    // --wait: begin() at once when waitMs < 0, else once present() holds
    // or the limit passed, with a progress line meanwhile.
    void beginOnArrival(DeviceArrival &arrival, int waitMs, const std::function<bool()> &present,
                        const std::function<void()> &begin);
    // Ctrl+C during that wait: ends the command (true), nothing done.
    bool endWaitOnInterrupt(DeviceArrival &arrival, const QString &command);

    CliOutput &out;
};
