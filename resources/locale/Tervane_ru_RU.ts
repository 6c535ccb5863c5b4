<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>DeviceModelReader</name>
    <message>
        <source>The file is not an device file version 1.0 file.</source>
        <translation>Файл не является файлом устройства версии 1.0.</translation>
    </message>
</context>
<context>
    <name>HWUnitWidget</name>
    <message>
        <source>Communication port</source>
        <translation>Порт связи</translation>
    </message>
    <message>
        <source>The port does not open:
%1</source>
        <translation>Порт не открывается:
%1</translation>
    </message>
    <message>
        <source>The connection through port %1 is lost:
%2
Polling of the device has stopped.</source>
        <translation>Связь через порт %1 потеряна:
%2
Опрос устройства остановлен.</translation>
    </message>
    <message>
        <source>Device File</source>
        <translation>Файл устройства</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>Unknown device</source>
        <translation>Неизвестное устройства</translation>
    </message>
</context>
<context>
    <name>IODeviceForm</name>
    <message>
        <source>Cannot read file %1:
%2.</source>
        <translation>Не могу прочитать файл %1 ошибка %2.</translation>
    </message>
    <message>
        <source>Device File</source>
        <translation>Файл устройства</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Порт</translation>
    </message>
    <message>
        <source>Cannot open port %1:
%2</source>
        <translation>Не могу открыть порт %1:
%2</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Open Device File</source>
        <translation>Открыть файл устройства</translation>
    </message>
</context>
<context>
    <name>MainWindowClass</name>
    <message>
        <source>About program</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Configure Merkon</source>
        <translation>Регулировка Merkon</translation>
    </message>
    <message>
        <source>Configure ZPT</source>
        <translation>Регулировка ZPT</translation>
    </message>
    <message>
        <source>Configure ORX5100</source>
        <translation>Базовая настройка ORX5100</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Устройство</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Fan OFF</source>
        <translation>Выключить вентилятор</translation>
    </message>
    <message>
        <source>Fan ON</source>
        <translation>Включить вентилятор</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Помошь</translation>
    </message>
    <message>
        <source>ORX 5100</source>
        <translation>Регулировка ORX5100</translation>
    </message>
    <message>
        <source>VQ580</source>
        <translation>Регулировка VQ580</translation>
    </message>
    <message>
        <source>KM-16DI</source>
        <translation>Регулировка KM-16DI</translation>
    </message>
    <message>
        <source>KM-8AI</source>
        <translation>Регулировка KM-8AI</translation>
    </message>
    <message>
        <source>Tervane</source>
        <translation>Программа коммуникации</translation>
    </message>
    <message>
        <source>Open Device File</source>
        <translation>Открыть файл устройства</translation>
    </message>
    <message>
        <source>SiemensTC65T</source>
        <translation>Регулировка SiemensTC65T</translation>
    </message>
    <message>
        <source>This Program</source>
        <translation>Копия этой программы</translation>
    </message>
    <message>
        <source>Utilites</source>
        <translation>Дополнительные возможности</translation>
    </message>
    <message>
        <source>Warmer OFF</source>
        <translation>Выключить обогреватель</translation>
    </message>
    <message>
        <source>Warmer ON</source>
        <translation>Включить обогреватель</translation>
    </message>
    <message>
        <source>run Merkon Data Converter</source>
        <translation>Конвертор архива Merkon</translation>
    </message>
    <message>
        <source>run flash Pivlo</source>
        <translation>Программа прошивки ZPT</translation>
    </message>
</context>
<context>
    <name>ModbusSearcher</name>
    <message>
        <source>Search Modbus Devices</source>
        <translation>Поиск устройств Modbus</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Parse error in file at line %1, column %2:
%3</source>
        <translation>Ошибка в разборе файла в строчке %1 столбце %2: %3</translation>
    </message>
    <message>
        <source>Unknown device</source>
        <translation>Неизвестное устройства</translation>
    </message>
</context>
<context>
    <name>ioDeviceForm</name>
    <message>
        <source>Baudrate</source>
        <translation>Битовая скорость</translation>
    </message>
    <message>
        <source>Communication Device</source>
        <translation>Порт связи</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
</context>
<context>
    <name>sorvat_converter_widget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
</context>
<context>
    <name>text_converter_widget</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
</context>
<context>
    <name>vq_loader</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
</context>
</TS>
