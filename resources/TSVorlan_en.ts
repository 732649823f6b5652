<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>FlashCommand</name>
    <message numerus="yes">
        <source>The bus at %1 answered the scan with %n malformed reply(s) and no device&apos;s identity: check the line settings (--baud, --parity, --stop) and the wiring.</source>
        <translation>
            <numerusform>The bus at %1 answered the scan with %n malformed reply and no device&apos;s identity: check the line settings (--baud, --parity, --stop) and the wiring.</numerusform>
            <numerusform>The bus at %1 answered the scan with %n malformed replies and no device&apos;s identity: check the line settings (--baud, --parity, --stop) and the wiring.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PortsCommand</name>
    <message numerus="yes">
        <source>%n reply(s) to the scan were malformed: check the line settings (--baud, --parity, --stop) and the wiring.</source>
        <translation>
            <numerusform>%n reply to the scan was malformed: check the line settings (--baud, --parity, --stop) and the wiring.</numerusform>
            <numerusform>%n replies to the scan were malformed: check the line settings (--baud, --parity, --stop) and the wiring.</numerusform>
        </translation>
    </message>
</context>
</TS>
