#pragma once

#include "uilib/cicon.h"

#include <QImage>
#include <QObject>
#include <QWidget>

class CButton;

// The export dialog's row for the picture stamped on the exported video: an "add" button while there
// is none; with one, a button showing a small centred crop of the picture and its file name, and a
// clear button. Only a readable image becomes the watermark. Paths are compared exactly, as the file
// system names files ("Logo.png" and "logo.png" are two files).
class WatermarkSelector : public QWidget
{
    Q_OBJECT

public:
    // The preview: the picture scaled to cover the requested size and cut to it around its centre,
    // kept in the icon repository's pixmap cache by path, size and pixel ratio.
    class ThumbIcon : public QObject, public CIcon
    {
    public:
        explicit ThumbIcon(QObject *parent = nullptr);
        ~ThumbIcon() override;

        bool isValid() const override;
        QPixmap animatedPixmap(double devicePixelRatio, const QSize &size, const QColor &color,
                               const CAnimationState &state) const override;

        QString path() const { return m_path; }
        QImage image() const { return m_image; }
        void setPicture(const QString &path, const QImage &image);

    private:
        QString m_path;
        QImage m_image;
    };

    explicit WatermarkSelector(QWidget *parent = nullptr);
    ~WatermarkSelector() override;

    QString filePath() const;
    void setFilePath(const QString &path);
    void setActive(bool active);
    void retranslate();
    // Asks for a picture in the system's file dialog.
    void chooseFile();

    // The picture as the selector keeps it: turned upright by its metadata, scaled to cover 128 x 128.
    static QImage loadImage(const QString &path);

    CButton *addButton() const { return m_addButton; }
    CButton *thumbButton() const { return m_thumbButton; }
    CButton *clearButton() const { return m_clearButton; }
    ThumbIcon *thumbIcon() const { return m_thumbIcon; }

signals:
    void filePathChanged(const QString &filePath);

private:
    void refresh();

    bool m_active = true;
    CButton *m_addButton = nullptr;
    ThumbIcon *m_thumbIcon = nullptr;
    CButton *m_thumbButton = nullptr;
    CButton *m_clearButton = nullptr;
};
