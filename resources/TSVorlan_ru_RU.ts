<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CliApplication</name>
    <message>
        <source>No command given.</source>
        <translation>Команда не указана.</translation>
    </message>
    <message>
        <source>Unknown command: %1</source>
        <translation>Неизвестная команда: %1</translation>
    </message>
    <message>
        <source>Cannot write the output: %1</source>
        <translation>Не удалось записать вывод: %1</translation>
    </message>
    <message>
        <source>serial ports and USB bootloaders; with --rs485 PORT the devices on a bus</source>
        <translation>последовательные порты и USB-загрузчики; с --rs485 ПОРТ — устройства на шине</translation>
    </message>
    <message>
        <source>identification, firmware verdict, speeds, temperature, voltage</source>
        <translation>идентификация, оценка прошивки, обороты, температура, напряжение</translation>
    </message>
    <message>
        <source>the stored curve as a preset</source>
        <translation>сохранённая кривая в виде пресета</translation>
    </message>
    <message>
        <source>write a preset&apos;s curve, read it back and compare</source>
        <translation>записать кривую из пресета, прочитать обратно и сравнить</translation>
    </message>
    <message>
        <source>factory reset (confirmed with --yes)</source>
        <translation>сброс к заводским настройкам (с подтверждением --yes)</translation>
    </message>
    <message>
        <source>speeds, temperature and voltage over time, a line per poll</source>
        <translation>обороты, температура и напряжение во времени, строка на каждый опрос</translation>
    </message>
    <message>
        <source>update the firmware over USB or RS-485</source>
        <translation>обновить прошивку через USB или RS-485</translation>
    </message>
    <message>
        <source>the package header, without a device</source>
        <translation>заголовок пакета, без устройства</translation>
    </message>
    <message>
        <source>the firmware updates done on this computer</source>
        <translation>обновления прошивки, сделанные на этом компьютере</translation>
    </message>
    <message>
        <source>what keeps this user from the devices</source>
        <translation>что мешает этому пользователю работать с устройствами</translation>
    </message>
    <message>
        <source>a command&apos;s options</source>
        <translation>параметры команды</translation>
    </message>
    <message>
        <source>Usage: %1</source>
        <translation>Использование: %1</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>Команды:</translation>
    </message>
    <message>
        <source>&quot;vorlan2-cli help COMMAND&quot; or &quot;vorlan2-cli COMMAND --help&quot; lists the options of a command.</source>
        <translation>«vorlan2-cli help КОМАНДА» или «vorlan2-cli КОМАНДА --help» выводит параметры команды.</translation>
    </message>
    <message>
        <source>Exit status: 0 success, 1 device or protocol failure, 2 usage error, 3 no device or no access.</source>
        <translation>Код завершения: 0 успех, 1 сбой устройства или протокола, 2 ошибка вызова, 3 нет устройства или доступа.</translation>
    </message>
    <message>
        <source>Unknown option: %1</source>
        <translation>Неизвестный параметр: %1</translation>
    </message>
    <message>
        <source>&quot;vorlan2-cli help %1&quot; lists its options.</source>
        <translation>«vorlan2-cli help %1» выводит её параметры.</translation>
    </message>
</context>
<context>
    <name>CliCommand</name>
    <message>
        <source>Interrupted while waiting for a device; nothing was done.</source>
        <translation>Прервано во время ожидания устройства; ничего не сделано.</translation>
    </message>
</context>
<context>
    <name>CliOutput</name>
    <message>
        <source>erasing</source>
        <translation>стирание</translation>
    </message>
    <message>
        <source>writing</source>
        <translation>запись</translation>
    </message>
    <message>
        <source>reading</source>
        <translation>чтение</translation>
    </message>
    <message>
        <source>verifying</source>
        <translation>проверка</translation>
    </message>
    <message>
        <source>resetting</source>
        <translation>сброс</translation>
    </message>
    <message>
        <source>identifying the fan</source>
        <translation>опрос вентилятора</translation>
    </message>
    <message>
        <source>waiting for the bootloader</source>
        <translation>ожидание загрузчика</translation>
    </message>
    <message>
        <source>waiting for the fan</source>
        <translation>ожидание вентилятора</translation>
    </message>
    <message>
        <source>waiting for a device</source>
        <translation>ожидание устройства</translation>
    </message>
    <message>
        <source>scanning the bus</source>
        <translation>сканирование шины</translation>
    </message>
</context>
<context>
    <name>CurveFile</name>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Не удаётся прочитать %1: %2</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 не является обычным файлом</translation>
    </message>
    <message>
        <source>%1 is too large for a preset</source>
        <translation>%1 слишком велик для пресета</translation>
    </message>
    <message>
        <source>%1 is not a valid preset: invalid line &quot;%2&quot;</source>
        <translation>%1 не является допустимым пресетом: неверная строка «%2»</translation>
    </message>
</context>
<context>
    <name>CurveMessages</name>
    <message>
        <source>Duty values must not repeat!</source>
        <translation>Значения скважности не должны повторяться!</translation>
    </message>
    <message>
        <source>Duty values must be in ascending order!</source>
        <translation>Значения скважности должны идти по возрастанию!</translation>
    </message>
    <message>
        <source>Please specify at least 2 points</source>
        <translation>Укажите не менее 2 точек</translation>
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
        <source>The data in the file is invalid. %1</source>
        <translation>Данные в файле неверны. %1</translation>
    </message>
    <message>
        <source>Too many points: at most %1</source>
        <translation>Слишком много точек: не более %1</translation>
    </message>
</context>
<context>
    <name>CurveTransfers</name>
    <message>
        <source>Writing curve… %1/%2</source>
        <translation>Запись кривой… %1/%2</translation>
    </message>
    <message>
        <source>Factory reset has been performed.</source>
        <translation>Выполнен сброс к заводским настройкам.</translation>
    </message>
    <message>
        <source>Reading curve… %1/%2</source>
        <translation>Чтение кривой… %1/%2</translation>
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
        <source>Config written</source>
        <translation>Конфигурация записана</translation>
    </message>
    <message>
        <source>Factory Reset</source>
        <translation>Сброс к заводским настройкам</translation>
    </message>
    <message>
        <source>The device did not confirm the factory reset</source>
        <translation>Устройство не подтвердило сброс к заводским настройкам</translation>
    </message>
</context>
<context>
    <name>DFUStatus</name>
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
</context>
<context>
    <name>DeviceArrival</name>
    <message>
        <source>--wait=SECONDS takes a whole number of seconds up to %1 (--wait alone waits without limit): %2</source>
        <translation>--wait=СЕКУНДЫ принимает целое число секунд не более %1 (--wait без значения ждёт без ограничения): %2</translation>
    </message>
