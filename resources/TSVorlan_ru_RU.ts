<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>DfuLoop</name>
    <message>
        <source>Firmware Updater</source>
        <translation>Обновление прошивки</translation>
    </message>
    <message>
        <source>A problem with the Updater application has been detected. The applictaion will be closed.</source>
        <translation>Обнаружена проблема в программе обновления. Программа будет закрыта.</translation>
    </message>
</context>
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
    <name>FanLink</name>
    <message>
        <source>Port %1 is not available</source>
        <translation>Порт %1 недоступен</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>Не удаётся открыть %1: %2</translation>
    </message>
    <message>
        <source>Invalid record received in place of record %1</source>
        <translation>Вместо записи %1 получена недопустимая запись</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Reset settings</source>
        <translation>Сброс настроек</translation>
    </message>
    <message>
        <source>Are you sure you want to reset &lt;b&gt;all&lt;/b&gt; settings?&lt;br&gt;This operation cannot be undone!</source>
        <translation>Вы уверены, что хотите сбросить &lt;b&gt;все&lt;/b&gt; настройки?&lt;br&gt;Эту операцию нельзя отменить!</translation>
    </message>
    <message>
        <source>Settings have been cleared</source>
        <translation>Настройки сброшены</translation>
    </message>
</context>
<context>
    <name>RPMCurveModel</name>
    <message>
        <source>%1% -&gt; %2rpm</source>
        <translation>%1% -&gt; %2 об/мин</translation>
    </message>
    <message>
        <source>Duty, %</source>
        <translation>Скважность, %</translation>
    </message>
    <message>
        <source>Speed, rpm</source>
        <translation>Скорость, об/мин</translation>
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
    <name>SerialAccessDiagnosis</name>
    <message>
        <source>The port %1 is not there: the device has been unplugged.</source>
        <translation>Порта %1 нет: устройство отключено.</translation>
    </message>
    <message>
        <source>Plug the device in and look for ports again.</source>
        <translation>Подключите устройство и снова найдите порты.</translation>
    </message>
    <message>
        <source>The port %1 could not be opened (error %2).</source>
        <translation>Не удалось открыть порт %1 (ошибка %2).</translation>
    </message>
    <message>
        <source>The port %1 is locked by another program.</source>
        <translation>Порт %1 занят другой программой.</translation>
    </message>
    <message>
        <source>The port %1 is locked by another program: %2.</source>
        <translation>Порт %1 занят другой программой: %2.</translation>
    </message>
    <message>
        <source>Close that program, then connect again.</source>
        <translation>Закройте эту программу и подключитесь снова.</translation>
    </message>
    <message>
        <source>The device node of %1 may not be read and written by its group %2.</source>
        <translation>Группе %2 не разрешены чтение и запись файла устройства %1.</translation>
    </message>
    <message>
        <source>Ask the administrator to open it to the group %1 with a udev rule.</source>
        <translation>Попросите администратора открыть его группе %1 правилом udev.</translation>
    </message>
    <message>
        <source>You are in the group %1, yet the system refuses access to %2.</source>
        <translation>Вы состоите в группе %1, но система запрещает доступ к %2.</translation>
    </message>
    <message>
        <source>Check the system&apos;s security settings for serial ports.</source>
        <translation>Проверьте настройки безопасности системы для последовательных портов.</translation>
    </message>
    <message>
        <source>You are in the group %1 that may use %2, but not in this login session.</source>
        <translation>Вы состоите в группе %1, которой разрешён %2, но не в этом сеансе входа.</translation>
    </message>
    <message>
        <source>Log out and log in again.</source>
        <translation>Выйдите из системы и войдите снова.</translation>
    </message>
    <message>
        <source>The port %1 may only be used by the group %2, and you are not in it.</source>
        <translation>Порт %1 доступен только группе %2, а вы в ней не состоите.</translation>
    </message>
    <message>
        <source>Run &quot;sudo usermod -aG %1 $USER&quot;, then log out and log in again.</source>
        <translation>Выполните «sudo usermod -aG %1 $USER», затем выйдите из системы и войдите снова.</translation>
    </message>
    <message>
        <source>%1 (process %2)</source>
        <translation>%1 (процесс %2)</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>неизвестно</translation>
    </message>
