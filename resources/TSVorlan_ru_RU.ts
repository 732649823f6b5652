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
    <name>TSVorlan</name>
    <message>
        <source>Vorlan2</source>
        <translation>Vorlan2</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Порт:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Подключиться</translation>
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
        <source>Current PRM:</source>
        <translation>Текущие обороты:</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Plot the approximated duty-rpm curve&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Построить аппроксимированную кривую скважность-обороты&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Manual Override</source>
        <translation>Ручное управление</translation>
    </message>
    <message>
        <source>Reverse Polarity</source>
        <translation>Обратная полярность</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Read the configuration from the device&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Прочитать конфигурацию из устройства&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Write the configurtion to the device&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Записать конфигурацию в устройство&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Вид</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Инструменты</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>Config</source>
        <translation>Конфигурация</translation>
    </message>
    <message>
        <source>Firmware Upgrade</source>
        <translation>Обновление прошивки</translation>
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
        <source>About</source>
        <translation>О программе</translation>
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
        <source>Open</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>Template</source>
        <translation>Шаблон</translation>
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
        <source>Launch the firware upgrade utility now?</source>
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
        <source>Too many points</source>
        <translation>Слишком много точек</translation>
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
</context>
</TS>