</context>
<context>
    <name>DfuLoop</name>
    <message>
        <source>Firmware Updater</source>
        <translation>Обновление прошивки</translation>
    </message>
    <message>
        <source>A problem with the Updater application has been detected. The application will be closed.</source>
        <translation>Обнаружена проблема в программе обновления. Программа будет закрыта.</translation>
    </message>
</context>
<context>
    <name>DoctorCommand</name>
    <message>
        <source>doctor takes no arguments.</source>
        <translation>Команда doctor не принимает аргументов.</translation>
    </message>
    <message>
        <source>Fix: %1</source>
        <translation>Исправление: %1</translation>
    </message>
    <message>
        <source>Nothing stands in the way.</source>
        <translation>Препятствий нет.</translation>
    </message>
    <message>
        <source>Running as root through sudo: the checks below are for %1, who ran sudo.</source>
        <translation>Запуск от root через sudo: проверки ниже выполнены для пользователя %1, который запустил sudo.</translation>
    </message>
    <message>
        <source>Running as root: every device opens for root. Run doctor as the user who works with the devices to check for them.</source>
        <translation>Запуск от root: для root открывается любое устройство. Запустите doctor от имени пользователя, который работает с устройствами, чтобы проверить доступ для него.</translation>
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
    <message>
        <source>Drop a firmware file here, or double-click to choose one (Ctrl+O)</source>
        <translation>Перетащите сюда файл прошивки или выберите его двойным щелчком (Ctrl+O)</translation>
    </message>
    <message>
        <source>Firmware file</source>
        <translation>Файл прошивки</translation>
    </message>
</context>
<context>
    <name>FanCommand</name>
    <message>
        <source>Name one preset file.</source>
        <translation>Укажите один файл пресета.</translation>
    </message>
    <message>
        <source>%1 takes no arguments.</source>
        <translation>Команда %1 не принимает аргументов.</translation>
    </message>
    <message>
        <source>--all and --port exclude each other.</source>
        <translation>--all и --port исключают друг друга.</translation>
    </message>
    <message>
        <source>A factory reset erases the device&apos;s curve: confirm it with --yes.</source>
        <translation>Сброс к заводским настройкам стирает кривую устройства: подтвердите его параметром --yes.</translation>
    </message>
    <message>
        <source>Invalid flags %1 (0 to 3)</source>
        <translation>Недопустимые флаги %1 (от 0 до 3)</translation>
    </message>
    <message>
        <source>%1-%2 %: %3 rpm</source>
        <translation>%1-%2 %: %3 об/мин</translation>
    </message>
    <message>
        <source>The approximated curve leaves 0 to %1 rpm between points (%2).</source>
        <translation>Аппроксимированная кривая между точками выходит за пределы от 0 до %1 об/мин (%2).</translation>
    </message>
    <message>
        <source>Written anyway (--force).</source>
        <translation>Всё равно записано (--force).</translation>
    </message>
    <message>
        <source>Add points to smooth it, or write it anyway with --force.</source>
        <translation>Добавьте точки, чтобы сгладить её, или всё равно запишите с --force.</translation>
    </message>
    <message>
        <source>Interrupted: a write or reset under way is finished first, so no device is left with half a curve...</source>
        <translation>Прервано: начатая запись или сброс сначала завершается, чтобы ни одно устройство не осталось с половиной кривой...</translation>
    </message>
    <message>
        <source>Interrupted.</source>
        <translation>Прервано.</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Не удаётся записать %1: %2</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>прервано</translation>
    </message>
    <message>
        <source>too old</source>
        <translation>слишком старая</translation>
    </message>
    <message>
        <source>works, an update is offered</source>
        <translation>работает, предлагается обновление</translation>
    </message>
    <message>
        <source>no version given</source>
        <translation>версия не указана</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>в порядке</translation>
    </message>
    <message>
        <source>%1 on %2: %3</source>
        <translation>%1 на %2: %3</translation>
    </message>
    <message>
        <source>Firmware %1: %2</source>
        <translation>Прошивка %1: %2</translation>
    </message>
    <message>
        <source>Maximum speed: %1 rpm</source>
        <translation>Максимальные обороты: %1 об/мин</translation>
    </message>
    <message>
        <source>Current speed: %1 rpm</source>
        <translation>Текущие обороты: %1 об/мин</translation>
    </message>
    <message>
        <source>Temperature: %1 °C</source>
        <translation>Температура: %1 °C</translation>
    </message>
    <message>
        <source>Voltage: %1 V</source>
        <translation>Напряжение: %1 В</translation>
    </message>
    <message>
        <source>curve written and read back (%1 points, flags %2)</source>
        <translation>кривая записана и прочитана обратно (точек: %1, флаги %2)</translation>
    </message>
    <message>
        <source>factory reset done</source>
        <translation>сброс к заводским настройкам выполнен</translation>
    </message>
    <message>
        <source>the interruption came while the device was being written; the work was completed first</source>
        <translation>прерывание пришло во время записи устройства; работа была сначала завершена</translation>
    </message>
    <message>
        <source>%1 of %2 devices done</source>
        <translation>Готово устройств: %1 из %2</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>это папка</translation>
    </message>
</context>
<context>
    <name>FanIdentifyWait</name>
    <message>
        <source>%1 does not answer</source>
        <translation>%1 не отвечает</translation>
    </message>
    <message>
        <source>%1 was disconnected</source>
        <translation>%1 отключён</translation>
    </message>