</context>
<context>
    <name>SplineGraph</name>
    <message>
        <source>Curve Preview</source>
        <translation>Предпросмотр кривой</translation>
    </message>
    <message>
        <source>Duty, %</source>
        <translation>Скважность, %</translation>
    </message>
    <message>
        <source>Speed, rpm</source>
        <translation>Скорость, об/мин</translation>
    </message>
</context>
<context>
    <name>TSVorlan</name>
    <message>
        <source>Vorlan2</source>
        <translation>Vorlan2</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Device:</source>
        <translation>Устройство:</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>Не подключено</translation>
    </message>
    <message>
        <source>Maximum RPM:</source>
        <translation>Максимальные обороты:</translation>
    </message>
    <message>
        <source>Current RPM:</source>
        <translation>Текущие обороты:</translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation>Сброс к заводским настройкам</translation>
    </message>
    <message>
        <source>Change Language</source>
        <translation>Сменить язык</translation>
    </message>
    <message>
        <source>Please specify at least 2 points</source>
        <translation>Укажите не менее 2 точек</translation>
    </message>
    <message>
        <source>Duty values must not repeat!</source>
        <translation>Значения скважности не должны повторяться!</translation>
    </message>
    <message>
        <source>Connection failed</source>
        <translation>Не удалось подключиться</translation>
    </message>
    <message>
        <source>Config written</source>
        <translation>Конфигурация записана</translation>
    </message>
    <message>
        <source>The device firmware %1 is too old, this utility cannot work with it!</source>
        <translation>Прошивка устройства %1 слишком старая, программа не может с ней работать!</translation>
    </message>
    <message>
        <source>Please update the device firmware.</source>
        <translation>Обновите прошивку устройства.</translation>
    </message>
    <message>
        <source>Launch the firmware upgrade utility now?</source>
        <translation>Запустить обновление прошивки сейчас?</translation>
    </message>
    <message>
        <source>Device Firmware</source>
        <translation>Прошивка устройства</translation>
    </message>
    <message>
        <source>A firmware update is available. It is strongly recommended to apply the firmware update. Update the firmware now?</source>
        <translation>Доступно обновление прошивки. Настоятельно рекомендуется установить его. Обновить прошивку сейчас?</translation>
    </message>
    <message>
        <source>The device is not responding</source>
        <translation>Устройство не отвечает</translation>
    </message>
    <message>
        <source>Config read</source>
        <translation>Конфигурация прочитана</translation>
    </message>
    <message>
        <source>Read Config</source>
        <translation>Чтение конфигурации</translation>
    </message>
    <message>
        <source>Device does not respond - invalid data received</source>
        <translation>Устройство не отвечает - получены неверные данные</translation>
    </message>
    <message>
        <source>Factory reset has been performed.</source>
        <translation>Выполнен сброс к заводским настройкам.</translation>
    </message>
    <message>
        <source>The device is busy. Please wait</source>
        <translation>Устройство занято. Подождите</translation>
    </message>
    <message>
        <source>Write Config</source>
        <translation>Запись конфигурации</translation>
    </message>
    <message>
        <source>Perform a factory reset?
This will erase all the device configuration and restore the factory defaults.</source>
        <translation>Выполнить сброс к заводским настройкам?
