#include "settings.h"
#include <QFile>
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

// Section and key names count without regard to case, as on Windows. QSettings compares them
// exactly, so the spelling the file uses is looked up here: the first section whose name matches,
// and in it the first key that matches, each in file order.
class NameSpellings {
public:
    explicit NameSpellings(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return;
        QString section;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.startsWith('[') && line.contains(']'))
                section = line.mid(1, line.indexOf(']') - 1).trimmed();
            else if (!line.startsWith(';') && line.contains('='))
                m_keys.append({section, line.left(line.indexOf('=')).trimmed()});
        }
    }

    // The section's spelling in the file (the name itself when the file has no such section).
    QString section(const QString& name) const
    {
        for (const auto& k : m_keys)
            if (k.first.compare(name, Qt::CaseInsensitive) == 0)
                return k.first;
        return name;
    }

    QString key(const QString& section, const QString& name) const
    {
        for (const auto& k : m_keys)
            if (k.first == section && k.second.compare(name, Qt::CaseInsensitive) == 0)
                return k.second;
        return name;
    }

private:
    QList<QPair<QString, QString>> m_keys;  // section and key of every key line, in file order
};

}  // namespace

void ReadSettingsFile(const QString& path, HardwareSettingsData& s)
{
    if (!QFileInfo(path).isFile())
        return;  // a missing settings file is no error: the values stay as they are
    QSettings ini(path, QSettings::IniFormat);
    const NameSpellings spellings(path);
    const QString section = spellings.section(QStringLiteral("Hard"));
    ini.beginGroup(section);
    // A value with a comma comes back as a list; joined again it is no whole number.
    auto text = [&](const char* key) {
        const QVariant v = ini.value(spellings.key(section, QLatin1String(key)));
        return v.metaType().id() == QMetaType::QStringList ? v.toStringList().join(',') : v.toString();
    };
    auto present = [&](const char* key) { return ini.contains(spellings.key(section, QLatin1String(key))); };
    auto readInt = [&](const char* key, int32_t& field) {
        int32_t n;
        if (present(key) && parseWholeNumber(text(key), n))
            field = n;
    };
    auto readByte = [&](const char* key, uint8_t& field) {
        int32_t n;
        if (present(key) && parseWholeNumber(text(key), n))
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