</context>
<context>
    <name>FanJob</name>
    <message>
        <source>The curve was written, but could not be read back</source>
        <translation>Кривая записана, но прочитать её обратно не удалось</translation>
    </message>
    <message>
        <source>The device did not confirm the factory reset</source>
        <translation>Устройство не подтвердило сброс к заводским настройкам</translation>
    </message>
    <message>
        <source>Firmware %1 is too old for this program: update it with &quot;flash&quot;.</source>
        <translation>Прошивка %1 слишком старая для этой программы: обновите её командой «flash».</translation>
    </message>
    <message>
        <source>Firmware %1 has no factory reset; it came with 3.2.</source>
        <translation>В прошивке %1 нет сброса к заводским настройкам; он появился в 3.2.</translation>
    </message>
    <message>
        <source>The link refused the command</source>
        <translation>Соединение отклонило команду</translation>
    </message>
    <message>
        <source>The curve read back differs from the one written (%1 points read, %2 written)</source>
        <translation>Прочитанная кривая отличается от записанной (прочитано точек: %1, записано: %2)</translation>
    </message>
    <message>
        <source>The flags read back (%1) differ from those written (%2)</source>
        <translation>Прочитанные флаги (%1) отличаются от записанных (%2)</translation>
    </message>
    <message>
        <source>The device was disconnected</source>
        <translation>Устройство отключено</translation>
    </message>
    <message>
        <source>The device does not respond</source>
        <translation>Устройство не отвечает</translation>
    </message>
    <message>
        <source>its curve was erased and not completely written: write it again</source>
        <translation>его кривая стёрта и записана не полностью: запишите её снова</translation>
    </message>
    <message>
        <source>the curve was written, the read-back did not finish</source>
        <translation>кривая записана, обратное чтение не завершилось</translation>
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
    <name>FanReturnWatch</name>
    <message>
        <source>Waiting for the fan on %1…</source>
        <translation>Ожидание вентилятора на %1…</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>неизвестно</translation>
    </message>
    <message>
        <source>Firmware %1 → %2</source>
        <translation>Прошивка %1 → %2</translation>
    </message>
    <message>
        <source>The fan did not come back on %1</source>
        <translation>Вентилятор не вернулся на %1</translation>
    </message>
    <message>
        <source>The fan did not come back on %1 within %2 seconds after its new firmware was started.</source>
        <translation>Вентилятор не вернулся на %1 в течение %2 с после запуска новой прошивки.</translation>
    </message>
    <message>
        <source>The last attempt to open it said: %1</source>
        <translation>Последняя попытка открыть порт: %1</translation>
    </message>
    <message>
        <source>Check its USB cable and plug it in again, then choose its port and press Connect. If it stays in its bootloader, start the updater again with &quot;%1 --dfu&quot;.</source>
        <translation>Проверьте USB-кабель и подключите вентилятор заново, затем выберите его порт и нажмите «Подключиться». Если он остался в загрузчике, снова запустите обновление командой «%1 --dfu».</translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation>Обновление прошивки</translation>
    </message>
</context>
<context>
    <name>FanTargetChoice</name>
    <message>
        <source>No Vorlan2 fan emulator found.</source>
        <translation>Эмулятор вентилятора Vorlan2 не найден.</translation>
    </message>
    <message>
        <source>Other serial ports (choose one with --port): %1</source>
        <translation>Другие последовательные порты (выберите один параметром --port): %1</translation>
    </message>
    <message>
        <source>Several Vorlan2 fan emulators are connected: %1. Choose one with --port, or use --all.</source>
        <translation>Подключено несколько эмуляторов вентилятора Vorlan2: %1. Выберите один параметром --port или используйте --all.</translation>
    </message>
</context>
<context>
    <name>FlashCommand</name>
    <message>
        <source>Name one package file.</source>
        <translation>Укажите один файл пакета.</translation>
    </message>
    <message>
        <source>Unknown transport %1 (usb or rs485)</source>
        <translation>Неизвестный транспорт %1 (usb или rs485)</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Не удаётся прочитать %1: %2</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>не обычный файл</translation>
    </message>
    <message>
        <source>No such file</source>
        <translation>Нет такого файла</translation>
    </message>
    <message>
        <source>RS-485 needs the serial port of the bus (--port).</source>
        <translation>Для RS-485 нужен последовательный порт шины (--port).</translation>
    </message>
    <message>
        <source>--all and --serial choose USB bootloaders.</source>
        <translation>--all и --serial выбирают USB-загрузчики.</translation>
    </message>
    <message>
        <source>--port and the serial options belong to --transport rs485.</source>
        <translation>--port и параметры линии относятся к --transport rs485.</translation>
    </message>
    <message>
        <source>A bootloader is connected, but this user may not open it (%1). Run &quot;vorlan2-cli doctor&quot; to see why and how to fix it.</source>
        <translation>Загрузчик подключён, но этому пользователю нельзя его открыть (%1). Запустите «vorlan2-cli doctor», чтобы узнать причину и способ исправления.</translation>
    </message>
    <message>
        <source>Interrupted: stopping at the next safe step...</source>
        <translation>Прервано: остановка на следующем безопасном шаге...</translation>
    </message>
    <message>
        <source>firmware %1 written and started</source>
        <translation>прошивка %1 записана и запущена</translation>
    </message>
    <message>
        <source>firmware %1 written; the device stays in its bootloader</source>
        <translation>прошивка %1 записана; устройство остаётся в загрузчике</translation>
    </message>
    <message>
        <source>the bootloader did not answer</source>
        <translation>загрузчик не ответил</translation>
    </message>
    <message>
        <source>the package was refused, nothing was erased: %1</source>
        <translation>пакет отклонён, ничего не стёрто: %1</translation>
    </message>
    <message>
        <source>interrupted; the device stays in its bootloader with an incomplete image, which it does not start: flash it again</source>
        <translation>прервано; устройство остаётся в загрузчике с неполным образом, который оно не запускает: прошейте его снова</translation>
    </message>
    <message>
        <source>interrupted before anything was erased</source>
        <translation>прервано до стирания</translation>
    </message>
    <message>
        <source>%1 of %2 devices flashed</source>
        <translation>Прошито устройств: %1 из %2</translation>
    </message>
    <message>
        <source>No fan emulator or bootloader found.</source>
        <translation>Эмулятор вентилятора или загрузчик не найден.</translation>
    </message>
    <message>
        <source>No fan emulator or bootloader with serial number %1 found.</source>
        <translation>Эмулятор вентилятора или загрузчик с серийным номером %1 не найден.</translation>
    </message>
    <message>
        <source>Several devices are connected (%1): choose one with --serial, or flash them all with --all.</source>
        <translation>Подключено несколько устройств (%1): выберите одно параметром --serial или прошейте все с --all.</translation>
    </message>
    <message>
        <source>firmware %1 written and started; the fan reports %2</source>
        <translation>прошивка %1 записана и запущена; вентилятор сообщает версию %2</translation>
    </message>
    <message>
        <source>no answer at address %1</source>
        <translation>нет ответа по адресу %1</translation>
    </message>
    <message>
        <source>check the address and the speed (--baud), or leave out --address to scan the bus</source>
        <translation>проверьте адрес и скорость (--baud) или уберите --address, чтобы просканировать шину</translation>
    </message>
    <message>
        <source>--wait waits for USB devices; an RS-485 bus is there already.</source>
        <translation>--wait ждёт USB-устройства; шина RS-485 уже подключена.</translation>
    </message>
    <message numerus="yes">
        <source>The bus at %1 answered the scan with %n malformed reply(s) and no device&apos;s identity: check the line settings (--baud, --parity, --stop) and the wiring.</source>
        <translation>
            <numerusform>Шина %1 ответила на сканирование %n искажённым ответом и ни одной идентификацией устройства: проверьте параметры линии (--baud, --parity, --stop) и подключение.</numerusform>
            <numerusform>Шина %1 ответила на сканирование %n искажёнными ответами и ни одной идентификацией устройства: проверьте параметры линии (--baud, --parity, --stop) и подключение.</numerusform>
            <numerusform>Шина %1 ответила на сканирование %n искажёнными ответами и ни одной идентификацией устройства: проверьте параметры линии (--baud, --parity, --stop) и подключение.</numerusform>
        </translation>
    </message>
    <message>
        <source>No bootloader answered on the bus at %1: check the speed (--baud) and the wiring.</source>
        <translation>Ни один загрузчик на шине %1 не ответил: проверьте скорость (--baud) и подключение.</translation>
    </message>
    <message>
        <source>Several devices answered on the bus at %1: %2. Choose one with --address.</source>
        <translation>На шине %1 ответили несколько устройств: %2. Выберите одно параметром --address.</translation>
    </message>
    <message>
        <source>Interrupted while scanning the bus; nothing was done.</source>
        <translation>Прервано во время сканирования шины; ничего не сделано.</translation>
    </message>
    <message>
        <source>the device at address %1 answered, but its replies were malformed or incomplete</source>
        <translation>устройство по адресу %1 ответило, но его ответы искажены или неполны</translation>
    </message>
    <message>
        <source>the bootloader answered, but its replies were malformed or incomplete</source>
        <translation>загрузчик ответил, но его ответы искажены или неполны</translation>
    </message>
    <message>
        <source>check the line settings (--baud, --parity, --stop) and the wiring</source>
        <translation>проверьте параметры линии (--baud, --parity, --stop) и подключение</translation>
    </message>
    <message>
        <source>unplug it, plug it in again and run the command again</source>
        <translation>отключите его, подключите снова и повторите команду</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <translation>%1; %2</translation>
    </message>
    <message>
        <source>flashing failed</source>
        <translation>прошивка не удалась</translation>
    </message>
