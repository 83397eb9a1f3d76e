#include "filedialogs.h"
#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTreeView>
#include <cstdio>
#include <memory>

namespace {
const QString kFolderKey = QStringLiteral("Programme/Ordner");

// The program's own settings file (~/.config/Brovant/brovant.conf), not the toolkit's shared one.
QString OwnSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Brovant/brovant.conf");
}

// Says once per file on standard error that it is left alone.
void WarnUnusable(const QString& path)
{
    static QSet<QString> warned;
    if (warned.contains(path))
        return;
    warned.insert(path);
    std::fprintf(stderr, "Brovant: %s ist keine gewöhnliche Datei und wird nicht benutzt.\n",
                 qPrintable(QDir::toNativeSeparators(path)));
}

// The dialogs' list shows sizes and dates in the program's language, like the rest of the window;
// the toolkit's model writes them in the system's.
class FileColumnsInProgramLocale : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != kSize && index.column() != kDate))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kDate)
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
    }

private:
    static constexpr int kSize = 1;  // the columns of QFileSystemModel
    static constexpr int kDate = 3;
};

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

bool SettingsFileUsable(const QString& path)
{
    // QSettings also reads its lock file when it cannot create it.
    for (const QString& p : {path, path + QStringLiteral(".lock")}) {
        const QFileInfo info(p);  // follows links: a dangling link counts as absent
        if (info.exists() && !info.isFile())
            return false;
    }
    return true;
}

void GuardSharedDialogSettings()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString shared = folder + QStringLiteral("/QtProject.conf");
    if (SettingsFileUsable(shared)) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        return;
    }
    WarnUnusable(shared);
    // A folder that cannot exist: the dialogs read nothing there and fail to write.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

QString ProgramFolder()
{
    const QString file = OwnSettingsPath();
    if (!SettingsFileUsable(file)) {
        WarnUnusable(file);
        return QDir::currentPath();
    }
    const QSettings settings(file, QSettings::IniFormat);
    const QString folder = settings.value(kFolderKey).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && !ReadingMayBlock(QFileInfo(folder)))
        return folder;
    return QDir::currentPath();
}

void RememberProgramFolder(const QString& filePath)
{
    const QString file = OwnSettingsPath();
    if (!SettingsFileUsable(file)) {
        WarnUnusable(file);
        return;
    }
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(kFolderKey, QFileInfo(filePath).absolutePath());
}

QFileDialog* MakeFileDialog(QWidget* parent, const QString& title, const QString& folder)
{
    static SafeIconProvider icons;  // shared by every dialog, lives as long as the program
    GuardSharedDialogSettings();
    // A start folder given here also replaces the shared one the dialog would restore.
    auto* dialog = new QFileDialog(parent, title, folder);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setIconProvider(&icons);
    dialog->setProxyModel(new FileColumnsInProgramLocale(dialog));
    // In the detailed list, size, type and date as wide as their entries and the name the rest:
    // no column is cut (a type "CSV-Dokument" showed as "CSV…ent").
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // Enter on a typed name closes the dialog with the name completer's list still open; the open
    // list would then hold the keyboard and mouse over the main window and keep every tooltip away.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
        for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
            if (completer->popup()->isVisible())
                completer->popup()->hide();
        }
    });
    return dialog;
}

QString ChooseRunsFile(QWidget* parent, bool save, const QString& folder)
{
    // No save folder chosen: the recorders write to the working folder, and so start there.
    const std::unique_ptr<QFileDialog> dialog(MakeFileDialog(
        parent, save ? QStringLiteral("Messungen speichern") : QStringLiteral("Messungen öffnen"),
        folder.isEmpty() ? QDir::currentPath() : folder));
    dialog->setObjectName(save ? QStringLiteral("RunsSaveDialog") : QStringLiteral("RunsOpenDialog"));
    if (save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDefaultSuffix(QStringLiteral("csv"));
        dialog->setNameFilters({QStringLiteral("Messungen (*.csv)")});
        dialog->selectFile(QStringLiteral("Messungen.csv"));
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilters({QStringLiteral("Messungen (*.csv)"), QStringLiteral("Exporte der Schreiber (*.txt)"),
                                QStringLiteral("Alle Dateien (*)")});
    }
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().constFirst();
}
