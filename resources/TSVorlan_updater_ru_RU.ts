<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>DropArea</name>
    <message>
        <source>Drop firmware file&lt;br&gt;here</source>
        <translation>Перетащите файл прошивки&lt;br&gt;сюда</translation>
    </message>
    <message>
        <source>Select DFU File</source>
        <translation>Выберите файл DFU</translation>
    </message>
    <message>
        <source>DFU Files (*.dfu)</source>
        <translation>Файлы DFU (*.dfu)</translation>
    </message>
</context>
<context>
    <name>RS485SetupDialog</name>
    <message>
        <source>Serial Port Config</source>
        <translation>Настройка последовательного порта</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Адрес</translation>
    </message>
    <message>
        <source>Scan All</source>
        <translation>Искать все</translation>
    </message>
    <message>
        <source>Connection:</source>
        <translation>Соединение:</translation>
    </message>
    <message>
        <source>Baudrate:</source>
        <translation>Скорость:</translation>
    </message>
    <message>
        <source>Parity:</source>
        <translation>Чётность:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Odd</source>
        <translation>Нечётная</translation>
    </message>
    <message>
        <source>Even</source>
        <translation>Чётная</translation>
    </message>
    <message>
        <source>Stop Bits:</source>
        <translation>Стоп-биты:</translation>
    </message>
</context>
<context>
    <name>UARTCommunicator</name>
    <message>
        <source>Invalid address %1</source>
        <translation>Недопустимый адрес %1</translation>
    </message>
    <message>
        <source>Invalid parity value %1</source>
        <translation>Недопустимое значение чётности %1</translation>
    </message>
    <message>
        <source>Invalid baudrate %1</source>
        <translation>Недопустимая скорость %1</translation>
    </message>
    <message>
        <source>Invalid stop bits value %1</source>
        <translation>Недопустимое число стоп-битов %1</translation>
    </message>
</context>
<context>
    <name>ZARAda</name>
    <message>
        <source>Firmware Updater</source>
        <translation>Обновление прошивки</translation>
    </message>
    <message>
        <source>Restart the bootloader</source>
        <translation>Перезапустить загрузчик</translation>
    </message>
    <message>
        <source>Switch to STM DFU</source>
        <translation>Переключиться в STM DFU</translation>
    </message>
    <message>
        <source>Data storage operations</source>
        <translation>Операции с хранилищем данных</translation>
    </message>
    <message>
        <source>Erase the configuration storage</source>
        <translation>Стереть хранилище настроек</translation>
    </message>
    <message>
        <source>Launch the firmware</source>
        <translation>Запустить прошивку</translation>
    </message>
    <message>
        <source>Search DFU Devices</source>
        <translation>Поиск устройств DFU</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>&lt;no info&gt;</source>
        <translation>&lt;нет сведений&gt;</translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation>Обновление прошивки</translation>
    </message>
    <message>
        <source>Update firmware to %1?</source>
        <translation>Обновить прошивку до %1?</translation>
    </message>
    <message>
        <source>Firmware has been written</source>
        <translation>Прошивка записана</translation>
    </message>
    <message>
        <source>Press &apos;Launch&apos; to reboot the device with the new firmware.</source>
        <translation>Нажмите «Запустить», чтобы перезапустить устройство с новой прошивкой.</translation>
    </message>
    <message>
        <source>The device configuration storage has been erased.</source>
        <translation>Хранилище настроек устройства стёрто.</translation>
    </message>
    <message>
        <source>No DFU capable USB device available</source>
        <translation>Нет USB-устройств с поддержкой DFU</translation>
    </message>
    <message>
        <source>A DFU device is connected, but this user is not allowed to open it (%1).</source>
        <translation>Устройство DFU подключено, но у этого пользователя нет прав на его открытие (%1).</translation>
    </message>
    <message>
        <source>To allow it, save the udev rules shown in the details of this message as %1 and run:</source>
        <translation>Чтобы разрешить доступ, сохраните правила udev из подробностей этого сообщения в файл %1 и выполните:</translation>
    </message>
    <message>
        <source>Then start the updater again with the &quot;dfu&quot; option (%1 --dfu).</source>
        <translation>Затем снова запустите обновление с параметром «dfu» (%1 --dfu).</translation>
    </message>
    <message>
        <source>The device is not connected</source>
        <translation>Устройство не подключено</translation>
    </message>
    <message>
        <source>Busy flashing. Please wait</source>
        <translation>Идёт прошивка. Пожалуйста, подождите</translation>
    </message>
    <message>
        <source>EEPROM Tool</source>
        <translation>Работа с EEPROM</translation>
    </message>
    <message>
        <source>Erase EEPROM?</source>
        <translation>Стереть EEPROM?</translation>
    </message>
    <message>
        <source>Opened firmware file %1</source>
        <translation>Открыт файл прошивки %1</translation>
    </message>
    <message>
        <source>Error erasing old firmware</source>
        <translation>Ошибка стирания старой прошивки</translation>
    </message>
    <message>
        <source>Non-fatal flashing error</source>
        <translation>Некритическая ошибка прошивки</translation>
    </message>
    <message>
        <source>Communication error: %1</source>
        <translation>Ошибка связи: %1</translation>
    </message>
    <message>
        <source>Error reading from file (%1)</source>
        <translation>Ошибка чтения файла (%1)</translation>
    </message>
    <message>
        <source>Error flasing new firmware. Internal error:</source>
        <translation>Ошибка записи новой прошивки. Внутренняя ошибка:</translation>
    </message>
    <message>
        <source>Firmware package processing error:</source>
        <translation>Ошибка обработки пакета прошивки:</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Неизвестная ошибка</translation>
    </message>
    <message>
        <source>The new firmware is being written. If you close the updater now, the device stays in its bootloader: it is not damaged and can be flashed again.</source>
        <translation>Идёт запись новой прошивки. Если закрыть программу обновления сейчас, устройство останется в загрузчике: оно не повреждено, и его можно прошить снова.</translation>
    </message>
    <message>
        <source>To do that, start the updater again with the &quot;dfu&quot; option (%1 --dfu).</source>
        <translation>Для этого снова запустите обновление с параметром «dfu» (%1 --dfu).</translation>
    </message>
    <message>
        <source>Close the updater now?</source>
        <translation>Закрыть программу обновления?</translation>
    </message>
