// The preview view of the Quick Look window, our own in place of the system's: it shows the file
// at a path as a picture, as the pages of a PDF, as text, or else as the file's facts (its name,
// size and kind).
#pragma once

#include <QStackedWidget>
#include <QString>

class PictureView;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPlainTextEdit;

class NSPerView : public QStackedWidget {
    Q_OBJECT
public:
    enum class Shown { Nothing, Picture, Pdf, Text, Facts };
    // Pictures are decoded up to this size, texts shown up to this many bytes.
    static constexpr qint64 kLargestPicture = 256ll * 1024 * 1024;
    static constexpr qint64 kLongestText = 4ll * 1024 * 1024;

    explicit NSPerView(QWidget* parent = nullptr);
    // displayName: the found file's name, which the facts show.
    void ShowResources(const QString& path, const QString& displayName);
    Shown shown() const { return m_shown; }
    QLabel* factsText() const { return m_facts; }

protected:
    void changeEvent(QEvent* event) override;

private:
    bool showPdf(const QString& path);
    bool showPicture(const QString& path, const QByteArray& head, qint64 size);
    bool showText(const QString& path, const QByteArray& head, qint64 size);
    void showFacts(const QString& path, const QString& displayName, qint64 size);
    void UpdateViewDarkAqua();

    Shown m_shown = Shown::Nothing;
    PictureView* m_picture = nullptr;
    QPdfDocument* m_pdf = nullptr;
    QPdfView* m_pdfView = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QWidget* m_factsPage = nullptr;
    QLabel* m_factsIcon = nullptr;
    QLabel* m_facts = nullptr;
    QString m_factsName;
};
