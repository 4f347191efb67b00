// SPDX-License-Identifier: Apache-2.0
#include "dialogs/GDlgEditor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>

#include "core/settings/SettingsStore.h"

namespace tw::dialogs {

namespace {

// The first word of a desktop entry's Exec line, as a path when it is on the PATH.
QString ProgramOf(const QString& exec) {
    // The Exec value is cut at its first space, so arguments and field codes after the program are
    // dropped. When findExecutable finds nothing for that word, the bare word is returned.
    const QString program = exec.section(' ', 0, 0);
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? program : found;
}

}  // namespace

// Empty when xdg-mime cannot run or takes more than two seconds, when it prints no entry name, or
// when that entry cannot be located or opened under the applications folders. Example: an entry
// whose command line reads "Exec=viewer %F" yields viewer's path on the PATH.
QString DesktopProgramFor(const QString& mimeType) {
    // The desktop's association: its entry's name from xdg-mime, then that entry's command.
    QProcess query;
    query.start("xdg-mime", {"query", "default", mimeType});
    if (!query.waitForFinished(2000)) return {};
    const QString entry = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    if (entry.isEmpty()) return {};
    const QString file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
    QFile desktop(file);
    if (file.isEmpty() || !desktop.open(QIODevice::ReadOnly)) return {};
    while (!desktop.atEnd()) {
        const QString line = QString::fromUtf8(desktop.readLine()).trimmed();
        // The first Exec line in the file is used, wherever it stands.
        if (line.startsWith("Exec=")) return ProgramOf(line.mid(5));
    }
    return {};
}

// Reads each .desktop file in each applications folder. Keys count only inside the [Desktop Entry]
// group, so action groups cannot replace the main command. An entry is kept when it is not hidden,
// has a command, is not a web browser, and shares at least one MIME type with the request. A
// program already seen is skipped, so the earliest folder listing it supplies its name.
std::vector<DesktopProgram> DesktopEditorsFor(const QStringList& mimeTypes) {
    std::vector<DesktopProgram> programs;
    QStringList seen;
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        for (const QFileInfo& file : QDir(folder).entryInfoList({"*.desktop"}, QDir::Files)) {
            QFile entry(file.filePath());
            if (!entry.open(QIODevice::ReadOnly)) continue;
            QString name, exec, types, categories;
            bool hidden = false, inEntry = false;
            while (!entry.atEnd()) {
                const QString line = QString::fromUtf8(entry.readLine()).trimmed();
                if (line.startsWith('[')) inEntry = line == "[Desktop Entry]";
                if (!inEntry) continue;
                if (line.startsWith("Name=")) name = line.mid(5);
                if (line.startsWith("Exec=")) exec = line.mid(5);
                if (line.startsWith("MimeType=")) types = line.mid(9);
                if (line.startsWith("Categories=")) categories = line.mid(11);
                if (line == "NoDisplay=true" || line == "Hidden=true") hidden = true;
            }
            // A browser shows pages; it does not edit them.
            if (hidden || exec.isEmpty() || categories.contains("WebBrowser")) continue;
            const QStringList offered = types.split(';', Qt::SkipEmptyParts);
            if (std::none_of(mimeTypes.begin(), mimeTypes.end(),
                             [&](const QString& type) { return offered.contains(type); }))
                continue;
            const QString program = ProgramOf(exec);
            if (seen.contains(program)) continue;
            seen << program;
            // Without a Name key, the file's base name is shown instead.
            programs.push_back({name.isEmpty() ? file.baseName() : name, program});
        }
    }
    // Case-insensitive order by shown name. std::sort is not stable, so entries with equal names
    // may come in any order.
    std::sort(programs.begin(), programs.end(),
              [](const DesktopProgram& a, const DesktopProgram& b) {
                  return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
              });
    return programs;
}

// The field starts with the desktop's own program, empty when it names none. The combo lists the
// installed editors behind a placeholder first entry and stays disabled when there are none.
GDlgEditor::GDlgEditor(bool html, QWidget* parent)
    : QDialog(parent), html_(html), program_(new QLineEdit(this)) {
    setObjectName(html ? "select-html-editor" : "select-graphics-editor");
    setWindowTitle(html ? "Select HTML Editor" : "Select Graphics Editor");
    auto* first = new QLabel(html ? "You have not yet selected a preferred HTML editor."
                                  : "You have not yet selected a preferred graphics editor.",
                             this);
    QFont bold = first->font();
    bold.setBold(true);
    first->setFont(bold);
    auto* explanation = new QLabel(
        html ? "Your default text editor will be used unless you specify a specific HTML "
               "editor here or in the Options dialog."
             : "Your default graphics viewer will be used unless you specify a specific "
               "graphics editor here or in the Options dialog.",
        this);
    explanation->setWordWrap(true);
    // For pages: the desktop's text editor (its choice for text/html is a browser), and every
    // installed program that edits HTML or text to choose from.
    const std::vector<DesktopProgram> editors =
        DesktopEditorsFor(html ? QStringList{"text/html", "text/plain"}
                               : QStringList{"image/gif", "image/png", "image/jpeg"});
    // Pages ask for text/plain rather than text/html; pictures use image/gif as the sample type.
    program_->setText(DesktopProgramFor(html ? "text/plain" : "image/gif"));
    program_->setMinimumWidth(320);
    auto* installed = new QComboBox(this);
    installed->setObjectName("installed-editors");
    installed->addItem("Installed editors...");
    for (const DesktopProgram& editor : editors)
        installed->addItem(editor.name + "  (" + editor.program + ")", editor.program);
    installed->setEnabled(!editors.empty());
    // Index 0 is the placeholder, so picking it leaves the field alone. Other entries put their
    // stored program path, not the shown label, into the field.
    connect(installed, &QComboBox::activated, this, [this, installed](int index) {
        if (index > 0) program_->setText(installed->itemData(index).toString());
    });
    auto* browse = new QPushButton("&Browse...", this);
    // The file dialog opens at whatever the field holds; cancelling it leaves the field unchanged.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(this, windowTitle(), program_->text(),
                                                            "Programs (*);;All Files (*)");
        if (!chosen.isEmpty()) program_->setText(chosen);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(html ? "HTML Editor:" : "Graphics Editor:", this));
    row->addWidget(program_, 1);
    row->addWidget(browse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes through the override below, so the setting gets written; Cancel writes nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, &GDlgEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(first);
    layout->addWidget(explanation);
    layout->addLayout(row);
    layout->addWidget(installed);
    layout->addWidget(buttons);
}

// The field's text, possibly empty, is stored under the key for this dialog's kind before the
// dialog closes. A caller that reads the setting once exec() returns therefore sees the new value.
void GDlgEditor::accept() {
    SettingsStore::Instance().WriteString(SettingsStore::kSection,
                                          html_ ? "HtmlEditor" : "GraphicsEditor",
                                          program_->text().toStdString());
    QDialog::accept();
}

}  // namespace tw::dialogs