</context>
<context>
    <name>FlashJob</name>
    <message>
        <source>the firmware was written and started, but the fan did not come back within %1 s%2</source>
        <translation>прошивка записана и запущена, но вентилятор не вернулся за %1 с%2</translation>
    </message>
    <message>
        <source>the fan did not identify itself%1; nothing was changed</source>
        <translation>вентилятор не представился%1; ничего не изменено</translation>
    </message>
    <message>
        <source>the fan was sent to its bootloader, but no bootloader with serial number %1 appeared within %2 s: check the USB connection and run the command again</source>
        <translation>вентилятор переведён в загрузчик, но загрузчик с серийным номером %1 не появился за %2 с: проверьте USB-подключение и запустите команду снова</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(нет)</translation>
    </message>
    <message>
        <source>the fan reports %1 after flashing %2</source>
        <translation>вентилятор сообщает версию %1 после прошивки %2</translation>
    </message>
    <message>
        <source>the firmware was written and started; interrupted before the fan came back</source>
        <translation>прошивка записана и запущена; прервано до возвращения вентилятора</translation>
    </message>
</context>
<context>
    <name>HistoryCommand</name>
    <message>
        <source>history takes no file.</source>
        <translation>Команда history не принимает файл.</translation>
    </message>
    <message>
        <source>Invalid number of updates %1</source>
        <translation>Неверное число обновлений %1</translation>
    </message>
    <message>
        <source>%1 damaged lines of %2 were skipped.</source>
        <translation>Пропущено повреждённых строк в %2: %1.</translation>
    </message>
    <message>
        <source>No updates recorded yet (%1).</source>
        <translation>Обновления пока не записаны (%1).</translation>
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
    <name>MonitorCommand</name>
    <message>
        <source>%1 takes no arguments.</source>
        <translation>Команда %1 не принимает аргументов.</translation>
    </message>
    <message>
        <source>--all and --port exclude each other.</source>
        <translation>--all и --port исключают друг друга.</translation>
    </message>
    <message>
        <source>--csv and --json exclude each other.</source>
        <translation>--csv и --json исключают друг друга.</translation>
    </message>
    <message>
        <source>Invalid interval %1 (%2 to %3 seconds)</source>
        <translation>Недопустимый интервал %1 (от %2 до %3 секунд)</translation>
    </message>
    <message>
        <source>Invalid count %1 (1 to %2)</source>
        <translation>Недопустимое число опросов %1 (от 1 до %2)</translation>
    </message>
    <message>
        <source>%1 %2: %3 rpm of %4 rpm, %5 °C, %6 V</source>
        <translation>%1 %2: %3 об/мин из %4 об/мин, %5 °C, %6 В</translation>
    </message>
    <message>
        <source>%1 %2: %3</source>
        <translation>%1 %2: %3</translation>
    </message>
    <message>
        <source>Interrupted.</source>
        <translation>Прервано.</translation>
    </message>
</context>
<context>
    <name>MonitorJob</name>
    <message>
        <source>Firmware %1 is too old for this program: update it with &quot;flash&quot;.</source>
        <translation>Прошивка %1 слишком старая для этой программы: обновите её командой «flash».</translation>
    </message>
    <message>
        <source>The device was disconnected</source>
        <translation>Устройство отключено</translation>
    </message>
    <message>
        <source>The device does not respond</source>
        <translation>Устройство не отвечает</translation>
    </message>
</context>
<context>
    <name>PackageCommand</name>
    <message>
        <source>Name one package file.</source>
        <translation>Укажите один файл пакета.</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Не удаётся прочитать %1: %2</translation>
    </message>
    <message>
        <source>No such file</source>
        <translation>Нет такого файла</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>не обычный файл</translation>
    </message>
    <message>
        <source>Kind: firmware</source>
        <translation>Вид: прошивка</translation>
    </message>
    <message>
        <source>Board: %1</source>
        <translation>Плата: %1</translation>
    </message>
    <message>
        <source>Text: %1</source>
        <translation>Текст: %1</translation>
    </message>
    <message>
        <source>Image size: %1 bytes</source>
        <translation>Размер образа: %1 байт</translation>
    </message>
    <message>
        <source>%1 is neither a firmware nor a data package</source>
        <translation>%1 не является ни пакетом прошивки, ни пакетом данных</translation>
    </message>
    <message>
        <source>Kind: data</source>
        <translation>Вид: данные</translation>
    </message>
    <message>
        <source>Block: %1 bytes at %2</source>
        <translation>Блок: %1 байт по адресу %2</translation>
    </message>
</context>
<context>
    <name>PortList</name>
    <message>
        <source>No serial port found. Plug in the fan emulator: it appears here by itself. On Linux the port is /dev/ttyACM0 or similar.</source>
        <translation>Последовательные порты не найдены. Подключите эмулятор вентилятора: он появится здесь сам. В Linux порт называется /dev/ttyACM0 или похоже.</translation>
    </message>
    <message>
        <source>Serial number %1</source>
        <translation>Серийный номер %1</translation>
    </message>
