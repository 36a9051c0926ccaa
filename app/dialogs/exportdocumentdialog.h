#pragma once

#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cdialog.h"

#include <QMap>

#include <memory>

class CButton;
class CIcon;
class FileNameLineEdit;
class FolderLineEdit;
class FreeSpaceSource;

// Asks where to write a project's backup package and what it carries: the whole media library of the
// project (mode 0) or only the files on its timeline (mode 1), each shown with the bytes it needs
// against the free space of the target drive. A mode that does not fit cannot be chosen; the
// timeline files are chosen by themselves when nothing fitting is chosen. exec returns 1 for
// "Экспорт", 0 otherwise; the folder is remembered as soon as it changes. GUI thread only.
class ExportDocumentDialog : public CDialog
{
public:
    class LabelWithIcon;
    enum ButtonIndex { CancelButton = 0, ExportButton = 1 };

    // freeSpace: where the free bytes come from (the file system when null); it must outlive the dialog.
    ExportDocumentDialog(const QString &projectTitle, QWidget *parent, const FreeSpaceSource *freeSpace = nullptr);
    ~ExportDocumentDialog() override;

    // Bytes each mode needs (DocumentsStorage::exportSizes).
    void setModeSizes(const QMap<int, qint64> &sizes);
    // The package file to write; an empty folder field is filled with the Desktop folder first.
    QString filePath();
    // The chosen DocumentsStorage::ExportDocumentMode; 0 when none is chosen.
    int exportMode() const;

    void retranslateUi() override;

    // The parts, for the shell's tests and the pictures of the dialog.
    FileNameLineEdit *fileNameEdit() const;
    FolderLineEdit *folderEdit() const;
    CButton *modeButton(int mode) const;
    LabelWithIcon *sizeLabel(int mode) const;
    CButton *dialogButton(int index) const;

private:
    class Private;
    std::unique_ptr<Private> d;
};

// The size line under a mode's radio button: a drive icon where the button's text starts, then the
// text. A mode that does not fit keeps its line readable (its text in the warning colour) and fades
// only the icon: the library's disabled look would fade the whole label, warning included, away.
class ExportDocumentDialog::LabelWithIcon : public CWidgetText
{
public:
    explicit LabelWithIcon(QWidget *parent = nullptr);

    // Whether the mode fits the drive; the label is never disabled as a widget.
    void setAvailable(bool available);
    bool isAvailable() const { return available; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CIcon *icon = nullptr;
    int iconIndent = 0;
    bool available = true;
};