</context>
<context>
    <name>zarada_runner</name>
    <message>
        <source>Busy</source>
        <translation>Занято</translation>
    </message>
    <message>
        <source>Already connected to a device</source>
        <translation>Устройство уже подключено</translation>
    </message>
</context>
<context>
    <name>zarada_uart_worker</name>
    <message>
        <source>Serial port is not set - cannot connect</source>
        <translation>Последовательный порт не задан - подключение невозможно</translation>
    </message>
    <message>
        <source>Cannot connect to %1</source>
        <translation>Не удалось подключиться к %1</translation>
    </message>
    <message>
        <source>Cannot get status - no handle</source>
        <translation>Не удалось получить состояние - нет подключения</translation>
    </message>
    <message>
        <source>Status request error</source>
        <translation>Ошибка запроса состояния</translation>
    </message>
    <message>
        <source>Cannot get device info - no handle</source>
        <translation>Не удалось получить сведения об устройстве - нет подключения</translation>
    </message>
    <message>
        <source>GET INFO error</source>
        <translation>Ошибка запроса сведений (GET INFO)</translation>
    </message>
    <message>
        <source>aborted</source>
        <translation>прервано</translation>
    </message>
    <message>
        <source>Medium busy</source>
        <translation>Линия занята</translation>
    </message>
    <message>
        <source>prepare storage cleanup</source>
        <translation>подготовка очистки хранилища</translation>
    </message>
    <message>
        <source>Erasing</source>
        <translation>Стирание</translation>
    </message>
    <message>
        <source>Cannot erase - not connected</source>
        <translation>Стирание невозможно - нет подключения</translation>
    </message>
    <message>
        <source>Device config storage has been erased</source>
        <translation>Хранилище конфигурации устройства стёрто</translation>
    </message>
    <message>
        <source>Cannot reboot - not connected</source>
        <translation>Перезапуск невозможен - нет подключения</translation>
    </message>
    <message>
        <source>Reboot request failure</source>
        <translation>Не удалось отправить запрос перезапуска</translation>
    </message>
    <message>
        <source>cannot read the firmware file</source>
        <translation>не удалось прочитать файл прошивки</translation>
    </message>
    <message>
        <source>data transfer</source>
        <translation>передача данных</translation>
    </message>
    <message>
        <source>stopped flashing at %1 - internal error %2</source>
        <translation>запись остановлена на %1% - внутренняя ошибка: %2</translation>
    </message>
    <message>
        <source>No active connection</source>
        <translation>Нет активного подключения</translation>
    </message>
    <message>
        <source>Cannot read from %1: %2</source>
        <translation>Не удалось прочитать %1: %2</translation>
    </message>
    <message>
        <source>the firmware file is invalid</source>
        <translation>файл прошивки недействителен</translation>
    </message>
    <message>
        <source>erase</source>
        <translation>стирание</translation>
    </message>
    <message>
        <source>Flashing</source>
        <translation>Запись</translation>
    </message>
