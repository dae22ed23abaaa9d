/*
 * Reads and writes settings through one QSettings object, made on first use and shared by the
 * functions here. A section and an entry are joined into one key with a slash between them. Writes
 * and removals call sync at once and do not wait for the event loop.
 */
#include "ui/platform/profile.h"

#include <QSettings>
#include <QString>
#include <memory>

namespace {

std::unique_ptr<QSettings> settings;

QSettings &Settings()
{
    if (!settings)
        settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "zunt", "zunt");
    return *settings;
}

QString Key(const char *section, const char *entry)
{
    return QString::fromLatin1(section) + QLatin1Char('/') + QString::fromLatin1(entry);
}

}  // namespace

int GetProfileInt(const char *section, const char *entry, int defaultValue)
{
    bool ok = false;
    // ok is false for a missing value as for one that is not a number, so both give the default.
    int v = Settings().value(Key(section, entry)).toInt(&ok);
    return ok ? v : defaultValue;
}

void WriteProfileInt(const char *section, const char *entry, int value)
{
    Settings().setValue(Key(section, entry), value);
    Settings().sync();
}

std::string GetProfileString(const char *section, const char *entry, const char *defaultValue)
{
    QVariant v = Settings().value(Key(section, entry));
    // The test is for a missing key, so a stored empty text does not turn into the default.
    if (!v.isValid())
        return defaultValue;
    return v.toByteArray().toStdString();
}

void WriteProfileString(const char *section, const char *entry, const std::string &value)
{
    Settings().setValue(Key(section, entry), QByteArray(value.data(), (qsizetype)value.size()));
    Settings().sync();
}

void RemoveProfileEntry(const char *section, const char *entry)
{
    Settings().remove(entry ? Key(section, entry) : QString::fromLatin1(section));
    Settings().sync();
}

void UseProfileFolder(const std::string &folder)
{
    // setPath affects QSettings objects made afterwards, hence the reset that follows.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromLocal8Bit(folder.c_str()));
    // The settings object is made anew for the new place.
    settings.reset();
    Settings().clear();
    Settings().sync();
}