</context>
<context>
    <name>PortProbe</name>
    <message>
        <source>The port %1 does not exist. Ports present: %2 (&quot;vorlan2-cli ports&quot; lists them).</source>
        <translation>Порт %1 не существует. Имеющиеся порты: %2 (их перечисляет «vorlan2-cli ports»).</translation>
    </message>
    <message>
        <source>none</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>The port %1 cannot be opened: %2</source>
        <translation>Не удалось открыть порт %1: %2</translation>
    </message>
</context>
<context>
    <name>PortsCommand</name>
    <message>
        <source>ports takes no arguments.</source>
        <translation>Команда ports не принимает аргументов.</translation>
    </message>
    <message>
        <source>Serial ports:</source>
        <translation>Последовательные порты:</translation>
    </message>
    <message>
        <source>none</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>may be opened</source>
        <translation>доступен</translation>
    </message>
    <message>
        <source>no access</source>
        <translation>нет доступа</translation>
    </message>
    <message>
        <source>USB bootloaders:</source>
        <translation>USB-загрузчики:</translation>
    </message>
    <message>
        <source>no access (%1)</source>
        <translation>нет доступа (%1)</translation>
    </message>
    <message>
        <source>The serial options belong to --rs485.</source>
        <translation>Параметры линии относятся к --rs485.</translation>
    </message>
    <message>
        <source>ports --rs485 scans every address; --address is for flash.</source>
        <translation>ports --rs485 сканирует все адреса; --address предназначен для flash.</translation>
    </message>
    <message>
        <source>Devices on the RS-485 bus at %1 (%2 bit/s):</source>
        <translation>Устройства на шине RS-485 %1 (%2 бит/с):</translation>
    </message>
    <message numerus="yes">
        <source>%n reply(s) to the scan were malformed: check the line settings (--baud, --parity, --stop) and the wiring.</source>
        <translation>
            <numerusform>%n ответ на сканирование искажён: проверьте параметры линии (--baud, --parity, --stop) и подключение.</numerusform>
            <numerusform>%n ответа на сканирование искажены: проверьте параметры линии (--baud, --parity, --stop) и подключение.</numerusform>
            <numerusform>%n ответов на сканирование искажены: проверьте параметры линии (--baud, --parity, --stop) и подключение.</numerusform>
        </translation>
    </message>
    <message>
        <source>Interrupted while scanning the bus.</source>
        <translation>Прервано во время сканирования шины.</translation>
    </message>
</context>
<context>
    <name>PresetActions</name>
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
        <source>Preset saved to %1</source>
        <translation>Пресет сохранён в %1</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 уже существует.
Заменить его?</translation>
    </message>
    <message>
        <source>Load Preset</source>
        <translation>Загрузить пресет</translation>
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
        <source>Preset %1 is not readable: %2</source>
        <translation>Пресет %1 не удаётся прочитать: %2</translation>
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
        <source>Invalid line %1</source>
        <translation>Неверная строка %1</translation>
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
    <name>Rs485Options</name>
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
    <name>SerialAccessCheck</name>
    <message>
        <source>Running as root: every serial port opens.</source>
        <translation>Запуск от имени root: открывается любой последовательный порт.</translation>
    </message>
    <message>
        <source>No serial port to look at.</source>
        <translation>Нет последовательных портов для проверки.</translation>
    </message>
    <message>
        <source>You are in the serial device group.</source>
        <translation>Вы состоите в группе последовательных устройств.</translation>
    </message>
    <message>
        <source>You were added to the serial device group, but this login session does not have it yet.</source>
        <translation>Вас добавили в группу последовательных устройств, но в этом сеансе входа её ещё нет.</translation>
    </message>
    <message>
        <source>log out and log in again</source>
        <translation>выйдите из системы и войдите снова</translation>
    </message>
    <message>
        <source>You are not in the serial device group: serial ports will not open.</source>
        <translation>Вы не состоите в группе последовательных устройств: порты не откроются.</translation>
    </message>
    <message>
        <source>then log out and log in again</source>
        <translation>затем выйдите из системы и войдите снова</translation>
    </message>
    <message>
        <source>A Vorlan2 fan emulator (%1); this user may open it.</source>
        <translation>Эмулятор вентилятора Vorlan2 (%1); этому пользователю доступен.</translation>
    </message>
    <message>
        <source>This user may open the serial ports (not through their group).</source>
        <translation>Этот пользователь может открывать последовательные порты (не через их группу).</translation>
    </message>
    <message>
        <source>The serial device node %1 is not open to a serial device group (its group: %2).</source>
        <translation>Узел последовательного устройства %1 не открыт группе последовательных портов (его группа: %2).</translation>
    </message>
    <message>
        <source>ask the administrator to give the serial ports to the group dialout with a udev rule, then join that group</source>
        <translation>попросите администратора передать последовательные порты группе dialout правилом udev, затем вступите в эту группу</translation>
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
    <message>
        <source>The device node of %1 belongs to the group root, not to a serial device group.</source>
        <translation>Узел устройства %1 принадлежит группе root, а не группе последовательных портов.</translation>
    </message>
    <message>
        <source>Ask the administrator to give it to the group dialout with a udev rule, then join that group.</source>
        <translation>Попросите администратора передать его группе dialout правилом udev, затем вступите в эту группу.</translation>
    </message>
</context>
<context>
    <name>SplineGraph</name>
    <message>
        <source>Curve Preview</source>
        <translation>Предпросмотр кривой</translation>
    </message>
    <message>
        <source>Duty from 0 to 100 %, across; speed from 0 to %1 rpm, up</source>
        <translation>Скважность от 0 до 100 % по горизонтали; скорость от 0 до %1 об/мин по вертикали</translation>
    </message>
</context>
<context>
    <name>StatusChart</name>
    <message>
        <source>Fan speed history</source>
        <translation>История оборотов вентилятора</translation>
    </message>
    <message>
        <source>No polls recorded yet</source>
        <translation>Опросов пока нет</translation>
    </message>
    <message>
        <source>Latest poll at %1: current speed %2 rpm, maximum %3 rpm, %4 °C, %5 V</source>
        <translation>Последний опрос в %1: текущие обороты %2 об/мин, максимальные %3 об/мин, %4 °C, %5 В</translation>
    </message>
    <message>
        <source>No answer since %1.</source>
        <translation>Нет ответа с %1.</translation>
    </message>
    <message>
        <source>rpm</source>
        <translation>об/мин</translation>
    </message>
    <message>
        <source>current</source>
        <translation>текущие</translation>
    </message>
    <message>
        <source>maximum</source>
        <translation>максимальные</translation>
    </message>
    <message>
        <source>temperature, °C</source>
        <translation>температура, °C</translation>
    </message>
    <message>
        <source>voltage, V</source>
        <translation>напряжение, В</translation>
    </message>
    <message>
        <source>Current: %1 rpm</source>
        <translation>Текущие: %1 об/мин</translation>
    </message>
    <message>
        <source>Maximum: %1 rpm</source>
        <translation>Максимальные: %1 об/мин</translation>
    </message>
    <message>
        <source>Temperature: %1 °C</source>
        <translation>Температура: %1 °C</translation>
    </message>
    <message>
        <source>Voltage: %1 V</source>
        <translation>Напряжение: %1 В</translation>
    </message>
