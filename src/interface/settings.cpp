#include "settings.h"
#include <QFileInfo>
#include <QSettings>

namespace {
// The whole-number rule of the settings file: optional sign and decimal digits, nothing else
// (surrounding blanks allowed). Values beyond 32 bits do not parse.
bool parseWholeNumber(const QString& text, int32_t& out)
{
    bool ok = false;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == '+' || c == '-')))
            return false;
    }
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

void ReadSettingsFile(const QString& path, HardwareSettingsData& s)
{
    if (!QFileInfo(path).isFile())
        return;  // a missing settings file is no error: the values stay as they are
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Hard"));
    // A value with a comma comes back as a list; joined again it is no whole number.
    auto text = [&ini](const char* key) {
        const QVariant v = ini.value(QLatin1String(key));
        return v.metaType().id() == QMetaType::QStringList ? v.toStringList().join(',') : v.toString();
    };
    auto readInt = [&](const char* key, int32_t& field) {
        int32_t n;
        if (ini.contains(QLatin1String(key)) && parseWholeNumber(text(key), n))
            field = n;
    };
    auto readByte = [&](const char* key, uint8_t& field) {
        int32_t n;
        if (ini.contains(QLatin1String(key)) && parseWholeNumber(text(key), n))
            field = static_cast<uint8_t>(n & 0xFF);  // only the low 8 bits make a command byte
    };
    readInt("baudrate", s.baudrate);
    readInt("databits", s.databits);
    readInt("stopbits", s.stopbits);
    readByte("adc1", s.adc1);
    readByte("adc2", s.adc2);
    readByte("din", s.din);
    readByte("dout", s.dout);
    readByte("aout", s.aout);
}

HardwareSettingsData& HardwareSettings()
{
    static HardwareSettingsData settings;
    return settings;
}

void ReadHardwareSettings()
{
    // Looked up by its bare name, i.e. in the working directory.
    ReadSettingsFile(QStringLiteral("brovant.ini"), HardwareSettings());
}