Вся конфигурация устройства будет стёрта и заменена заводской.</translation>
    </message>
    <message>
        <source>Invalid Data</source>
        <translation>Неверные данные</translation>
    </message>
    <message>
        <source>Duplicate duty value %1</source>
        <translation>Повторяющееся значение скважности %1</translation>
    </message>
    <message>
        <source>The data in the table is invalid. %1</source>
        <translation>Данные в таблице неверны. %1</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>Сохранить пресет</translation>
    </message>
    <message>
        <source>Fan Presets (*.fancfg)</source>
        <translation>Пресеты вентилятора (*.fancfg)</translation>
    </message>
    <message>
        <source>File %1 is not writable: %2</source>
        <translation>Файл %1 недоступен для записи: %2</translation>
    </message>
    <message>
        <source>Load Preset</source>
        <translation>Загрузить пресет</translation>
    </message>
    <message>
        <source>Preset %1 is not readable: %2</source>
        <translation>Пресет %1 не удаётся прочитать: %2</translation>
    </message>
    <message>
        <source>Invalid line %1</source>
        <translation>Неверная строка %1</translation>
    </message>
    <message>
        <source>Vorlan2 v%1</source>
        <translation>Vorlan2 v%1</translation>
    </message>
    <message>
        <source>Developed by Tessel Works</source>
        <translation>Разработано Tessel Works</translation>
    </message>
    <message>
        <source>3rd party software:</source>
        <translation>Сторонние компоненты:</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Русский</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>The application&apos;s language will be changed at the next launch</source>
        <translation>Язык программы будет изменён при следующем запуске</translation>
    </message>
    <message>
        <source>Duty values must be in ascending order!</source>
        <translation>Значения скважности должны идти по возрастанию!</translation>
    </message>
    <message>
        <source>The device may hold an incomplete curve: write it again</source>
        <translation>В устройстве может остаться неполная кривая: запишите её снова</translation>
    </message>
    <message>
        <source>The device did not confirm the factory reset</source>
        <translation>Устройство не подтвердило сброс к заводским настройкам</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 уже существует.