</context>
<context>
    <name>StatusChartPanel</name>
    <message>
        <source>Last minute</source>
        <translation>Последняя минута</translation>
    </message>
    <message>
        <source>Last 10 minutes</source>
        <translation>Последние 10 минут</translation>
    </message>
    <message>
        <source>Last hour</source>
        <translation>Последний час</translation>
    </message>
    <message>
        <source>How much of the recording the chart shows</source>
        <translation>Какую часть записи показывает график</translation>
    </message>
    <message>
        <source>Chart span</source>
        <translation>Промежуток графика</translation>
    </message>
    <message>
        <source>Save as CSV…</source>
        <translation>Сохранить в CSV…</translation>
    </message>
    <message>
        <source>Save as CSV</source>
        <translation>Сохранить в CSV</translation>
    </message>
    <message>
        <source>Resume the chart</source>
        <translation>Возобновить график</translation>
    </message>
    <message>
        <source>Pause the chart (recording goes on)</source>
        <translation>Приостановить график (запись продолжается)</translation>
    </message>
    <message>
        <source>Resume chart</source>
        <translation>Возобновить график</translation>
    </message>
    <message>
        <source>Pause chart</source>
        <translation>Приостановить график</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Файлы CSV (*.csv)</translation>
    </message>
    <message>
        <source>File %1 is not writable: %2</source>
        <translation>Файл %1 недоступен для записи: %2</translation>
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
        <source>Connection failed</source>
        <translation>Не удалось подключиться</translation>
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
        <source>Read Config</source>
        <translation>Чтение конфигурации</translation>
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
        <source>Load Preset</source>
        <translation>Загрузить пресет</translation>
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
        <source>The device may hold an incomplete curve: write it again</source>
        <translation>В устройстве может остаться неполная кривая: запишите её снова</translation>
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
        <source>Clear Table</source>
        <translation>Очистка таблицы</translation>
    </message>
    <message>
        <source>&amp;Disconnect</source>
        <translation>&amp;Отключиться</translation>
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
    <message>
        <source>During the update the fan stops working as a fan: it sends no tachometer signal until the update ends and the new firmware is started.</source>
        <translation>Во время обновления вентилятор перестаёт работать как вентилятор: сигнала тахометра нет, пока обновление не закончится и не будет запущена новая прошивка.</translation>
    </message>
    <message>
        <source>Start the firmware update now?</source>
        <translation>Начать обновление прошивки?</translation>
    </message>
</context>
<context>
    <name>UartBusScan</name>
    <message>
        <source>Cannot connect to %1</source>
        <translation>Не удаётся подключиться к %1</translation>
    </message>
</context>
<context>
    <name>UpdateEngine</name>
    <message>
        <source>the bootloader could not erase</source>
        <translation>загрузчику не удалось выполнить стирание</translation>
    </message>
    <message>
        <source>The update history %1 cannot be written (%2); updates go on without it.</source>
        <translation>Журнал обновлений %1 не удаётся записать (%2); обновления продолжаются без него.</translation>
    </message>
    <message>
        <source>the device %1 is being updated by another program (%2, process %3 on %4); try again when it has finished</source>
        <translation>устройство %1 обновляется другой программой (%2, процесс %3 на %4); повторите, когда она закончит</translation>
    </message>
    <message>
        <source>the device %1 cannot be reserved for the update (%2 cannot be written)</source>
        <translation>не удалось занять устройство %1 для обновления (в %2 нельзя записать)</translation>
    </message>
    <message>
        <source>the image of %1 is %2 bytes, the device has room for %3 bytes</source>
        <translation>образ %1 занимает %2 байт, а в устройстве есть место для %3 байт</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>UpdateHistory</name>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 не является обычным файлом</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Не удаётся прочитать %1: %2</translation>
    </message>
    <message>
        <source>Cannot create the folder %1</source>
        <translation>Не удаётся создать папку %1</translation>
    </message>
    <message>
        <source>Cannot move %1 aside</source>
        <translation>Не удаётся переименовать %1 в старый журнал</translation>
    </message>
    <message>
        <source>(no device)</source>
        <translation>(нет устройства)</translation>
    </message>
    <message>
        <source>board 0x%1</source>
        <translation>плата 0x%1</translation>
    </message>
    <message>
        <source>(no file)</source>
        <translation>(нет файла)</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 байт</translation>
    </message>
    <message>
        <source>before %1</source>
        <translation>было: %1</translation>
    </message>
    <message>
        <source>after %1</source>
        <translation>стало: %1</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 с</translation>
    </message>
</context>
<context>
    <name>UpdateOutcome</name>
    <message>
        <source>nothing was erased, the old firmware is still there</source>
        <translation>ничего не стёрто, старая прошивка на месте</translation>
    </message>
    <message>
        <source>the old firmware is erased; the device stays in its bootloader: flash it again</source>
        <translation>старая прошивка стёрта; устройство остаётся в загрузчике: прошейте его снова</translation>
    </message>
    <message>
        <source>the new firmware is incomplete, and the bootloader never starts it; the device stays in its bootloader: flash it again</source>
        <translation>новая прошивка записана не полностью, и загрузчик её не запустит; устройство остаётся в загрузчике: прошейте его снова</translation>
    </message>
    <message>
        <source>the new firmware is written completely</source>
        <translation>новая прошивка записана полностью</translation>
    </message>