</context>
<context>
    <name>zarada_usb_worker</name>
    <message>
        <source>Please specifiy a device to connect to</source>
        <translation>Укажите устройство для подключения</translation>
    </message>
    <message>
        <source>Cannot get status - no handle</source>
        <translation>Не удалось получить состояние - нет подключения</translation>
    </message>
    <message>
        <source>Status request error</source>
        <translation>Ошибка запроса состояния</translation>
    </message>
    <message>
        <source>Cannot get device info - no handle</source>
        <translation>Не удалось получить сведения об устройстве - нет подключения</translation>
    </message>
    <message>
        <source>GET INFO error</source>
        <translation>Ошибка запроса сведений (GET INFO)</translation>
    </message>
    <message>
        <source>Cannot reboot - not connected</source>
        <translation>Перезапуск невозможен - нет подключения</translation>
    </message>
    <message>
        <source>Unknown restart kind %1</source>
        <translation>Неизвестный вид перезапуска %1</translation>
    </message>
    <message>
        <source>Reboot request failure</source>
        <translation>Не удалось отправить запрос перезапуска</translation>
    </message>
    <message>
        <source>Device config storage has been erased</source>
        <translation>Хранилище конфигурации устройства стёрто</translation>
    </message>
    <message>
        <source>prepare storage cleanup</source>
        <translation>подготовка очистки хранилища</translation>
    </message>
    <message>
        <source>erase</source>
        <translation>стирание</translation>
    </message>
    <message>
        <source>Flashing</source>
        <translation>Запись</translation>
    </message>
    <message>
        <source>Erasing</source>
        <translation>Стирание</translation>
    </message>
    <message>
        <source>aborted</source>
        <translation>прервано</translation>
    </message>
    <message>
        <source>No active connection</source>
        <translation>Нет активного подключения</translation>
    </message>
    <message>
        <source>Cannot read from %1: %2</source>
        <translation>Не удалось прочитать %1: %2</translation>
    </message>
    <message>
        <source>the firmware file is invalid</source>
        <translation>файл прошивки недействителен</translation>
    </message>
    <message>
        <source>The fast flash interface is not supported - fallback to the slower one</source>
        <translation>Быстрый интерфейс записи не поддерживается - используется более медленный</translation>
    </message>
    <message>
        <source>data bulk transfer</source>
        <translation>пакетная передача данных</translation>
    </message>
    <message>
        <source>cannot read the firmware file</source>
        <translation>не удалось прочитать файл прошивки</translation>
    </message>
    <message>
        <source>data transfer</source>
        <translation>передача данных</translation>
    </message>
    <message>
        <source>stopped flashing at %1 - internal error %2</source>
        <translation>запись остановлена на %1% - внутренняя ошибка: %2</translation>
    </message>
</context>
<context>
    <name>zarada_worker</name>
    <message>
        <source>no error</source>
        <translation>нет ошибки</translation>
    </message>
    <message>
        <source>flash operation</source>
        <translation>ошибка операции с флеш-памятью</translation>
    </message>
    <message>
        <source>busy</source>
        <translation>занято</translation>
    </message>
    <message>
        <source>invalid address</source>
        <translation>неверный адрес</translation>
    </message>
    <message>
        <source>alignment error</source>
        <translation>ошибка выравнивания</translation>
    </message>
    <message>
        <source>write to non-erased area</source>
        <translation>запись в нестёртую область</translation>
    </message>
    <message>
        <source>read/write protected</source>
        <translation>защита от чтения/записи</translation>
    </message>
    <message>
        <source>crc error</source>
        <translation>ошибка CRC</translation>
    </message>
    <message>
        <source>overrun</source>
        <translation>переполнение</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>неизвестная ошибка</translation>
    </message>
    <message>
        <source>%1 is not a firmware package</source>
        <translation>%1 не является пакетом прошивки</translation>
    </message>
    <message>
        <source>Firmware package %1 is invalid</source>
        <translation>Пакет прошивки %1 повреждён</translation>
    </message>
    <message>
        <source>Incompatible hardware detected.
%1 firmware package is designed for a different board</source>
        <translation>Обнаружено несовместимое оборудование.
Пакет прошивки %1 предназначен для другой платы</translation>
    </message>
    <message>
        <source>The firmaware %1 is %2 bytes bigger than the maximum amount of space available.</source>
        <translation>Прошивка %1 на %2 байт больше, чем доступное место.</translation>
    </message>
    <message>
        <source>Data package %1 is invalid</source>
        <translation>Пакет данных %1 повреждён</translation>
    </message>
    <message>
        <source>Error reading from %1: %2</source>
        <translation>Ошибка чтения из %1: %2</translation>
    </message>
    <message>
        <source>File %1 is not a data package</source>
        <translation>Файл %1 не является пакетом данных</translation>
    </message>
    <message>
        <source>Corrupted package - no data</source>
        <translation>Пакет повреждён - нет данных</translation>
    </message>
    <message>
        <source>No data in the package</source>
        <translation>В пакете нет данных</translation>
    </message>
    <message>
        <source>File %1 is corrupted (data missing)</source>
        <translation>Файл %1 повреждён (не хватает данных)</translation>
    </message>
    <message>
        <source>File %1 is corrupted (entry data missing)</source>
        <translation>Файл %1 повреждён (не хватает данных записи)</translation>
    </message>
    <message>
        <source>Cannot read from %1: %2</source>
        <translation>Не удалось прочитать %1: %2</translation>
    </message>
    <message>
        <source>The device is busy. Please try again later.</source>
        <translation>Устройство занято. Повторите попытку позже.</translation>
    </message>
</context>
</TS>
