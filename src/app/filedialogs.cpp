#include "filedialogs.h"
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSettings>

namespace {
// The program's own settings file (~/.config/Brovant/brovant.conf), not the toolkit's shared one.
const QString kSettingsOwner = QStringLiteral("Brovant");
const QString kSettingsName = QStringLiteral("brovant");
const QString kFolderKey = QStringLiteral("Programme/Ordner");

bool below(const QString& path, const QString& root)
{
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// Qt's provider picks a file's icon and type from its MIME type, which it finds by reading the
// file when the name does not tell. For the files where that read may never return, the name
// alone decides.
class SafeIconProvider : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override
    {
        if (ReadingMayBlock(info))
            return QFileIconProvider::icon(info.isDir() ? Folder : File);
        return QFileIconProvider::icon(info);
    }
    using QFileIconProvider::icon;
    QString type(const QFileInfo& info) const override
    {
        if (ReadingMayBlock(info) && !info.isDir()) {
            const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
            return mime.comment().isEmpty() ? mime.name() : mime.comment();
        }
        return QFileIconProvider::type(info);
    }
};

}  // namespace

bool ReadingMayBlock(const QFileInfo& info)
{
    const QString path = info.absoluteFilePath();
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    for (const QString& p : {path, target}) {
        if (below(p, QStringLiteral("/proc")) || below(p, QStringLiteral("/sys")))
            return true;
    }
    // Devices, pipes and sockets are neither plain files nor folders.
    return info.exists() && !info.isFile() && !info.isDir();
}

QString ProgramFolder()
{
    const QSettings settings(QSettings::UserScope, kSettingsOwner, kSettingsName);
    const QString folder = settings.value(kFolderKey).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && !ReadingMayBlock(QFileInfo(folder)))
        return folder;
    return QDir::currentPath();
}

void RememberProgramFolder(const QString& filePath)
{
    QSettings settings(QSettings::UserScope, kSettingsOwner, kSettingsName);
    settings.setValue(kFolderKey, QFileInfo(filePath).absolutePath());
}

QFileDialog* MakeFileDialog(QWidget* parent, const QString& title, const QString& folder)
{
    static SafeIconProvider icons;  // shared by every dialog, lives as long as the program
    // A start folder given here also replaces the shared one the dialog would restore.
    auto* dialog = new QFileDialog(parent, title, folder);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setIconProvider(&icons);
    return dialog;
}