</context>
<context>
    <name>UsbAccessCheck</name>
    <message>
        <source>The udev rule for the bootloaders is installed.</source>
        <translation>Правило udev для загрузчиков установлено.</translation>
    </message>
    <message>
        <source>The udev rule differs from the one of this version.</source>
        <translation>Правило udev отличается от правила этой версии.</translation>
    </message>
    <message>
        <source>The udev rule for the bootloaders is not installed: without it only root may flash them.</source>
        <translation>Правило udev для загрузчиков не установлено: без него прошивать их может только root.</translation>
    </message>
    <message>
        <source>A bootloader&apos;s node; this user may open it.</source>
        <translation>Узел загрузчика; этому пользователю доступен.</translation>
    </message>
    <message>
        <source>A bootloader&apos;s node; this user may not open it.</source>
        <translation>Узел загрузчика; этому пользователю недоступен.</translation>
    </message>
    <message>
        <source>then log in again</source>
        <translation>затем войдите снова</translation>
    </message>
    <message>
        <source>it gives the nodes to the desktop&apos;s user and the group plugdev</source>
        <translation>оно отдаёт узлы пользователю рабочего стола и группе plugdev</translation>
    </message>
    <message>
        <source>Check the system&apos;s security settings for USB devices.</source>
        <translation>Проверьте настройки безопасности системы для USB-устройств.</translation>
    </message>
    <message>
        <source>log out and log in again</source>
        <translation>выйдите из системы и войдите снова</translation>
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
    <message>
        <source>Update history</source>
        <translation>Журнал обновлений</translation>
    </message>
    <message>
        <source>%1 damaged lines of %2 were skipped.</source>
        <translation>Пропущено повреждённых строк в %2: %1.</translation>
    </message>
    <message>
        <source>No updates recorded yet (%1).</source>
        <translation>Обновления пока не записаны (%1).</translation>
    </message>
    <message>
        <source>Choose a firmware file (Ctrl+O)</source>
        <translation>Выбрать файл прошивки (Ctrl+O)</translation>
    </message>
    <message>
        <source>The device did not take the request to start its firmware.</source>
        <translation>Устройство не приняло запрос на запуск прошивки.</translation>
    </message>
    <message>
        <source>The firmware has been started</source>
        <translation>Прошивка запущена</translation>
    </message>
    <message>
        <source>the bootloader could not program or erase its flash memory.</source>
        <translation>загрузчик не смог записать или стереть флеш-память.</translation>
    </message>
    <message>
        <source>the image does not fit the device&apos;s flash memory.</source>
        <translation>образ не помещается во флеш-память устройства.</translation>
    </message>
    <message>
        <source>a block did not start where the flash memory needs it to.</source>
        <translation>блок начинается не там, где этого требует флеш-память.</translation>
    </message>
    <message>
        <source>a block went to flash memory that was not erased first, so the erase before it did not complete.</source>
        <translation>блок записывался в нестёртую флеш-память, то есть стирание перед записью не завершилось.</translation>
    </message>
    <message>
        <source>the device&apos;s flash memory is locked against writing.</source>
        <translation>флеш-память устройства защищена от записи.</translation>
    </message>
    <message>
        <source>a block arrived damaged on the way to the device.</source>
        <translation>блок повреждён по пути к устройству.</translation>
    </message>
    <message>
        <source>the device received blocks faster than it could write them.</source>
        <translation>устройство получало блоки быстрее, чем успевало их записывать.</translation>
    </message>
    <message>
        <source>Nothing was erased: the device&apos;s firmware is unchanged.</source>
        <translation>Ничего не стёрто: прошивка устройства не изменилась.</translation>
    </message>
    <message>
        <source>The device&apos;s firmware is erased. The device stays safe in its bootloader and can be flashed again.</source>
        <translation>Прошивка устройства стёрта. Устройство в безопасности остаётся в загрузчике, и его можно прошить снова.</translation>
    </message>
    <message>
        <source>The device&apos;s firmware is incomplete. The device stays safe in its bootloader, which never starts an incomplete firmware, and can be flashed again.</source>
        <translation>Прошивка устройства записана не полностью. Устройство в безопасности остаётся в загрузчике, который никогда не запускает неполную прошивку, и его можно прошить снова.</translation>
    </message>
    <message>
        <source>The new firmware is written completely.</source>
        <translation>Новая прошивка записана полностью.</translation>
    </message>
    <message>
        <source>To flash again, choose the firmware file again (Ctrl+O, or a double-click on the drop area) and confirm.</source>
        <translation>Чтобы прошить снова, ещё раз выберите файл прошивки (Ctrl+O или двойной щелчок по области для файла) и подтвердите.</translation>
    </message>
    <message>
        <source>The package %1 is made for board %2; this device is board %3.</source>
        <translation>Пакет %1 предназначен для платы %2, а это устройство — плата %3.</translation>
    </message>
    <message>
        <source>The firmware image of %1 is %2 bytes; this device has room for %3 bytes.</source>
        <translation>Образ прошивки %1 занимает %2 байт, а в этом устройстве есть место для %3 байт.</translation>
    </message>
    <message>
        <source>To come back to it, start the updater with &quot;%1 --dfu&quot;, or flash from the command line with &quot;vorlan2-cli flash&quot;.</source>
        <translation>Чтобы вернуться к нему, запустите программу обновления командой «%1 --dfu» или прошейте устройство из командной строки командой «vorlan2-cli flash».</translation>
    </message>
    <message>
        <source>The device is still in its bootloader: it does not work as a fan until its firmware is started.</source>
        <translation>Устройство всё ещё в загрузчике: оно не работает как вентилятор, пока не запущена его прошивка.</translation>
    </message>
    <message>
        <source>Start the firmware now?</source>
        <translation>Запустить прошивку сейчас?</translation>
    </message>
    <message>
        <source>Launch</source>
        <translation>Запустить</translation>
    </message>
    <message>
        <source>Leave in bootloader</source>
        <translation>Оставить в загрузчике</translation>
    </message>
    <message>
        <source>Stay</source>
        <translation>Остаться</translation>
    </message>
    <message>
        <source>Error flashing new firmware. Internal error:</source>
        <translation>Ошибка записи новой прошивки. Внутренняя ошибка:</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>Файл: %1</translation>
    </message>
    <message>
        <source>Board: %1</source>
        <translation>Плата: %1</translation>
    </message>
    <message>
        <source>Image: %1 bytes of %2 bytes of space</source>
        <translation>Образ: %1 байт из %2 байт свободного места</translation>
    </message>
    <message>
        <source>Choose a firmware file…</source>
        <translation>Выбрать файл прошивки…</translation>
    </message>
    <message>
        <source>Choose the next firmware file to flash (Ctrl+O), or drop it on the log</source>
        <translation>Выбрать следующий файл прошивки (Ctrl+O) или перетащить его на журнал</translation>
    </message>
    <message>
        <source>Device: address %1 on %2</source>
        <translation>Устройство: адрес %1 на %2</translation>
    </message>
    <message>
        <source>Current firmware: %1</source>
        <translation>Текущая прошивка: %1</translation>
    </message>
    <message>
        <source>The device was found in its bootloader, but the updater is not connected to it now.</source>
        <translation>Устройство было найдено в загрузчике, но сейчас программа обновления к нему не подключена.</translation>
    </message>
    <message>
        <source>The fan was sent to its bootloader and has not been found there.</source>
        <translation>Вентилятор был переведён в загрузчик, но не найден там.</translation>
    </message>
    <message>
        <source>While it is in its bootloader it does not work as a fan; the updater can start its firmware once it finds it.</source>
        <translation>Пока он в загрузчике, он не работает как вентилятор; программа обновления может запустить его прошивку, когда найдёт его.</translation>
    </message>
    <message>
        <source>Search for it again?</source>
        <translation>Искать его снова?</translation>
    </message>
    <message>
        <source>Search again</source>
        <translation>Искать снова</translation>
    </message>
    <message>
        <source>The search was cancelled.</source>
        <translation>Поиск отменён.</translation>
    </message>
    <message>
        <source>There is no serial port %1. Ports present: %2.</source>
        <translation>Последовательного порта %1 нет. Доступные порты: %2.</translation>
    </message>
    <message>
        <source>none</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>The serial port %1 cannot be opened: %2</source>
        <translation>Не удаётся открыть последовательный порт %1: %2</translation>
    </message>
    <message>
        <source>No device answered at address %1 on %2 (%3 baud).</source>
        <translation>Ни одно устройство не ответило по адресу %1 на %2 (%3 бод).</translation>
    </message>
    <message>
        <source>Check the address and the speed, or use &quot;Scan All&quot; in the &quot;Serial Port Config&quot; dialog to search the whole bus.</source>
        <translation>Проверьте адрес и скорость или нажмите «Искать все» в окне «Настройка последовательного порта», чтобы опросить всю шину.</translation>
    </message>
    <message>
        <source>No device answered on %1 (%2 baud).</source>
        <translation>Ни одно устройство не ответило на %1 (%2 бод).</translation>
    </message>
    <message>
        <source>Check the wiring, the speed and that the device is in its bootloader.</source>
        <translation>Проверьте проводку, скорость и то, что устройство находится в загрузчике.</translation>
    </message>
    <message>
        <source>This erases the device&apos;s configuration storage: the fan&apos;s stored curve and settings are lost. The firmware stays as it is.</source>
        <translation>Будет стёрто хранилище настроек устройства: сохранённая в вентиляторе кривая и настройки будут потеряны. Прошивка останется прежней.</translation>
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
    <message>
        <source>opening %1</source>
        <translation>открытие %1</translation>
    </message>
    <message>
        <source>erasing the configuration storage</source>
        <translation>стирание хранилища конфигурации</translation>
    </message>
    <message>
        <source>starting the firmware</source>
        <translation>запуск прошивки</translation>
    </message>
    <message>
        <source>restarting the device</source>
        <translation>перезапуск устройства</translation>
    </message>
    <message>
        <source>erasing</source>
        <translation>стирание</translation>
    </message>
    <message>
        <source>%1 devices answered on the bus: %2. The first, %3, is used.</source>
        <translation>На шине ответило устройств: %1 (%2). Используется первое, %3.</translation>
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
        <source>data transfer</source>
        <translation>передача данных</translation>
    </message>
    <message>
        <source>stopped flashing at %1 - internal error %2</source>
        <translation>запись остановлена на %1% - внутренняя ошибка: %2</translation>
    </message>
    <message>
        <source>starting the firmware</source>
        <translation>запуск прошивки</translation>
    </message>
    <message>
        <source>restarting the bootloader</source>
        <translation>перезапуск загрузчика</translation>
    </message>
    <message>
        <source>erasing the configuration storage</source>
        <translation>стирание хранилища конфигурации</translation>
    </message>
    <message>
        <source>erasing</source>
        <translation>стирание</translation>
    </message>
    <message>
        <source>the block could not be sent and the device no longer answers; it may have been unplugged</source>
        <translation>блок не удалось отправить, и устройство больше не отвечает; возможно, оно отключено</translation>
    </message>