Заменить его?</translation>
    </message>
    <message>
        <source>Preset %1 is not a regular file</source>
        <translation>Пресет %1 не является обычным файлом</translation>
    </message>
    <message>
        <source>Preset %1 is too large (over %2 KiB)</source>
        <translation>Пресет %1 слишком велик (более %2 КиБ)</translation>
    </message>
    <message>
        <source>&amp;Port:</source>
        <translation>&amp;Порт:</translation>
    </message>
    <message>
        <source>Look for serial ports again</source>
        <translation>Заново найти последовательные порты</translation>
    </message>
    <message>
        <source>Rescan ports</source>
        <translation>Обновить список портов</translation>
    </message>
    <message>
        <source>&amp;Connect</source>
        <translation>По&amp;дключиться</translation>
    </message>
    <message>
        <source>Current speed relative to the maximum</source>
        <translation>Текущая скорость относительно максимальной</translation>
    </message>
    <message>
        <source>Maximum speed, rpm</source>
        <translation>Максимальная скорость, об/мин</translation>
    </message>
    <message>
        <source>Current speed, rpm</source>
        <translation>Текущая скорость, об/мин</translation>
    </message>
    <message>
        <source>Add a point</source>
        <translation>Добавить точку</translation>
    </message>
    <message>
        <source>Add point</source>
        <translation>Добавить точку</translation>
    </message>
    <message>
        <source>Remove the current point</source>
        <translation>Удалить текущую точку</translation>
    </message>
    <message>
        <source>Remove point</source>
        <translation>Удалить точку</translation>
    </message>
    <message>
        <source>Remove all points</source>
        <translation>Удалить все точки</translation>
    </message>
    <message>
        <source>Clear table</source>
        <translation>Очистить таблицу</translation>
    </message>
    <message>
        <source>Open a preset or the template</source>
        <translation>Открыть пресет или шаблон</translation>
    </message>
    <message>
        <source>Load preset</source>
        <translation>Загрузить пресет</translation>
    </message>
    <message>
        <source>Save the points as a preset</source>
        <translation>Сохранить точки как пресет</translation>
    </message>
    <message>
        <source>Save preset</source>
        <translation>Сохранить пресет</translation>
    </message>
    <message>
        <source>Preview curve</source>
        <translation>Предпросмотр кривой</translation>
    </message>
    <message>
        <source>Manual &amp;Override</source>
        <translation>&amp;Ручное управление</translation>
    </message>
    <message>
        <source>Reverse &amp;Polarity</source>
        <translation>Обратная &amp;полярность</translation>
    </message>
    <message>
        <source>Read from device</source>
        <translation>Прочитать из устройства</translation>
    </message>
    <message>
        <source>Write to device</source>
        <translation>Записать в устройство</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Вид</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Инструменты</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
    </message>
    <message>
        <source>Co&amp;nnection</source>
        <translation>Под&amp;ключение</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>В&amp;ыход</translation>
    </message>
    <message>
        <source>&amp;Status</source>
        <translation>&amp;Состояние</translation>
    </message>
    <message>
        <source>&amp;Config</source>
        <translation>К&amp;онфигурация</translation>
    </message>
    <message>
        <source>&amp;Firmware Upgrade</source>
        <translation>&amp;Обновление прошивки</translation>
    </message>
    <message>
        <source>Factory &amp;Reset</source>
        <translation>&amp;Сброс к заводским настройкам</translation>
    </message>
    <message>
        <source>Change &amp;Language</source>
        <translation>Сменить &amp;язык</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>О &amp;программе</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Открыть</translation>
    </message>
    <message>
        <source>&amp;Template</source>
        <translation>&amp;Шаблон</translation>
    </message>
    <message>
        <source>Connect a device to read the curve</source>
        <translation>Подключите устройство, чтобы прочитать кривую</translation>
    </message>
    <message>
        <source>Connect a device to write the curve</source>
        <translation>Подключите устройство, чтобы записать кривую</translation>
    </message>
    <message>
        <source>Discard the changes to the curve?</source>
        <translation>Отменить изменения кривой?</translation>
    </message>
    <message>
        <source>Duty must be between 0 and %1 %, not %2</source>
        <translation>Скважность должна быть от 0 до %1 %, а не %2</translation>
    </message>
    <message>
        <source>Speed must be between 0 and %1 rpm, not %2</source>
        <translation>Скорость должна быть от 0 до %1 об/мин, а не %2</translation>
    </message>
    <message>
        <source>No closes the program.</source>
        <translation>«Нет» закрывает программу.</translation>
    </message>
    <message>
        <source>The curve reaches %1 rpm between %2 % and %3 %. Write anyway?</source>
        <translation>Кривая достигает %1 об/мин между %2 % и %3 %. Всё равно записать?</translation>
    </message>
    <message>
        <source>Too many points: at most %1</source>
        <translation>Слишком много точек: не более %1</translation>
    </message>
    <message>
        <source>Clear Table</source>
        <translation>Очистка таблицы</translation>
    </message>
    <message>
        <source>Preset saved to %1</source>
        <translation>Пресет сохранён в %1</translation>
    </message>
    <message>
        <source>Template loaded</source>
        <translation>Шаблон загружен</translation>
    </message>
    <message>
        <source>Preset loaded from %1</source>
        <translation>Пресет загружен из %1</translation>
    </message>
    <message>
        <source>&amp;Disconnect</source>
        <translation>&amp;Отключиться</translation>
    </message>
    <message>
        <source>No serial port found. Plug in the fan emulator: it appears here by itself. On Linux the port is /dev/ttyACM0 or similar.</source>
        <translation>Последовательные порты не найдены. Подключите эмулятор вентилятора: он появится здесь сам. В Linux порт называется /dev/ttyACM0 или похоже.</translation>
    </message>
    <message>
        <source>Connecting to %1…</source>
        <translation>Подключение к %1…</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>Подключено к %1</translation>
    </message>
    <message>
        <source>Serial number %1</source>
        <translation>Серийный номер %1</translation>
    </message>
    <message>
        <source>Writing curve… %1/%2</source>
        <translation>Запись кривой… %1/%2</translation>
    </message>
    <message>
        <source>Connection failed: %1</source>
        <translation>Не удалось подключиться: %1</translation>
    </message>
    <message>
        <source>The system says: %1</source>
        <translation>Сообщение системы: %1</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Отключено</translation>
    </message>
    <message>
        <source>Device disconnected</source>
        <translation>Устройство отключено</translation>
    </message>
    <message>
        <source>Reading curve… %1/%2</source>
        <translation>Чтение кривой… %1/%2</translation>
    </message>
    <message>
        <source>Vorlan2 - %1</source>
        <translation>Vorlan2 - %1</translation>
    </message>
    <message>
        <source>Vorlan2 - %1, firmware %2</source>
        <translation>Vorlan2 - %1, прошивка %2</translation>
    </message>
    <message>
        <source>Plot the approximated duty-rpm curve</source>
        <translation>Построить аппроксимированную кривую скважность-обороты</translation>
    </message>
    <message>
        <source>Read the configuration from the device</source>
        <translation>Прочитать конфигурацию из устройства</translation>
    </message>
    <message>
        <source>Write the configuration to the device</source>
        <translation>Записать конфигурацию в устройство</translation>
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