</context>
<context>
    <name>zarada_worker</name>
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
        <source>The firmware %1 is %2 bytes bigger than the maximum amount of space available.</source>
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
    <message>
        <source>The firmware %1 has no start: its image is empty or begins with padding only.</source>
        <translation>У прошивки %1 нет начала: её образ пуст или начинается только с заполнителя.</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>это не обычный файл</translation>
    </message>
    <message>
        <source>cannot read the firmware file</source>
        <translation>не удалось прочитать файл прошивки</translation>
    </message>
    <message>
        <source>stopped before the erase; the old firmware is untouched</source>
        <translation>остановлено до стирания; старая прошивка не тронута</translation>
    </message>
    <message>
        <source>writing: the block at byte %1 was still being programmed after %2 s; the image is incomplete and the device stays in its bootloader, flash it again</source>
        <translation>запись: блок с байта %1 всё ещё программировался через %2 с; образ неполон, устройство остаётся в загрузчике, прошейте его снова</translation>
    </message>
    <message>
        <source>erasing: the device still reports erasing after %1 s; its old firmware may be gone and it stays in its bootloader: unplug it, plug it in again and flash again</source>
        <translation>стирание: устройство всё ещё сообщает о стирании через %1 с; его старая прошивка, возможно, стёрта, и оно остаётся в загрузчике: отключите его, подключите снова и прошейте заново</translation>
    </message>
    <message>
        <source>the firmware file grew while it was read; nothing was erased</source>
        <translation>файл прошивки вырос во время чтения; ничего не стёрто</translation>
    </message>
    <message>
        <source>writing block %1 of %2 (byte %3)</source>
        <translation>запись блока %1 из %2 (байт %3)</translation>
    </message>
    <message>
        <source>the device did not answer its status request (GET_STATUS); it may have been unplugged</source>
        <translation>устройство не ответило на запрос состояния (GET_STATUS); возможно, оно отключено</translation>
    </message>
    <message>
        <source>the request did not reach the device; it may have been unplugged</source>
        <translation>запрос не дошёл до устройства; возможно, оно отключено</translation>
    </message>
    <message>
        <source>the bootloader reported error %1 (%2)</source>
        <translation>загрузчик сообщил об ошибке %1 (%2)</translation>
    </message>
    <message>
        <source>checking the package</source>
        <translation>проверка пакета</translation>
    </message>
    <message>
        <source>the bootloader did not reach byte %1 within %2 ms (SET_ADDRESS)</source>
        <translation>загрузчик не перешёл к байту %1 за %2 мс (SET_ADDRESS)</translation>
    </message>
    <message>
        <source>the firmware file cannot be read: %1</source>
        <translation>файл прошивки не читается: %1</translation>
    </message>
    <message>
        <source>the block was still being programmed after %1 s</source>
        <translation>блок всё ещё программировался через %1 с</translation>
    </message>
    <message>
        <source>the device still reported erasing after %1 s</source>
        <translation>устройство всё ещё сообщало о стирании через %1 с</translation>
    </message>
</context>
</TS>
